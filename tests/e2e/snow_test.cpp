// The snow scene end to end: the real program runs headless and its screen
// is compared pixel for pixel with the reference model of the flake field and
// the plow, for several seeds, screen sizes and flake counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "backend/headless/png_writer.h"
#include "frima_run.h"
#include "gdi/bitmap.h"
#include "snow_model.h"

using e2e::FrimaRun;
using e2e::RunResult;
using support::TempDir;
using model::SnowModel;

namespace {

const std::string resources = FRIMA_SOURCE_DIR "/resources";
constexpr int tickMs = 60;

struct Screen {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// One headless run of the saver, with snapshots after chosen ticks.
struct SceneRun {
    uint32_t clock = 1;
    int width = 640, height = 480;
    int ticks = 0;
    std::optional<std::string> controlIni; // none: no control.ini at all
    std::set<int> snapshotsAfter;          // ticks before the last one to take a snapshot after
    std::vector<std::string> options;      // more of the executable's options
};

struct SceneResult {
    RunResult run;
    std::map<int, Screen> screens; // by the number of ticks done; the last one is the --snapshot
    std::string failure;           // why the run gave no usable screens
};

std::string maxSnowIni(const std::string &value)
{
    return "[ScreenSaver.Glimmets]\nMax_Snow=" + value + "\n";
}

SceneResult runScene(const SceneRun &s)
{
    TempDir dir;
    FrimaRun r;
    r.trace = false;
    r.windir = dir / "windows";
    std::filesystem::create_directories(r.windir);
    if (s.controlIni) support::writeFile(r.windir / "control.ini", *s.controlIni);
    const std::string last = (dir / "last.png").string();
    r.options = {"--clock", std::to_string(s.clock), "--screen",
                 std::to_string(s.width) + "x" + std::to_string(s.height), "--for",
                 std::to_string(tickMs * s.ticks), "--snapshot", last};
    r.options.insert(r.options.end(), s.options.begin(), s.options.end());
    r.saverArgs = {"/s"};
    // A script event due at the same time as the timer comes first: 1 ms later
    // the tick of that time has run and the next one has not.
    int time = 0;
    for (int t : s.snapshotsAfter) {
        r.script += "wait " + std::to_string(tickMs * t + 1 - time) + "\n";
        r.script += "snapshot " + (dir / ("after-" + std::to_string(t) + ".png")).string() + "\n";
        time = tickMs * t + 1;
    }

    SceneResult result;
    result.run = r.run();
    if (result.run.status != 124) {
        result.failure = "the run ended with status " + std::to_string(result.run.status) + ": " + result.run.err;
        return result;
    }
    std::map<int, std::string> files;
    for (int t : s.snapshotsAfter) files[t] = (dir / ("after-" + std::to_string(t) + ".png")).string();
    files[s.ticks] = last;
    for (const auto &[t, file] : files) {
        Screen screen;
        std::string error;
        if (!platform::readPng(file, screen.width, screen.height, screen.pixels, error)) {
            result.failure = "no snapshot after tick " + std::to_string(t) + ": " + error;
            return result;
        }
        result.screens[t] = std::move(screen);
    }
    return result;
}

// Where a failed comparison leaves its pictures: a folder named after the test.
std::filesystem::path failureFolder()
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "frima-snow" / name;
    std::filesystem::create_directories(dir);
    return dir;
}

std::string writePicture(const std::filesystem::path &file, int width, int height,
                         const std::function<uint32_t(int, int)> &rgb)
{
    platform::Bitmap picture(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, rgb(x, y));
    std::string error;
    return platform::writePng(file.string(), picture, error) ? file.string() : file.string() + " (" + error + ")";
}

std::string hex(uint32_t rgb)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

// The program's screen equals the model's, or a message with the first
// differing pixel and three pictures: the program's, the model's and the
// differing pixels in red over the model's screen dimmed.
testing::AssertionResult sameScreen(const Screen &program, const SnowModel &m, const std::string &label)
{
    if (program.width != m.width() || program.height != m.height())
        return testing::AssertionFailure() << label << ": the program's screen is " << program.width << "x"
                                           << program.height << ", the model's " << m.width() << "x" << m.height();
    model::Difference d = model::compareScreens(program.pixels, m.screen(), program.width);
    if (d.count == 0) return testing::AssertionSuccess();
    const std::filesystem::path dir = failureFolder();
    const int w = program.width;
    std::string programFile = writePicture(dir / (label + "-program.png"), w, program.height,
                                           [&](int x, int y) { return program.at(x, y); });
    std::string modelFile = writePicture(dir / (label + "-model.png"), w, program.height,
                                         [&](int x, int y) { return m.screen()[std::size_t(y) * w + x]; });
    std::string diffFile = writePicture(dir / (label + "-difference.png"), w, program.height, [&](int x, int y) {
        uint32_t a = program.at(x, y), b = m.screen()[std::size_t(y) * w + x];
        return a != b ? 0xFF0000u : (b >> 2) & 0x3F3F3Fu;
    });
    return testing::AssertionFailure() << label << ": " << d.count << " pixels differ; the first at (" << d.x << ", "
                                       << d.y << "): program " << hex(d.first) << ", model " << hex(d.second)
                                       << "\n  program:    " << programFile << "\n  model:      " << modelFile
                                       << "\n  difference: " << diffFile;
}

bool blackOrWhite(uint32_t rgb)
{
    return rgb == 0 || rgb == 0xFFFFFF;
}

// Pixels that only the plow picture can have put there.
long colourPixels(const Screen &s)
{
    return std::count_if(s.pixels.begin(), s.pixels.end(), [](uint32_t p) { return !blackOrWhite(p); });
}

// Columns 0..3 of the bottom rows show the picture's last 4 columns.
testing::AssertionResult plowEntering(const Screen &s, const model::Picture &plow)
{
    for (int y = 0; y < plow.height; ++y)
        for (int x = 0; x < 4; ++x) {
            uint32_t want = plow.pixels[std::size_t(y) * plow.width + plow.width - 4 + x];
            uint32_t got = s.at(x, s.height - plow.height + y);
            if (got != want)
                return testing::AssertionFailure() << "at (" << x << ", " << s.height - plow.height + y
                                                   << ") the screen has " << hex(got) << ", the picture " << hex(want);
        }
    return testing::AssertionSuccess();
}

long whitePixelsIn(const SnowModel &m, int left, int top, int width, int height)
{
    long n = 0;
    for (int y = std::max(top, 0); y < std::min(top + height, m.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(left + width, m.width()); ++x)
            n += m.screen()[std::size_t(y) * m.width() + x] == 0xFFFFFF;
    return n;
}

} // namespace

// --- The seeded example ------------------------------------------------------

TEST(FlakeField, SeedOnePlacesTheFirstThreeFlakesAsDocumented)
{
    struct Expected {
        int image, x, y, fallStep;
    };
    const Expected expected[] = {{1, 366, -103, 1}, {1, 543, -92, 3}, {2, 107, -43, 2}};
    for (int count : {3, 30}) {
        SnowModel m(640, 480, 1, count, resources);
        for (int i = 0; i < 3; ++i) {
            const model::Flake &f = m.flakes()[std::size_t(i)];
            EXPECT_EQ(f.image, expected[i].image) << "flake " << i << " of " << count;
            EXPECT_EQ(f.x, expected[i].x) << "flake " << i << " of " << count;
            EXPECT_EQ(f.y, expected[i].y) << "flake " << i << " of " << count;
            EXPECT_EQ(f.fallStep, expected[i].fallStep) << "flake " << i << " of " << count;
        }
    }

    // After 60 ticks all three are partly on the screen; the program must show them exactly there.
    SceneRun s;
    s.clock = 1;
    s.ticks = 60;
    s.controlIni = maxSnowIni("3");
    SceneResult r = runScene(s);
    ASSERT_EQ(r.failure, "");
    SnowModel m(640, 480, 1, 3, resources);
    m.run(60);
    for (const model::Flake &f : m.flakes()) {
        const int width = f.image < 2 ? 56 : 31, height = f.image < 2 ? 59 : 33;
        EXPECT_GT(whitePixelsIn(m, f.x, f.y, width, height), 0) << "a flake is not on the screen yet";
    }
    EXPECT_TRUE(sameScreen(r.screens[60], m, "after-60"));
}

// --- How many flakes -----------------------------------------------------------

struct CountCase {
    const char *name;
    std::optional<std::string> controlIni;
    int flakes;
    std::vector<std::string> options = {};
};

void PrintTo(const CountCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlakeCount : public testing::TestWithParam<CountCase> {};

TEST_P(FlakeCount, ScreenShowsThatManyFlakes)
{
    const CountCase &c = GetParam();
    const int ticks = 150; // every flake of the field has been on the screen by then
    SceneRun s;
    s.clock = 4242;
    s.ticks = ticks;
    s.controlIni = c.controlIni;
    s.options = c.options;
    SceneResult r = runScene(s);
    ASSERT_EQ(r.failure, "");
    SnowModel m(640, 480, 4242, c.flakes, resources);
    m.run(ticks);
    EXPECT_TRUE(sameScreen(r.screens[ticks], m, "after-150"));

    // The neighbouring count gives another picture, so the comparison tells the counts apart.
    SnowModel other(640, 480, 4242, c.flakes == 30 ? 29 : c.flakes + 1, resources);
    other.run(ticks);
    EXPECT_NE(model::compareScreens(m.screen(), other.screen(), 640).count, 0);
}

INSTANTIATE_TEST_SUITE_P(
    MaxSnow, FlakeCount,
    testing::Values(CountCase{"Zero", maxSnowIni("0"), 1}, CountCase{"ThirtyOne", maxSnowIni("31"), 30},
                    CountCase{"Hundred", maxSnowIni("100"), 30}, CountCase{"AllBits", maxSnowIni("65535"), 30},
                    CountCase{"MinusOne", maxSnowIni("-1"), 30}, CountCase{"NotANumber", maxSnowIni("abc"), 1},
                    CountCase{"NoFile", std::nullopt, 30},
                    CountCase{"NoKey", std::string("[ScreenSaver.Glimmets]\nPWProtected=0\n"), 30},
                    CountCase{"Seven", maxSnowIni("7"), 7}, CountCase{"Thirty", maxSnowIni("30"), 30},
                    CountCase{"One", maxSnowIni("1"), 1},
                    // The option stands in for the stored count, for the run only.
                    CountCase{"OptionOverTheFile", maxSnowIni("7"), 12, {"--max-snow", "12"}},
                    CountCase{"OptionWithoutAFile", std::nullopt, 4, {"--max-snow=4"}}),
    [](const testing::TestParamInfo<CountCase> &i) { return std::string(i.param.name); });

// --- Whole scenes ----------------------------------------------------------------

// What a scene case must show, as the model counts it.
namespace covers {
constexpr unsigned rests = 1;       // flakes come to rest along the bottom edge
constexpr unsigned overlaps = 2;    // resting flakes overlap, their common white pixels cancel
constexpr unsigned leftEdge = 4;    // a leftward drift is cancelled at column 3
constexpr unsigned rightEdge = 8;   // flakes drift past the right edge
constexpr unsigned plowPass = 16;   // the first pass has run (or is running)
constexpr unsigned swept = 32;      // flakes fell into the plow's rectangle
constexpr unsigned secondPass = 64; // the second pass has started
} // namespace covers

struct SceneCase {
    const char *name;
    uint32_t clock;
    int width, height, flakes, ticks;
    unsigned covers;
};

void PrintTo(const SceneCase &c, std::ostream *os)
{
    *os << c.name;
}

class SnowScene : public testing::TestWithParam<SceneCase> {};

TEST_P(SnowScene, SnapshotEqualsTheModel)
{
    const SceneCase &c = GetParam();
    SnowModel m(c.width, c.height, c.clock, c.flakes, resources);
    m.run(c.ticks);
    // The case shows what it is meant to show.
    using namespace covers;
    const unsigned seen = (m.restCount > 0 ? rests : 0) | (m.restOverlapPixels > 0 ? overlaps : 0) |
                          (m.leftRuleCount > 0 ? leftEdge : 0) | (m.beyondRightEdge > 0 ? rightEdge : 0) |
                          (m.plowPasses >= 1 ? plowPass : 0) | (m.sweptCount > 0 ? swept : 0) |
                          (m.plowPasses >= 2 ? secondPass : 0);
    EXPECT_EQ(c.covers & ~seen, 0u) << "the case no longer shows all that it is meant to";

    SceneRun s;
    s.clock = c.clock;
    s.width = c.width;
    s.height = c.height;
    s.ticks = c.ticks;
    s.controlIni = maxSnowIni(std::to_string(c.flakes));
    SceneResult r = runScene(s);
    ASSERT_EQ(r.failure, "");
    EXPECT_TRUE(sameScreen(r.screens[c.ticks], m, "after-" + std::to_string(c.ticks)));
}

constexpr unsigned fieldOnly = covers::rests | covers::overlaps | covers::leftEdge | covers::rightEdge;
constexpr unsigned withPlow = fieldOnly | covers::plowPass | covers::swept;

INSTANTIATE_TEST_SUITE_P(
    Seeds, SnowScene,
    testing::Values(SceneCase{"RestingField640", 1, 640, 480, 30, 400, fieldOnly},
                    SceneCase{"FewFlakes800", 12345, 800, 600, 12, 450, fieldOnly & ~covers::rightEdge},
                    SceneCase{"PlowHalfway800", 9, 800, 600, 30, 520, withPlow & ~covers::leftEdge & ~covers::swept},
                    // The seed is the low 16 bits of the clock: 3 * 65536 + 42 seeds 42.
                    SceneCase{"AfterTheFirstPass640", 3 * 65536 + 42, 640, 480, 20, 700, withPlow},
                    SceneCase{"CrowdedSmallScreen", 777, 160, 120, 30, 620, withPlow},
                    SceneCase{"OneFlakeTwoPasses", 5, 160, 120, 1, 2100, withPlow | covers::secondPass}),
    [](const testing::TestParamInfo<SceneCase> &i) { return std::string(i.param.name); });

// The display's screen changes size under the saver (a monitor resized, a
// host's window resized): the field starts afresh at the new size, seeded
// with the tick count of the change, its snow resting and its plow driving
// along the new bottom edge; nothing of the old field is left.
TEST(SnowScene, AResizedScreenStartsTheFieldAfresh)
{
    struct Case {
        const char *name;
        int fromWidth, fromHeight, toWidth, toHeight;
    } cases[] = {{"smaller", 640, 480, 400, 300}, {"larger", 320, 240, 560, 420}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t clock = 777;
        const int resizedAt = tickMs * 40 + 1, ticks = 560; // past the plow's first pass
        TempDir dir;
        FrimaRun r;
        r.trace = false;
        r.windir = dir / "windows";
        std::filesystem::create_directories(r.windir);
        support::writeFile(r.windir / "control.ini", maxSnowIni("20"));
        const std::string last = (dir / "last.png").string();
        r.options = {"--clock", std::to_string(clock), "--screen",
                     std::to_string(c.fromWidth) + "x" + std::to_string(c.fromHeight), "--for",
                     std::to_string(resizedAt + tickMs * ticks), "--snapshot", last};
        r.saverArgs = {"/s"};
        r.script = "wait " + std::to_string(resizedAt) + "\nresize " + std::to_string(c.toWidth) + " " +
                   std::to_string(c.toHeight) + "\n";
        RunResult run = r.run();
        ASSERT_EQ(run.status, 124) << run.err;
        Screen screen;
        std::string error;
        ASSERT_TRUE(platform::readPng(last, screen.width, screen.height, screen.pixels, error)) << error;
        SnowModel m(c.toWidth, c.toHeight, clock + resizedAt, 20, resources);
        m.run(ticks);
        EXPECT_GT(m.restCount, 0);
        EXPECT_EQ(m.plowPasses, 1);
        EXPECT_TRUE(sameScreen(screen, m, std::string("resized-") + c.name));
    }
}

TEST(SnowScene, TwoRunsGiveByteIdenticalSnapshots)
{
    std::string pictures[2];
    for (std::string &picture : pictures) {
        TempDir dir;
        FrimaRun r;
        r.trace = false;
        r.options = {"--clock", "1", "--for", "40000", "--snapshot", (dir / "screen.png").string()};
        r.saverArgs = {"/s"};
        RunResult result = r.run();
        ASSERT_EQ(result.status, 124) << result.err;
        picture = support::readFile(dir / "screen.png");
    }
    ASSERT_FALSE(pictures[0].empty());
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the snapshots of two equal runs differ";
}

// --- The plow's schedule ------------------------------------------------------------

struct PassCase {
    const char *name;
    int width, height;
    uint32_t clock;
    int lastTick;         // the tick of the pass's last step
    model::Rect finalSweep; // the sweep rectangle that the pass leaves
};

void PrintTo(const PassCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlowPass : public testing::TestWithParam<PassCase> {};

TEST_P(PlowPass, StartsOnTick501AndEndsBeyondTheRightEdge)
{
    const PassCase &c = GetParam();
    SceneRun s;
    s.clock = c.clock;
    s.width = c.width;
    s.height = c.height;
    s.ticks = c.lastTick + 1;
    s.snapshotsAfter = {500, 501, c.lastTick - 1, c.lastTick};
    SceneResult r = runScene(s);
    ASSERT_EQ(r.failure, "");

    SnowModel m(c.width, c.height, c.clock, 30, resources);
    const int top = c.height - 66;
    for (const auto &[t, screen] : r.screens) {
        m.run(t);
        SCOPED_TRACE("after tick " + std::to_string(t));
        EXPECT_TRUE(sameScreen(screen, m, "after-" + std::to_string(t)));
        if (t == 500) {
            EXPECT_EQ(m.plowSteps, 0);
            EXPECT_EQ(m.sweep, model::Rect{});
            EXPECT_EQ(colourPixels(screen), 0);
        } else if (t == 501) {
            EXPECT_EQ(m.sweep, (model::Rect{-98, top, 4, c.height}));
            EXPECT_TRUE(plowEntering(screen, m.plowPicture()));
        } else if (t == c.lastTick - 1) {
            EXPECT_TRUE(m.plowActive());
        } else if (t >= c.lastTick) {
            EXPECT_FALSE(m.plowActive());
            EXPECT_EQ(m.plowSteps, c.lastTick - 500);
            EXPECT_EQ(m.sweep, c.finalSweep);
            EXPECT_EQ(colourPixels(screen), 0) << "the strips of the pass left some of the picture";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlowPass,
    // Seeds in which a flake swept over the picture leaves an inverted pixel in
    // the picture's first column, which only a strip of the full 4 columns paints out.
    testing::Values(PassCase{"Vga", 640, 480, 17, 685, {638, 414, 740, 480}},
                    PassCase{"Svga", 800, 600, 13, 725, {798, 534, 900, 600}},
                    PassCase{"Small", 160, 120, 2, 565, {158, 54, 260, 120}}),
    [](const testing::TestParamInfo<PassCase> &i) { return std::string(i.param.name); });

TEST(PlowSchedule, SecondPassStartsOnTick2002)
{
    SceneRun s;
    s.clock = 2003;
    s.ticks = 2002;
    s.snapshotsAfter = {2001};
    SceneResult r = runScene(s);
    ASSERT_EQ(r.failure, "");

    SnowModel m(640, 480, 2003, 30, resources);
    m.run(685);
    const int sweptInThePass = m.sweptCount;
    m.run(2001);
    EXPECT_TRUE(sameScreen(r.screens[2001], m, "after-2001"));
    EXPECT_EQ(m.plowPasses, 1);
    EXPECT_EQ(m.sweep, (model::Rect{638, 414, 740, 480}));
    EXPECT_EQ(colourPixels(r.screens[2001]), 0);
    EXPECT_GT(m.sweptCount, sweptInThePass) << "no flake was swept by the rectangle the first pass left";

    m.run(2002);
    EXPECT_TRUE(sameScreen(r.screens[2002], m, "after-2002"));
    EXPECT_EQ(m.plowPasses, 2);
    EXPECT_EQ(m.sweep, (model::Rect{-98, 414, 4, 480}));
    EXPECT_TRUE(plowEntering(r.screens[2002], m.plowPicture()));
}

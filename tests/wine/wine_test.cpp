// The Windows build (frima.scr, its test build and a driver program) under
// Wine on a private Xvfb, against this platform: the snow pixel for pixel, the
// configuration dialog's control.ini byte for byte, every switch Windows
// starts a saver with, the preview inside a window of the test's own. One
// Wine prefix serves every case of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "backend/headless/png_writer.h"
#include "frima_run.h"
#include "temp_dir.h"
#include "x_harness.h"

namespace {

using namespace std::chrono_literals;
using x11test::Child;
using x11test::TempDir;
using x11test::XvfbServer;

const std::filesystem::path windowsBuild = FRIMA_WINDOWS_BUILD;

// A Unix path as Wine's programs name it (drive Z: is the root).
std::string windowsPath(const std::filesystem::path &path)
{
    std::string text = "Z:" + std::filesystem::absolute(path).string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// The server, the prefix and the environment every Wine program of the run gets.
class WineSession : public testing::Environment {
public:
    void SetUp() override
    {
        if (x11test::findProgram("wine").empty() || !XvfbServer::available()) {
            failure = "wine or Xvfb is not installed";
            return;
        }
        server = std::make_unique<XvfbServer>(640, 480);
        if (!server->ok()) {
            failure = server->failure();
            return;
        }
        dir = std::make_unique<TempDir>();
        // No Mono or Gecko: nothing here needs them, and offering them is slow.
        environment = {"WINEPREFIX=" + (dir->path() / "prefix").string(), "DISPLAY=" + server->name(),
                       "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=", "FRIMA_CAPTURE"};
        if (x11test::runCommand({x11test::findProgram("wine").string(), "wineboot", "--init"}, environment) != 0)
            failure = "wineboot failed";
    }

    void TearDown() override
    {
        if (dir) x11test::runCommand({x11test::findProgram("wineserver").string(), "-k"}, environment);
        dir.reset();
        server.reset();
    }

    std::filesystem::path controlIni() const { return dir->path() / "prefix/drive_c/windows/control.ini"; }

    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<TempDir> dir;
    std::vector<std::string> environment;
    std::string failure;
};

WineSession *session;

struct WineRun {
    int status = -1;
    std::map<std::string, std::string> report; // the key=value lines it printed
    std::string out;
};

std::map<std::string, std::string> keyValues(const std::string &text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back(); // a console's line ends
        auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

class WineTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!session->failure.empty()) GTEST_SKIP() << session->failure;
        std::filesystem::remove(session->controlIni());
    }

    // Starts a Windows program of the build with extra environment entries.
    std::unique_ptr<Child> start(const std::vector<std::string> &args, std::vector<std::string> extra = {})
    {
        std::vector<std::string> argv = {x11test::findProgram("wine").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> environment = session->environment;
        environment.insert(environment.end(), extra.begin(), extra.end());
        return std::make_unique<Child>(argv, environment, out.path());
    }

    WineRun finish(Child &child, std::chrono::milliseconds timeout)
    {
        WineRun run;
        run.status = child.waitFor(timeout).value_or(-1);
        run.out = support::readFile(out / "stdout.txt");
        run.report = keyValues(run.out);
        return run;
    }

    WineRun driver(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv = {(windowsBuild / "wine-driver.exe").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto child = start(argv);
        return finish(*child, 60s);
    }

    TempDir out;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb; // 0x00RRGGBB, rows from the top
    uint32_t at(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

uint32_t littleEndian(const std::string &bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes.at(at + i));
    return value;
}

// A bottom-up 24-bit BMP file, as the test build writes it.
Picture readBmp(const std::filesystem::path &file)
{
    const std::string bytes = support::readFile(file);
    Picture p;
    if (bytes.size() < 54 || littleEndian(bytes, 28, 2) != 24) return p;
    const size_t bits = littleEndian(bytes, 10, 4);
    const int width = int(littleEndian(bytes, 18, 4)), height = int(littleEndian(bytes, 22, 4));
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    if (bytes.size() < bits + stride * height) return p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t at = bits + (height - 1 - y) * stride + x * 3;
            p.rgb.push_back(littleEndian(bytes, at, 3));
        }
    return p;
}

// The plow picture's size, from its resource file.
std::pair<int, int> plowSize()
{
    const std::string bytes = support::readFile(std::filesystem::path(FRIMA_SOURCE_DIR) / "resources/plow.bmp");
    return {int(littleEndian(bytes, 18, 4)), int(littleEndian(bytes, 22, 4))};
}

// The column that Wine's PatBlt with a negative width blackens and ours does
// not: it fills x-3..x where ours fills x-4..x-1, x being where the plow
// stands after the tick. -1 while no plow is under way.
int patBltColumn(int ticks, int screenWidth)
{
    const int plowWidth = plowSize().first;
    if (ticks < 501) return -1;
    const int x = -plowWidth + 4 * ((ticks - 501) % 1501 + 1);
    return x < screenWidth ? x : -1;
}

struct SnowCase {
    unsigned clock;
    int ticks;
};

class WineSnow : public WineTest, public testing::WithParamInterface<SnowCase> {};

TEST_P(WineSnow, MatchesTheHeadlessRunPixelForPixel)
{
    const SnowCase c = GetParam();
    const std::filesystem::path shot = out / "wine.bmp";
    auto saver = start({(windowsBuild / "frima-capture.scr").string(), "/s"},
                       {"FRIMA_CAPTURE=" + std::to_string(c.clock) + " " + std::to_string(c.ticks) + " " +
                        windowsPath(shot)});
    WineRun wine = finish(*saver, 120s);
    ASSERT_EQ(wine.status, 0) << saver->stderrText();
    Picture windows = readBmp(shot);
    ASSERT_EQ(windows.width, 640);
    ASSERT_EQ(windows.height, 480);

    e2e::FrimaRun headless;
    headless.options = {"--clock", std::to_string(c.clock), "--for", std::to_string(60 * c.ticks), "--snapshot",
                        (out / "headless.png").string()};
    headless.saverArgs = {"/s"};
    headless.trace = false;
    ASSERT_EQ(headless.run().status, 124);
    Picture ours;
    std::string error;
    ASSERT_TRUE(platform::readPng((out / "headless.png").string(), ours.width, ours.height, ours.rgb, error)) << error;
    ASSERT_EQ(ours.width, windows.width);
    ASSERT_EQ(ours.height, windows.height);

    const int column = patBltColumn(c.ticks, ours.width);
    const int plowTop = ours.height - plowSize().second;
    int differing = 0, lit = 0;
    for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x) {
            if (ours.at(x, y) != 0) lit++;
            if (ours.at(x, y) == windows.at(x, y)) continue;
            if (x == column && y >= plowTop && windows.at(x, y) == 0) continue;
            if (differing++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): ours " << std::hex << ours.at(x, y)
                              << ", Wine's " << windows.at(x, y);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 100); // there is snow to compare
}

// Two starts in the quiet snow, one with the low 16 bits of the clock wrapped,
// and one with the plow half way along the bottom.
INSTANTIATE_TEST_SUITE_P(Cases, WineSnow,
                         testing::Values(SnowCase{1, 80}, SnowCase{12345, 300}, SnowCase{70001, 200},
                                         SnowCase{40000, 580}),
                         [](const testing::TestParamInfo<SnowCase> &info) {
                             return "Clock" + std::to_string(info.param.clock) + "Ticks" +
                                    std::to_string(info.param.ticks);
                         });

struct DialogCase {
    const char *name;
    std::string before;                    // control.ini at the start; none when empty
    std::vector<std::string> driverSteps;  // what wine-driver plays
    std::string script;                    // the same on our platform
    bool sectionsSeparated;                // see below
};

void PrintTo(const DialogCase &c, std::ostream *out)
{
    *out << c.name;
}

void PrintTo(const SnowCase &c, std::ostream *out)
{
    *out << "clock " << c.clock << ", " << c.ticks << " ticks";
}

// The configuration dialog ("/c") played through by hand under Wine and by an
// event script here leaves the same control.ini. Wine's profile writer drops
// the blank line this platform keeps between sections; where a case writes
// two sections that line is the one difference allowed.
class WineConfigure : public WineTest, public testing::WithParamInterface<DialogCase> {};

std::string withoutBlankLines(std::string text)
{
    for (size_t at; (at = text.find("\r\n\r\n")) != std::string::npos;) text.erase(at, 2);
    return text;
}

TEST_P(WineConfigure, LeavesTheSameControlIniAsHere)
{
    const DialogCase &c = GetParam();
    if (!c.before.empty()) support::writeFile(session->controlIni(), c.before);
    std::vector<std::string> args = {"dialog", windowsPath(windowsBuild / "frima.scr"), "/c", "wait:Configure Glimmet"};
    args.insert(args.end(), c.driverSteps.begin(), c.driverSteps.end());
    WineRun wine = driver(args);
    ASSERT_EQ(wine.status, 0) << wine.out;
    EXPECT_EQ(wine.report["exit"], "1") << wine.out;
    std::string windows = std::filesystem::exists(session->controlIni()) ? support::readFile(session->controlIni()) : "";

    support::TempDir here;
    if (!c.before.empty()) support::writeFile(here / "control.ini", c.before);
    e2e::FrimaRun ours;
    ours.windir = here.path();
    ours.options = {"--for", "20000"};
    ours.saverArgs = {"/c"};
    ours.script = "wait 100\n" + c.script;
    ours.trace = false;
    ASSERT_EQ(ours.run().status, 1);
    std::string expected = std::filesystem::exists(here / "control.ini") ? support::readFile(here / "control.ini") : "";

    EXPECT_EQ(windows, c.sectionsSeparated ? withoutBlankLines(expected) : expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WineConfigure,
    testing::Values(
        // Two clicks on the left arrow and the check box: 28 flakes, protected.
        DialogCase{"ArrowsCheckBoxOk", "", {"101:4,8", "101:4,8", "113", "1"},
                   "click #101 4 8\nclick #101 4 8\nclick #113\nclick #1\n", false},
        // Cancel after changes writes nothing into a file that is there.
        DialogCase{"CancelKeepsTheFile", "[ScreenSaver.Glimmets]\r\nMax_Snow=12\r\nPWProtected=0\r\n",
                   {"101:4,8", "113", "2"}, "click #101 4 8\nclick #113\nclick #2\n", false},
        // A new password through "Set Password...": OK there waits for the
        // New field's change notifications.
        DialogCase{"NewPasswordThroughTheNestedDialog",
                   "",
                   {"113", "112", "wait:Change Password", "105", "type:birch", "106", "type:birch", "1",
                    "wait:Configure Glimmet", "1"},
                   "click #113\nclick #112\nclick #105\ntype birch\nclick #106\ntype birch\nclick #1\nclick #1\n",
                   true},
        // A stored flag of 32768..65535 goes back as its 16-bit signed value
        // ("-1", "-32768"), as "%i" of a 16-bit word writes it.
        DialogCase{"FlagOf65535WrittenBackSigned", "[ScreenSaver.Glimmets]\r\nPWProtected=65535\r\n", {"1"},
                   "click #1\n", false},
        DialogCase{"FlagOf32768WrittenBackSigned", "[ScreenSaver.Glimmets]\r\nPWProtected=32768\r\n", {"1"},
                   "click #1\n", false}),
    [](const testing::TestParamInfo<DialogCase> &info) { return std::string(info.param.name); });

TEST_F(WineTest, DraggingTheThumbSetsTheCountItPointsTo)
{
    // From the right end (30) to beyond the left one: SB_THUMBTRACK and
    // SB_THUMBPOSITION carry position 1.
    WineRun wine = driver({"dialog", windowsPath(windowsBuild / "frima.scr"), "/c", "wait:Configure Glimmet",
                           "drag:101:75,5:-30,5", "1"});
    EXPECT_EQ(wine.report["exit"], "1") << wine.out;
    EXPECT_EQ(support::readFile(session->controlIni()), "[ScreenSaver.Glimmets]\r\nPWProtected=0\r\nMax_Snow=1\r\n");
}

struct SwitchCase {
    const char *name;
    std::string arguments; // "%HOST%" is a window of the driver's own
    std::vector<std::string> steps;
    std::map<std::string, std::string> expected; // lines of the driver's report
    std::string controlIni;                      // afterwards; none when empty
    std::string before = {};                     // control.ini at the start; none when empty
};

void PrintTo(const SwitchCase &c, std::ostream *out)
{
    *out << c.name;
}

// The shipped frima.scr started the ways Windows starts a screen saver.
class WineSwitches : public WineTest, public testing::WithParamInterface<SwitchCase> {};

TEST_P(WineSwitches, RunTheirMode)
{
    const SwitchCase &c = GetParam();
    if (!c.before.empty()) support::writeFile(session->controlIni(), c.before);
    std::vector<std::string> args = {"dialog", windowsPath(windowsBuild / "frima.scr"), c.arguments};
    args.insert(args.end(), c.steps.begin(), c.steps.end());
    WineRun wine = driver(args);
    for (const auto &[key, value] : c.expected) {
        EXPECT_EQ(wine.report[key], value) << key << "\n" << wine.out;
    }
    if (!c.controlIni.empty()) {
        EXPECT_EQ(support::readFile(session->controlIni()), c.controlIni);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WineSwitches,
    testing::Values(
        // The whole screen; a second copy meanwhile ends at once with 0; a key ends the first.
        SwitchCase{"Saver",
                   "/s",
                   {"class:WindowsScreenSaverClass", "second:/s", "type:a"},
                   {{"window WindowsScreenSaverClass", "0,0,640x480"}, {"second_exit", "0"}, {"exit", "0"}},
                   ""},
        // An open configuration dialog is no running saver: a saver started beside it runs
        // (the driver ends it after 10 s).
        SwitchCase{"SaverBesideAnOpenConfiguration",
                   "/c",
                   {"wait:Configure Glimmet", "second:/s", "2"},
                   {{"second_exit", "-1"}, {"exit", "1"}},
                   ""},
        SwitchCase{"ConfigureOwnedByTheGivenWindow",
                   "/c:%HOST%",
                   {"wait:Configure Glimmet", "2"},
                   {{"owner Configure Glimmet", "host"}, {"exit", "1"}},
                   ""},
        SwitchCase{"ConfigureWithoutOwner",
                   "/c",
                   {"wait:Configure Glimmet", "2"},
                   {{"owner Configure Glimmet", "none"}, {"exit", "1"}},
                   ""},
        SwitchCase{"NoArgumentConfigures", "", {"wait:Configure Glimmet", "1"}, {{"exit", "1"}},
                   "[ScreenSaver.Glimmets]\r\nPWProtected=0\r\nMax_Snow=30\r\n"},
        // The stored form of "birch", as this platform writes it.
        SwitchCase{"ChangePasswordOwnedByTheGivenWindow",
                   "/a %HOST%",
                   {"wait:Change Password", "105", "type:birch", "106", "type:birch", "1"},
                   {{"owner Change Password", "host"}, {"exit", "1"}},
                   "[ScreenSaver]\r\nPassword=V>w%f\r\n"},
        // The stored form of "aa0ct" begins and ends with a double quote ("IfV"): it goes inside
        // one more pair, and Windows' reader gets it back whole, so it is the right old password.
        SwitchCase{"ChangePasswordOfAQuotedStoredForm",
                   "/a %HOST%",
                   {"wait:Change Password", "105", "type:aa0ct", "106", "type:aa0ct", "1"},
                   {{"exit", "1"}},
                   "[ScreenSaver]\r\nPassword=\"\"IfV\"\"\r\n"},
        SwitchCase{"OldPasswordOfAQuotedStoredForm",
                   "/a %HOST%",
                   {"wait:Change Password", "104", "type:aa0ct", "105", "type:abc", "106", "type:abc", "1"},
                   {{"exit", "1"}},
                   "[ScreenSaver]\r\nPassword=kiC\r\n",
                   "[ScreenSaver]\r\nPassword=\"\"IfV\"\"\r\n"},
        // A preview for no window shows nothing and ends at once.
        SwitchCase{"PreviewOfNoWindow", "/p 0", {}, {{"exit", "0"}}, ""},
        // A switch with something else than a window after it is "anything else".
        SwitchCase{"ChangePasswordWithoutAWindowConfigures",
                   "/a x",
                   {"wait:Configure Glimmet", "2"},
                   {{"owner Configure Glimmet", "none"}, {"exit", "1"}},
                   ""},
        // Help shows the topic of the built-in help file in a window of its own.
        SwitchCase{"HelpShowsItsTopic",
                   "/a %HOST%",
                   {"wait:Change Password", "109", "wait:Screen Saver Password", "text:1", "close",
                    "wait:Change Password", "2"},
                   {{"owner Screen Saver Password", "none"},
                    {"text 1", "You can protect your work with a screen-saver password."},
                    {"exit", "1"}},
                   ""}),
    [](const testing::TestParamInfo<SwitchCase> &info) { return std::string(info.param.name); });

// The preview runs in a child window filling the host's client area (the
// driver's 160 x 120 window). It takes no input and ends when the host is
// destroyed.
TEST_F(WineTest, PreviewFillsTheHostWindowAndEndsWithIt)
{
    const std::filesystem::path release = out / "release";
    auto child = start({(windowsBuild / "wine-driver.exe").string(), "preview",
                        windowsPath(windowsBuild / "frima.scr"), windowsPath(release)});
    EXPECT_TRUE(x11test::eventually(
        [&] { return support::readFile(out / "stdout.txt").find("ready") != std::string::npos; }, 30s))
        << support::readFile(out / "stdout.txt") << child->stderrText();
    support::writeFile(release, "");
    WineRun run = finish(*child, 60s);
    EXPECT_EQ(run.report["preview"], "1") << run.out;
    EXPECT_EQ(run.report["preview_rect"], "100,100,160x120") << run.out;
    EXPECT_EQ(run.report["running_after_click"], "1") << run.out; // the click was the host's
    EXPECT_EQ(run.report["exit"], "0") << run.out;                // it ended with its host
}

// Its scene is sized to the host: after 60 ticks the test build's preview
// shows what the headless run on a 160 x 120 screen shows.
TEST_F(WineTest, PreviewShowsTheSceneOfAScreenItsSize)
{
    const std::filesystem::path release = out / "release", shot = out / "preview.bmp";
    auto child = start({(windowsBuild / "wine-driver.exe").string(), "preview",
                        windowsPath(windowsBuild / "frima-capture.scr"), windowsPath(release)},
                       {"FRIMA_CAPTURE=1 60 " + windowsPath(shot)});
    EXPECT_TRUE(x11test::eventually([&] { return std::filesystem::exists(shot); }, 30s))
        << support::readFile(out / "stdout.txt") << child->stderrText();
    support::writeFile(release, "");
    EXPECT_EQ(finish(*child, 60s).report["exit"], "0");

    e2e::FrimaRun headless;
    headless.options = {"--screen", "160x120", "--clock", "1", "--for", "3600", "--snapshot",
                        (out / "headless.png").string()};
    headless.saverArgs = {"/s"};
    headless.trace = false;
    ASSERT_EQ(headless.run().status, 124);
    Picture ours, preview = readBmp(shot);
    std::string error;
    ASSERT_TRUE(platform::readPng((out / "headless.png").string(), ours.width, ours.height, ours.rgb, error)) << error;
    EXPECT_EQ(preview.width, 160);
    EXPECT_EQ(preview.height, 120);
    EXPECT_TRUE(preview.rgb == ours.rgb);
    EXPECT_GT(std::count(ours.rgb.begin(), ours.rgb.end(), 0xFFFFFFu), 20); // snow, not an empty screen
}

// Win32's upper-casing turns the small s with caron (0x9A) into the capital
// (0x8A), which the Windows 3.1 set of this platform leaves alone: a password
// holding it is stored on Windows as the one with the capital is here.
TEST_F(WineTest, APasswordWithASmallSCaronIsStoredAsItsCapitalIsHere)
{
    WineRun wine = driver({"dialog", windowsPath(windowsBuild / "frima.scr"), "/a %HOST%", "wait:Change Password",
                           "chars:105:9a6e6f77", "chars:106:9a6e6f77", "1"});
    ASSERT_EQ(wine.report["exit"], "1") << wine.out;
    const std::string windows = support::readFile(session->controlIni());

    auto storedHere = [](const std::string &password) {
        support::TempDir here;
        e2e::FrimaRun ours;
        ours.windir = here.path();
        ours.options = {"--for", "20000"};
        ours.saverArgs = {"/c"};
        ours.script = "wait 100\nclick #113\nclick #112\nclick #105\ntype " + password + "\nclick #106\ntype " +
                      password + "\nclick #1\nclick #2\n";
        ours.trace = false;
        EXPECT_EQ(ours.run().status, 1);
        return support::readFile(here / "control.ini");
    };
    const std::string capital = storedHere("\x8anow"), small = storedHere("\x9anow");
    ASSERT_NE(capital, small);
    EXPECT_EQ(windows, capital);
}

// What the system reads of either build without running it: the name the
// Screen Saver Settings list (string 1), the version resource, and a
// manifest that asks for no elevation.
TEST_F(WineTest, BothBuildsNameThemselvesOrvelGlimmets)
{
    for (const auto &build : {windowsBuild, windowsBuild.parent_path() / "build-win32"}) {
        SCOPED_TRACE(build.string());
        ASSERT_TRUE(std::filesystem::exists(build / "frima.scr"));
        WineRun wine = driver({"resources", windowsPath(build / "frima.scr")});
        EXPECT_EQ(wine.status, 0) << wine.out;
        EXPECT_EQ(wine.report["string 1"], "Orvel-Glimmets") << wine.out;
        EXPECT_EQ(wine.report["version FileDescription"], "Orvel-Glimmets") << wine.out;
        EXPECT_EQ(wine.report["version ProductName"], "FRIMA") << wine.out;
        EXPECT_EQ(wine.report["version OriginalFilename"], "frima.scr") << wine.out;
        EXPECT_EQ(wine.report["manifest level"], "asInvoker") << wine.out;
        // The shipped file carries no debug sections.
        EXPECT_EQ(support::readFile(build / "frima.scr").find(".debug_"), std::string::npos);
    }
}

// A standard user, who cannot write the Windows folder: a Wine prefix of an
// unprivileged user (nobody when the tests run as root) whose windows folder
// is read-only.  OK in the configuration dialog keeps the settings in the
// user's copy under AppData\Local\VirtualStore\windows, made from the
// original with every other section kept; the original stays as it was, and
// the next run reads the copy.
TEST_F(WineTest, AStandardUserKeepsTheSettingsInTheVirtualStoreCopy)
{
    const bool root = getuid() == 0;
    if (root && x11test::findProgram("setpriv").empty()) GTEST_SKIP() << "setpriv is not installed";
    TempDir home;
    std::vector<std::string> runAs;
    if (root) {
        runAs = {x11test::findProgram("setpriv").string(), "--reuid=65534", "--regid=65534", "--clear-groups"};
        std::filesystem::permissions(home.path(), std::filesystem::perms(0755));
        ASSERT_EQ(chown(home.path().c_str(), 65534, 65534), 0);
    }
    // The programs where that user can read them.
    for (const char *program : {"frima.scr", "wine-driver.exe"})
        std::filesystem::copy_file(windowsBuild / program, home / program);
    const std::vector<std::string> environment = {"WINEPREFIX=" + (home / "prefix").string(), "HOME=" + home.path().string(),
                                                  "DISPLAY=" + session->server->name(), "WINEDEBUG=-all",
                                                  "WINEDLLOVERRIDES=mscoree,mshtml="};
    auto wine = [&](std::vector<std::string> args) {
        std::vector<std::string> argv = runAs;
        argv.push_back(x11test::findProgram("wine").string());
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    };
    ASSERT_EQ(x11test::runCommand(wine({"wineboot", "--init"}), environment), 0);

    const std::filesystem::path windows = home / "prefix/drive_c/windows";
    const std::string original = "[ScreenSaver]\r\nPassword=kiC\r\n";
    support::writeFile(windows / "control.ini", original);
    std::filesystem::permissions(windows, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                              std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    // Protection on and OK; then off again and OK.
    for (int run = 0; run < 2; ++run) {
        auto child = std::make_unique<Child>(
            wine({windowsPath(home / "wine-driver.exe"), "dialog", windowsPath(home / "frima.scr"), "/c",
                  "wait:Configure Glimmet", "113", "1"}),
            environment, out.path());
        WineRun result = finish(*child, 60s);
        EXPECT_EQ(result.report["exit"], "1") << result.out << child->stderrText();
    }
    x11test::runCommand(wine({x11test::findProgram("wineserver").string(), "-k"}), environment);
    std::filesystem::permissions(windows, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

    EXPECT_EQ(support::readFile(windows / "control.ini"), original);
    std::filesystem::path copy;
    for (const auto &user : std::filesystem::directory_iterator(home / "prefix/drive_c/users"))
        if (std::filesystem::exists(user.path() / "AppData/Local/VirtualStore/windows/control.ini"))
            copy = user.path() / "AppData/Local/VirtualStore/windows/control.ini";
    ASSERT_FALSE(copy.empty()) << "no copy under the user's AppData\\Local\\VirtualStore";
    // The second run read the first run's flag from the copy (1, turned off).
    EXPECT_EQ(support::readFile(copy), original + "[ScreenSaver.Glimmets]\r\nPWProtected=0\r\nMax_Snow=30\r\n");
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    session = new WineSession;
    testing::AddGlobalTestEnvironment(session);
    return RUN_ALL_TESTS();
}

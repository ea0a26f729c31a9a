// The Wayland driver on a headless sway as an unprivileged user: saver mode
// on each output, pixel for pixel the headless field; input ending it; the
// password as a lock of the session, or refused where there is none.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "sway_session.h"

using namespace waylandtest;

namespace {

const std::string password = "frost7";
const std::string protectedIni = "[ScreenSaver.Glimmets]\nPWProtected=1\n\n[ScreenSaver]\nPassword=T8!Qvl\n";
// The clock starts at 1000 and stops at 1000 + 3000: the field holds still for grim.
constexpr uint32_t startClock = 1000, holdMs = 3000;
const std::vector<std::string> fixedClock{"FRIMA_WAYLAND_CLOCK=1000:3000"};
// Each wtype is a new keyboard: its first key waits until the program has taken it up.
const std::string newKeyboardMs = "1000";

class WaylandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string why = Session::missing(); !why.empty()) GTEST_SKIP() << why;
    }
    TempDir scratch_;
};

// Waits until the output shows what matches.
bool eventuallyShows(Session &s, const std::function<bool(const Picture &)> &matches, Picture &last,
                     const std::string &output = {})
{
    return x11test::eventually([&] { return s.grab(last, output) && matches(last); }, 10s);
}

// Pixels neither black nor white: a dialog over the snow.
std::vector<bool> dialogMask(const Picture &p)
{
    std::vector<bool> mask(p.pixels.size());
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        const uint32_t c = p.pixels[i] & 0xFFFFFF;
        mask[i] = c != 0 && c != 0xFFFFFF;
    }
    return mask;
}

long dialogPixels(const Picture &p)
{
    long n = 0;
    for (bool b : dialogMask(p)) n += b;
    return n;
}

} // namespace

TEST_F(WaylandTest, SaverShowsTheHeadlessFieldAndInputEndsIt)
{
    const Picture expected = headlessField(800, 600, startClock, holdMs, 1, scratch_.path());
    const struct {
        const char *input;
        std::function<int(Session &)> give;
    } cases[] = {
        {"a key", [](Session &s) { return s.type({"-s", newKeyboardMs, "a"}); }},
        {"a motion", [](Session &s) { return s.movePointer(40, 30); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        Session s({{800, 600}});
        ASSERT_TRUE(s.ok()) << s.failure();
        // A bar in the top layer, that the saver covers.
        Picture shown;
        std::string why;
        auto bar = s.start({findProgram("swaynag").string(), "-m", "a bar in the top layer"});
        ASSERT_TRUE(eventuallyShows(s, [&](const Picture &p) { return dialogPixels(p) > 1000; }, shown))
            << "swaynag shows nothing";
        auto saver = s.startFrima({"/s"}, fixedClock);
        EXPECT_TRUE(eventuallyShows(s, [&](const Picture &p) { return sameField(p, expected, why); }, shown)) << why;
        EXPECT_TRUE(showsSnow(shown, why)) << why;
        ASSERT_EQ(c.give(s), 0);
        EXPECT_EQ(saver->waitFor(10s), std::optional<int>(0)) << saver->stderrText();
    }
}

// At output scale 1.5 the compositor's logical size is 1280x720; the X11 rule
// on the real 1920x1080 pixels gives scale 2, shown pixel for pixel.
TEST_F(WaylandTest, FractionalOutputScaleKeepsThePixelsWhole)
{
    Session s({{1920, 1080}}, "output HEADLESS-1 scale 1.5\n");
    ASSERT_TRUE(s.ok()) << s.failure();
    ASSERT_NE(s.swaymsg({"-t", "get_outputs"}).find("\"scale\": 1.5"), std::string::npos);
    auto saver = s.startFrima({"/s"}, fixedClock);
    const Picture expected = headlessField(960, 540, startClock, holdMs, 2, scratch_.path());
    Picture shown;
    std::string why;
    EXPECT_TRUE(eventuallyShows(s, [&](const Picture &p) { return sameField(p, expected, why); }, shown)) << why;
    EXPECT_EQ(shown.width, 1920);
}

TEST_F(WaylandTest, EachOutputShowsAFieldOfItsOwnAndAddedOutputsAreCovered)
{
    // The second output gets scale 2 by the X11 rule: its field is 640x480.
    Session s({{800, 600}, {1280, 960}});
    ASSERT_TRUE(s.ok()) << s.failure();
    auto saver = s.startFrima({"/s"}, fixedClock);
    const struct {
        const char *output;
        Picture expected;
    } outputs[] = {
        {"HEADLESS-1", headlessField(800, 600, startClock, holdMs, 1, scratch_.path())},
        {"HEADLESS-2", headlessField(640, 480, startClock, holdMs, 2, scratch_.path())},
    };
    for (const auto &o : outputs) {
        SCOPED_TRACE(o.output);
        Picture shown;
        std::string why;
        EXPECT_TRUE(eventuallyShows(s, [&](const Picture &p) { return sameField(p, o.expected, why); }, shown, o.output))
            << why;
        EXPECT_EQ(shown.width, o.output == std::string("HEADLESS-1") ? 800 : 1280);
    }
    s.swaymsg({"create_output"});
    Picture added;
    std::string why;
    EXPECT_TRUE(eventuallyShows(s, [&](const Picture &p) { return showsSnow(p, why); }, added, "HEADLESS-3")) << why;
    // A motion on the second output ends the saver.
    ASSERT_EQ(s.pointer({"to", "1400", "300", "2080", "960", "move", "40", "30"}), 0);
    EXPECT_EQ(saver->waitFor(10s), std::optional<int>(0)) << saver->stderrText();
}

TEST_F(WaylandTest, ProtectedSaverIsALock)
{
    // (sway names its first workspace after the first binding that names one)
    Session s({{800, 600}}, "bindsym Mod4+1 workspace 1\nbindsym Mod4+2 workspace 2\n");
    ASSERT_TRUE(s.ok()) << s.failure();
    s.writeControlIni(protectedIni);
    // Another client's window, focused before the saver starts: it must see none of the keys.
    const bool haveWev = !findProgram("wev").empty();
    const auto wevLog = s.shared() / "wev.txt";
    auto keysSeen = [&] {
        const std::string log = support::readFile(wevLog);
        long n = 0;
        // Presses: the release of the key that ended the saver goes to the focused window.
        for (std::size_t at = log.find("(pressed)"); at != std::string::npos; at = log.find("(pressed)", at + 1)) ++n;
        return n;
    };
    long keysBefore = 0;
    if (haveWev) {
        s.execClient("stdbuf -oL " + findProgram("wev").string() + " > " + wevLog.string());
        ASSERT_TRUE(x11test::eventually([&] { return s.swaymsg({"-t", "get_tree"}).find("wev") != std::string::npos; }, 10s));
        // It sees what is typed while the saver is not up.
        ASSERT_EQ(s.type({"-s", newKeyboardMs, "x"}), 0);
        ASSERT_TRUE(x11test::eventually([&] { return keysSeen() > 0; }, 5s)) << support::readFile(wevLog);
        keysBefore = keysSeen();
    }
    auto saver = s.startFrima({"/s"});
    Picture shown;
    std::string why;
    ASSERT_TRUE(eventuallyShows(s, [&](const Picture &p) { return showsSnow(p, why); }, shown)) << why;

    // Another locker, and a second protected copy (of another windows
    // directory, so that the one-copy rule does not end it first), are refused.
    auto swaylock = s.start({findProgram("swaylock").string()});
    if (!findProgram("swaylock").empty()) {
        EXPECT_NE(swaylock->waitFor(10s).value_or(0), 0);
        EXPECT_NE(swaylock->stderrText().find("another lockscreen"), std::string::npos) << swaylock->stderrText();
    }
    std::filesystem::create_directories(s.shared() / "other");
    support::writeFile(s.shared() / "other" / "control.ini", protectedIni);
    auto second = s.start({FRIMA_EXE, "--windir", (s.shared() / "other").string(), "/s"});
    EXPECT_EQ(second->waitFor(10s), std::optional<int>(2));
    EXPECT_NE(second->stderrText().find("protected saver mode refused: another program holds the input inhibitor"),
              std::string::npos)
        << second->stderrText();
    EXPECT_TRUE(saver->running());

    // A key opens the prompt; the workspace binding does nothing; a wrong password shows the notice.
    ASSERT_EQ(s.type({"-s", newKeyboardMs, "a", "-s", "1000", "-M", "logo", "2", "-m", "logo", "-s", "500", "wrong", "-k",
                      "Return", "-s", "1000"}),
              0);
    Picture notice;
    ASSERT_TRUE(s.grab(notice));
    EXPECT_GT(dialogPixels(notice), 1000) << "no dialog over the saver";
    EXPECT_EQ(s.swaymsg({"-t", "get_workspaces"}).find("\"name\": \"2\""), std::string::npos)
        << "the workspace binding ran";
    // The notice goes with Enter; a fresh prompt takes the right password.
    ASSERT_EQ(s.type({"-s", newKeyboardMs, "-k", "Return", "-s", "1000", "a", "-s", "1000"}), 0);
    Picture prompt;
    ASSERT_TRUE(s.grab(prompt));
    EXPECT_GT(dialogPixels(prompt), 1000);
    EXPECT_NE(dialogMask(prompt), dialogMask(notice)) << "the wrong password showed no notice";
    EXPECT_TRUE(saver->running());
    ASSERT_EQ(s.type({"-s", newKeyboardMs, password, "-k", "Return"}), 0);
    EXPECT_EQ(saver->waitFor(10s), std::optional<int>(0)) << saver->stderrText();
    if (haveWev) {
        EXPECT_EQ(keysSeen(), keysBefore) << "another client read keys typed while the saver was up:\n" << support::readFile(wevLog);
    }
}

TEST_F(WaylandTest, ARunningLockerIsNotFought)
{
    if (findProgram("swaylock").empty()) GTEST_SKIP() << "swaylock is not installed";
    Session s({{800, 600}});
    ASSERT_TRUE(s.ok()) << s.failure();
    s.writeControlIni(protectedIni);
    auto swaylock = s.start({findProgram("swaylock").string(), "--color", "336699"});
    Picture shown;
    ASSERT_TRUE(eventuallyShows(s, [&](const Picture &p) { return !p.pixels.empty() && (p.pixels[0] & 0xFFFFFF) == 0x336699; }, shown))
        << swaylock->stderrText();
    auto saver = s.startFrima({"/s"});
    EXPECT_EQ(saver->waitFor(10s), std::optional<int>(2));
    EXPECT_NE(saver->stderrText().find("protected saver mode refused: another program holds the input inhibitor"),
              std::string::npos)
        << saver->stderrText();
    EXPECT_TRUE(swaylock->running());
}

// The compositor gone while the saver locks: status 2, so that `|| swaylock` runs.
TEST_F(WaylandTest, LosingTheCompositorWhileLockedEndsWithTwo)
{
    Session s({{800, 600}});
    ASSERT_TRUE(s.ok()) << s.failure();
    s.writeControlIni(protectedIni);
    auto saver = s.startFrima({"/s"});
    Picture shown;
    std::string why;
    ASSERT_TRUE(eventuallyShows(s, [&](const Picture &p) { return showsSnow(p, why); }, shown)) << why;
    s.killCompositor();
    EXPECT_EQ(saver->waitFor(10s), std::optional<int>(2));
    EXPECT_NE(saver->stderrText().find("the connection to the Wayland compositor was lost; the session is not locked"),
              std::string::npos)
        << saver->stderrText();
}

TEST_F(WaylandTest, WithoutALockProtocolProtectedSaverModeIsRefused)
{
    // weston offers neither lock; sway's XWayland cannot lock for the X11 driver.
    if (findProgram("weston").empty()) GTEST_SKIP() << "weston is not installed";
    Session weston({{800, 600}}, {}, Session::Compositor::weston);
    ASSERT_TRUE(weston.ok()) << weston.failure();
    weston.writeControlIni(protectedIni);
    auto refused = weston.startFrima({"/s"});
    EXPECT_EQ(refused->waitFor(10s), std::optional<int>(2));
    EXPECT_NE(refused->stderrText().find("protected saver mode refused: the compositor offers no session lock"),
              std::string::npos)
        << refused->stderrText();
    weston.writeControlIni("[ScreenSaver.Glimmets]\nPWProtected=0\n");
    auto plain = weston.startFrima({"/s"});
    EXPECT_FALSE(plain->waitFor(2s)) << plain->stderrText();

    Session sway({{800, 600}});
    ASSERT_TRUE(sway.ok()) << sway.failure();
    const auto displayFile = sway.shared() / "display.txt";
    sway.swaymsg({"exec", "echo $DISPLAY > " + displayFile.string()});
    ASSERT_TRUE(x11test::eventually([&] { return support::readFile(displayFile).size() > 1; }, 10s));
    std::string display = support::readFile(displayFile);
    display.erase(display.find_last_not_of("\n") + 1);
    sway.writeControlIni(protectedIni);
    auto x11 = sway.startFrima({"--display-driver", "x11", "-display", display, "/s"});
    EXPECT_EQ(x11->waitFor(20s), std::optional<int>(2));
    EXPECT_NE(x11->stderrText().find("the X11 driver cannot lock a Wayland session (XWayland); use the native "
                                     "driver, --display-driver wayland"),
              std::string::npos)
        << x11->stderrText();
}

namespace {

// Where the configuration dialog's controls are, from its top left corner.
struct Offset {
    int x, y;
};
constexpr Offset leftArrow{37, 69}, checkBox{31, 148}, setPassword{111, 147}, okButton{45, 236};
// The active caption's colour: only the active window shows it.
constexpr uint32_t activeCaption = 0x000080;

// The longest run of the colour along a row: a caption bar, not a frame's edge.
int longestRow(const Picture &p, uint32_t colour)
{
    int best = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0, run = 0; x < p.width; ++x) {
            run = (p.pixels[std::size_t(y) * p.width + x] & 0xFFFFFF) == colour ? run + 1 : 0;
            best = std::max(best, run);
        }
    return best;
}

} // namespace

TEST_F(WaylandTest, ConfigurationDialogIsAToplevel)
{
    // The same clicks and keys headless, for the bytes control.ini must get.
    const auto headlessDir = scratch_ / "headless";
    std::filesystem::create_directories(headlessDir);
    const Offset at{135, 60}; // the dialog's place on a 640x480 screen
    auto click = [&](Offset o) { return "click " + std::to_string(at.x + o.x) + " " + std::to_string(at.y + o.y) + "\n"; };
    support::writeFile(scratch_ / "script.txt", "wait 300\n" + click(leftArrow) + click(leftArrow) + click(checkBox) +
                                                    click(setPassword) + "wait 300\ntype ice9\nkey Tab\ntype ice9\n"
                                                    "key Enter\nwait 300\n" + click(okButton) + "wait 300\n");
    const int headlessStatus = x11test::runCommand({FRIMA_EXE, "--headless", "--windir", headlessDir.string(),
                                                    "--input", (scratch_ / "script.txt").string(), "--for", "5000", "/c"});
    const std::string expectedIni = support::readFile(headlessDir / "control.ini");
    ASSERT_NE(expectedIni.find("Max_Snow=28"), std::string::npos) << expectedIni;

    Session s({{640, 480}});
    ASSERT_TRUE(s.ok()) << s.failure();
    auto frima = s.startFrima({"/c"});
    Rect dialog;
    ASSERT_TRUE(x11test::eventually([&] { return !(dialog = s.windowRect("Configure Glimmet")).empty(); }, 10s))
        << frima->stderrText();
    EXPECT_EQ(dialog.width, 190);
    auto clickAt = [&](const Rect &r, Offset o) {
        return s.pointer({"to", std::to_string(r.x + o.x), std::to_string(r.y + o.y), "640", "480", "click"});
    };
    std::this_thread::sleep_for(300ms);
    // A caption drag is the compositor's move.
    ASSERT_EQ(s.pointer({"to", std::to_string(dialog.x + 95), std::to_string(dialog.y + 10), "640", "480", "press",
                         "move", "-100", "-60", "release"}),
              0);
    Rect moved;
    EXPECT_TRUE(x11test::eventually([&] { return (moved = s.windowRect("Configure Glimmet")).x == dialog.x - 100; }, 5s))
        << "the dialog is at " << moved.x << "," << moved.y << ", was at " << dialog.x << "," << dialog.y;
    EXPECT_EQ(moved.y, dialog.y - 60);
    dialog = moved;
    for (Offset o : {leftArrow, leftArrow, checkBox, setPassword}) ASSERT_EQ(clickAt(dialog, o), 0);
    Rect change;
    ASSERT_TRUE(x11test::eventually([&] { return !(change = s.windowRect("Change Password")).empty(); }, 10s));
    // Set aside, the owner shows only its own pixels: no caption of the window that was over it.
    s.swaymsg({"[title=\"Change Password\"]", "move", "position", "420", "0"});
    std::this_thread::sleep_for(500ms);
    Picture shown;
    ASSERT_TRUE(s.grab(shown));
    EXPECT_LT(longestRow(crop(shown, dialog), activeCaption), 20) << "Change Password's caption shows in its owner";
    EXPECT_GT(longestRow(crop(shown, s.windowRect("Change Password")), activeCaption), 100);

    ASSERT_EQ(s.type({"-s", newKeyboardMs, "ice9", "-k", "Tab", "ice9", "-k", "Return"}), 0);
    ASSERT_TRUE(x11test::eventually([&] { return s.windowRect("Change Password").empty(); }, 10s));
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(clickAt(s.windowRect("Configure Glimmet"), okButton), 0);
    EXPECT_EQ(frima->waitFor(10s), std::optional<int>(headlessStatus)) << frima->stderrText();
    EXPECT_EQ(s.readControlIni(), expectedIni);

    // The compositor's close is Cancel: status 1, nothing written.  Before
    // it, activation follows the compositor's: the caption goes inactive
    // while another window has the focus, and active again with it back.
    auto again = s.startFrima({"/c"});
    ASSERT_TRUE(x11test::eventually([&] { return !s.windowRect("Configure Glimmet").empty(); }, 10s));
    auto caption = [&] {
        Picture p;
        return s.grab(p) ? longestRow(crop(p, s.windowRect("Configure Glimmet")), activeCaption) : -1;
    };
    EXPECT_TRUE(x11test::eventually([&] { return caption() > 100; }, 5s));
    if (!findProgram("wev").empty()) {
        s.execClient(findProgram("wev").string());
        EXPECT_TRUE(x11test::eventually([&] { return caption() == 0; }, 5s)) << "still active: " << caption();
        s.swaymsg({"[title=\"Configure Glimmet\"]", "focus"});
        EXPECT_TRUE(x11test::eventually([&] { return caption() > 100; }, 5s)) << "not active again";
    }
    s.swaymsg({"[title=\"Configure Glimmet\"]", "kill"});
    EXPECT_EQ(again->waitFor(10s), std::optional<int>(1)) << again->stderrText();
    EXPECT_EQ(s.readControlIni(), expectedIni);
}

// swayidle starts the saver after its timeout, runs resume after a key, and
// its later timeouts (the user's lock, screen off) still fire while the saver runs.
TEST_F(WaylandTest, SwayidleStartsTheSaverAndItsTimeoutsStillFire)
{
    if (findProgram("swayidle").empty()) GTEST_SKIP() << "swayidle is not installed";
    Session s({{800, 600}});
    ASSERT_TRUE(s.ok()) << s.failure();
    const auto started = s.shared() / "started", later = s.shared() / "later", resumed = s.shared() / "resumed";
    const std::string saver = std::string(FRIMA_EXE) + " --windir " + s.windows().string() + " /s";
    auto idle = s.start({findProgram("swayidle").string(), "-w", "timeout", "1",
                         "touch " + started.string() + "; " + saver, "resume", "touch " + resumed.string()});
    // (-w waits for the saver: the user's other timeouts come from a swayidle of their own)
    auto lock = s.start({findProgram("swayidle").string(), "timeout", "4", "touch " + later.string()});
    Picture shown;
    std::string why;
    ASSERT_TRUE(x11test::eventually([&] { return std::filesystem::exists(started); }, 10s)) << idle->stderrText();
    EXPECT_TRUE(eventuallyShows(s, [&](const Picture &p) { return showsSnow(p, why); }, shown)) << why;
    EXPECT_TRUE(x11test::eventually([&] { return std::filesystem::exists(later); }, 10s))
        << "the saver held off the idle timeout after it";
    EXPECT_FALSE(std::filesystem::exists(resumed));
    ASSERT_EQ(s.type({"-s", newKeyboardMs, "a"}), 0);
    EXPECT_TRUE(x11test::eventually([&] { return std::filesystem::exists(resumed); }, 10s));
    EXPECT_TRUE(x11test::eventually([&] { return s.grab(shown) && !showsSnow(shown, why); }, 10s))
        << "the saver is still up";
}

// The Wayland driver on a headless sway as an unprivileged user: saver mode
// on each output, pixel for pixel the headless field; input ending it; the
// password as a lock of the session, or refused where there is none.
#include <gtest/gtest.h>

#include <functional>

#include "sway_session.h"

using namespace waylandtest;

namespace {

const std::string password = "frost7";
const std::string protectedIni = "[ScreenSaver.Glimmets]\nPWProtected=1\n\n[ScreenSaver]\nPassword=T8!Qvl\n";
// The clock starts at 1000 and stops at 1000 + 3000: the field holds still for grim.
constexpr uint32_t startClock = 1000, holdMs = 3000;
const std::vector<std::string> fixedClock{"FRIMA_WAYLAND_CLOCK=1000:3000"};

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
        {"a key", [](Session &s) { return s.type({"-s", "300", "a"}); }},
        {"a motion", [](Session &s) { return s.movePointer(40, 30); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        Session s({{800, 600}});
        ASSERT_TRUE(s.ok()) << s.failure();
        auto saver = s.startFrima({"/s"}, fixedClock);
        Picture shown;
        std::string why;
        EXPECT_TRUE(eventuallyShows(s, [&](const Picture &p) { return sameField(p, expected, why); }, shown)) << why;
        EXPECT_TRUE(showsSnow(shown, why)) << why;
        ASSERT_EQ(c.give(s), 0);
        EXPECT_EQ(saver->waitFor(10s), std::optional<int>(0)) << saver->stderrText();
    }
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
        s.swaymsg({"exec", "stdbuf -oL " + findProgram("wev").string() + " > " + wevLog.string()});
        ASSERT_TRUE(x11test::eventually([&] { return s.swaymsg({"-t", "get_tree"}).find("wev") != std::string::npos; }, 10s));
        // It sees what is typed while the saver is not up.
        ASSERT_EQ(s.type({"-s", "300", "x"}), 0);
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
    ASSERT_EQ(s.type({"-s", "300", "a", "-s", "1000", "-M", "logo", "2", "-m", "logo", "-s", "500", "wrong", "-k",
                      "Return", "-s", "1000"}),
              0);
    Picture notice;
    ASSERT_TRUE(s.grab(notice));
    EXPECT_GT(dialogPixels(notice), 1000) << "no dialog over the saver";
    EXPECT_EQ(s.swaymsg({"-t", "get_workspaces"}).find("\"name\": \"2\""), std::string::npos)
        << "the workspace binding ran";
    // The notice goes with Enter; a fresh prompt takes the right password.
    ASSERT_EQ(s.type({"-s", "300", "-k", "Return", "-s", "1000", "a", "-s", "1000"}), 0);
    Picture prompt;
    ASSERT_TRUE(s.grab(prompt));
    EXPECT_GT(dialogPixels(prompt), 1000);
    EXPECT_NE(dialogMask(prompt), dialogMask(notice)) << "the wrong password showed no notice";
    EXPECT_TRUE(saver->running());
    ASSERT_EQ(s.type({"-s", "300", password, "-k", "Return"}), 0);
    EXPECT_EQ(saver->waitFor(10s), std::optional<int>(0)) << saver->stderrText();
    if (haveWev) {
        EXPECT_EQ(keysSeen(), keysBefore) << "another client read keys typed while the saver was up:\n" << support::readFile(wevLog);
    }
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

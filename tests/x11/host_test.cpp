// Host mode, as xscreensaver runs the program: drawing into a window of the
// host's (or the root window), no window, grab or input of its own.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "x_harness.h"

using namespace x11test;

namespace {

// The background of the test's windows: neither black nor white, so any part the program left
// unpainted is counted by expectSnow.
constexpr unsigned long red = 0xFF0000;

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        server_ = std::make_unique<XvfbServer>(1024, 768);
        if (!server_->ok()) GTEST_SKIP() << server_->failure();
    }
    Display *display() { return server_->display(); }

    // Black and white only, with some snow.
    void expectSnow(Window w, int width, int height)
    {
        std::vector<uint32_t> pixels = pixelsOf(display(), w, 0, 0, width, height);
        // The assertion ends only this helper, not the test that called it; it keeps a failed or
        // short read from being judged as a picture.
        ASSERT_EQ(pixels.size(), std::size_t(width) * height);
        int white = 0, other = 0;
        for (uint32_t p : pixels) {
            // Each comparison adds 0 or 1, so a pixel raises one of the counts or, when black,
            // neither.
            white += p == 0xFFFFFF;
            other += p != 0xFFFFFF && p != 0;
        }
        EXPECT_EQ(other, 0) << "pixels neither black nor white (the window's own red left?)";
        EXPECT_GT(white, 0) << "no snow";
    }

    // Held by the fixture, so the display outlasts the windows and programs that the test bodies
    // keep as locals.
    std::unique_ptr<XvfbServer> server_;
    TempDir dir_;
};

// The option's form of a window id. The longest 64-bit value takes 19 characters with its ending
// zero, well within the buffer.
std::string hex(Window w)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", w);
    return text;
}

} // namespace

TEST_F(HostTest, DrawsIntoTheHostsWindowOnly)
{
    // The window reaches the program in two ways: as a hexadecimal argument, or through the
    // environment in decimal with -root on the command line. In the second case the snow must
    // still land in the named window.
    struct Case {
        const char *name;
        bool byOption;
    } cases[] = {{"-window-id", true}, {"XSCREENSAVER_WINDOW", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow host(display(), 50, 40, 400, 300, red, 0);
        std::vector<std::string> args, env;
        if (c.byOption)
            args = {"-window-id", hex(host.id()), "/s"};
        else
            args = {"-root", "/s"}, env = {"XSCREENSAVER_WINDOW=" + std::to_string(host.id())};
        TempDir dir;
        auto frima = startFrima(*server_, dir, args, env);
        // Leaves time to start and draw. The check that follows tells a program that ended early,
        // with its error text, from one that runs but draws nothing.
        std::this_thread::sleep_for(2s);
        ASSERT_TRUE(frima->running()) << frima->stderrText();
        expectSnow(host.id(), 400, 300);
        // Nothing of its own on the display, and no grab: the host handles input.
        EXPECT_EQ(mappedTopLevels(display()).size(), 1u);
        // The server refuses this with AlreadyGrabbed while another client holds the keyboard, so
        // success shows that the program has not taken it.
        EXPECT_EQ(XGrabKeyboard(display(), host.id(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
                  GrabSuccess);
        XUngrabKeyboard(display(), CurrentTime);
        XSync(display(), False);
        // Ended as a host's display mode ends: by the signal it was sent.
        frima->signal(SIGTERM);
        // SIGTERM is 15, so the status expected here is 143; a plain exit with 0 would fail.
        EXPECT_EQ(frima->waitFor(5s), 128 + SIGTERM);
    }
}

// The words the settings program makes of frima.xml: every arg in order,
// a slider's % replaced by its value, then the preview's window.
std::vector<std::string> settingsProgramLine(const std::string &sliderValue, const std::string &window)
{
    // Read from the source tree, so a change to the arguments in frima.xml is tested without
    // touching this file.
    std::ifstream in(std::string(FRIMA_SOURCE_DIR) + "/resources/frima.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    // The delimiter "re" is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string. The word boundary keeps out attributes whose
    // names merely end in these letters, such as "xarg".
    static const std::regex arg(R"re(\barg="([^"]*)")re");
    std::vector<std::string> words;
    // The iterators point into xml, which therefore has to be a named string that outlives the
    // loop.
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), arg); it != std::sregex_iterator(); ++it) {
        // One arg may hold several words: with a slider value of 5, "--max-snow %" becomes
        // "--max-snow" and "5". Only a word that is exactly % is replaced.
        std::istringstream parts((*it)[1].str());
        for (std::string w; parts >> w;) words.push_back(w == "%" ? sliderValue : w);
    }
    words.insert(words.end(), {"--window-id", window});
    return words;
}

// The settings program's preview appends --window-id to the programs line;
// the line it writes from frima.xml has no saver words at all.
TEST_F(HostTest, PreviewCommandLinesShowSnowAndWriteNothing)
{
    TestWindow preview(display(), 20, 20, 320, 240, red, 0);
    const std::string id = hex(preview.id());
    // The window id must win over whatever else the line asks for: the second line has no saver
    // word, and the last one asks for the dialog with /c but still has to draw into the preview.
    const std::vector<std::vector<std::string>> cases = {
        {"-root", "/s", "--window-id", id},
        {"--root", "--window-id", id},
        settingsProgramLine("5", id),
        {"-root", "/c", "-window-id", id},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(args[1]);
        TempDir dir;
        // Known contents, compared byte for byte after the program has ended. The slider's 5
        // differs from the 3 here, so storing it as Max_Snow would show.
        writeControlIni(dir, "[ScreenSaver.Glimmets]\r\nMax_Snow=3\r\n");
        auto frima = startFrima(*server_, dir, args);
        std::this_thread::sleep_for(2s);
        ASSERT_TRUE(frima->running()) << frima->stderrText();
        expectSnow(preview.id(), 320, 240);
        EXPECT_EQ(mappedTopLevels(display()).size(), 1u) << "a window of its own (the dialog?)";
        frima->signal(SIGTERM);
        EXPECT_EQ(frima->waitFor(5s), 128 + SIGTERM);
        EXPECT_EQ(readControlIni(dir), "[ScreenSaver.Glimmets]\r\nMax_Snow=3\r\n");
    }
}

TEST_F(HostTest, DrawsOnTheRootWindow)
{
    auto frima = startFrima(*server_, dir_, {"-root", "/s"});
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(frima->running()) << frima->stderrText();
    expectSnow(DefaultRootWindow(display()), 1024, 768);
    // The test maps no window here, so even one top-level window would be the program's own.
    EXPECT_TRUE(mappedTopLevels(display()).empty());
    frima->signal(SIGINT);
    // SIGINT is 2, so 130 is expected: the status follows the signal that was sent.
    EXPECT_EQ(frima->waitFor(5s), 128 + SIGINT);
}

TEST_F(HostTest, IgnoresInput)
{
    if (findProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    // Covers the whole screen, so the pointer moves and the click below all fall inside the host's
    // window.
    TestWindow host(display(), 0, 0, 1024, 768, red, 0);
    auto frima = startFrima(*server_, dir_, {"-window-id", std::to_string(host.id()), "/s"});
    std::this_thread::sleep_for(500ms);
    const std::string env = "DISPLAY=" + server_->name();
    const std::string xdotool = findProgram("xdotool").string();
    // The first move only sets a starting point; the second, after a pause, is a jump of 590
    // pixels in both directions, far too large to pass for jitter.
    runCommand({xdotool, "mousemove", "10", "10"}, {env});
    std::this_thread::sleep_for(200ms);
    runCommand({xdotool, "mousemove", "600", "600"}, {env});
    runCommand({xdotool, "click", "1"}, {env});
    runCommand({xdotool, "key", "a"}, {env});
    // The result is empty while the program still runs, so an exit with any code, even 0, fails
    // here.
    EXPECT_FALSE(frima->waitFor(1s)) << "input ended the saver: that is the host's to do";
    frima->signal(SIGTERM);
    EXPECT_EQ(frima->waitFor(5s), 128 + SIGTERM);
}

// The host resizes its window (the daemon does when the screen changes):
// the field starts afresh at the new size, snow piling at the new bottom edge.
TEST_F(HostTest, FollowsTheHostResizingItsWindow)
{
    // The first case changes only the height, moving the bottom edge up from 300 to 200; the
    // second grows both ways and uncovers new area at the right and below.
    struct Case {
        const char *name;
        int fromWidth, fromHeight, toWidth, toHeight;
    } cases[] = {{"smaller", 400, 300, 400, 200}, {"larger", 300, 200, 400, 300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow host(display(), 0, 0, c.fromWidth, c.fromHeight, red, 0);
        TempDir dir;
        auto frima = startFrima(*server_, dir, {"--max-snow", "30", "-window-id", hex(host.id()), "/s"});
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(frima->running()) << frima->stderrText();
        XResizeWindow(display(), host.id(), unsigned(c.toWidth), unsigned(c.toHeight));
        // Makes sure the server has carried out the resize before the first look at the pixels.
        XSync(display(), False);
        std::string why;
        // Snow needs time to fall and settle, so the window is looked at repeatedly for up to 20
        // s; why then explains the failure in the message.
        EXPECT_TRUE(eventually([&] { return pileAtBottom(display(), host.id(), 0, 0, c.toWidth, c.toHeight, why); },
                               20s))
            << "no snow at rest along the new bottom edge: " << why;
        // Checks the full new size, so red left in the area gained by growing would be found.
        expectSnow(host.id(), c.toWidth, c.toHeight);
        frima->signal(SIGTERM);
        EXPECT_EQ(frima->waitFor(5s), 128 + SIGTERM);
    }
}

TEST_F(HostTest, EndsWhenTheWindowGoes)
{
    // Owned through a pointer so that the window can be destroyed in the middle of the test, while
    // the program is still drawing into it.
    auto host = std::make_unique<TestWindow>(display(), 0, 0, 300, 200, red, 0);
    auto frima = startFrima(*server_, dir_, {"-window-id", hex(host->id()), "/s"});
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(frima->running()) << frima->stderrText();
    host.reset();
    // Losing the window is an ordinary end: 0, unlike the 128 + signal of a program told to stop
    // or the 2 of one refused at the start.
    EXPECT_EQ(frima->waitFor(5s), 0);
}

TEST_F(HostTest, RefusesAWindowThatIsNotThere)
{
    // An id that names no window and a variable that is no number both end the program with 2, and
    // the error text must name the culprit. In the second case -root must not fall back to drawing
    // on the root window.
    struct Case {
        std::vector<std::string> args, env;
        const char *mentions;
    } cases[] = {
        {{"-window-id", "0x3fffff1", "/s"}, {}, "0x3fffff1"},
        {{"-root", "/s"}, {"XSCREENSAVER_WINDOW=nonsense"}, "XSCREENSAVER_WINDOW"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        auto frima = startFrima(*server_, dir, c.args, c.env);
        EXPECT_EQ(frima->waitFor(5s), 2);
        EXPECT_NE(frima->stderrText().find(c.mentions), std::string::npos) << frima->stderrText();
    }
}

// A protected saver against another program on the same display: a probe
// client of the test's own unmaps, moves, resizes, reparents, destroys and
// covers the saver's window, holds the keyboard grab, and sends made-up
// input; the saver must undo each, wait for its grab, and take no made-up
// keys or clicks.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "backend/x11/raise_pacer.h"
#include "x_harness.h"

using namespace x11test;
using platform::x11::RaisePacer;

namespace {

constexpr int displayWidth = 1024, displayHeight = 768;
// The password the saver is protected with, and its stored form.
const std::string password = "frost7";
const std::string protectedIni = "[ScreenSaver.Glimmets]\nPWProtected=1\n\n[ScreenSaver]\nPassword=T8!Qvl\n";

class SaverGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        if (findProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
        server_ = std::make_unique<XvfbServer>(displayWidth, displayHeight);
        if (!server_->ok()) GTEST_SKIP() << server_->failure();
    }

    Display *probe() { return server_->display(); }

    void startSaver(const std::string &ini)
    {
        writeControlIni(dir_, ini);
        frima_ = startFrima(*server_, dir_, {"--trace", trace().string(), "/s"});
    }

    std::filesystem::path trace() const { return dir_ / "trace.txt"; }
    bool traceHas(const std::string &fragment) const
    {
        std::ifstream in(trace());
        std::stringstream s;
        s << in.rdbuf();
        return s.str().find(fragment) != std::string::npos;
    }
    bool promptOpened() const { return traceHas("S dialog2001 WM_INITDIALOG"); }

    // The saver's window where it belongs: viewable, over the whole display, on top.
    std::optional<Window> saverInPlace()
    {
        std::vector<WindowInfo> top = mappedTopLevels(probe());
        if (top.empty()) return std::nullopt;
        const XWindowAttributes &a = top.back().attributes;
        if (!a.override_redirect || a.x != 0 || a.y != 0 || a.width != displayWidth || a.height != displayHeight ||
            a.border_width != 0)
            return std::nullopt;
        return top.back().id;
    }

    Window saverWindow()
    {
        std::optional<Window> w;
        eventually([&] { return (w = saverInPlace()).has_value(); }, 5s);
        return w.value_or(0);
    }

    bool grabsHeldBySaver() { return grabsHeldByAnother(probe()); }

    void xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), findProgram("xdotool").string());
        ASSERT_EQ(runCommand(args, {"DISPLAY=" + server_->name()}), 0) << "xdotool failed";
    }

    // A dismissal attempt as a user's mouse makes it (through XTEST).
    void moveTheMouse()
    {
        xdotool({"mousemove", "100", "100"});
        std::this_thread::sleep_for(100ms);
        xdotool({"mousemove", "400", "300"});
    }

    void typeThePassword()
    {
        xdotool({"type", "--delay", "30", password});
        xdotool({"key", "Return"});
    }

    std::unique_ptr<XvfbServer> server_;
    TempDir dir_;
    std::unique_ptr<Child> frima_;
};

// An input event as XSendEvent delivers it: marked as sent by a client.
void sendMadeUp(Display *d, Window w, int type, unsigned detail, int x = 200, int y = 200)
{
    XEvent e{};
    e.type = type;
    long mask = 0;
    switch (type) {
    case KeyPress:
    case KeyRelease:
        e.xkey = XKeyEvent{type, 0, True, d, w, DefaultRootWindow(d), None, CurrentTime, x, y, x, y, 0, detail, True};
        mask = type == KeyPress ? KeyPressMask : KeyReleaseMask;
        break;
    case ButtonPress:
    case ButtonRelease:
        e.xbutton =
            XButtonEvent{type, 0, True, d, w, DefaultRootWindow(d), None, CurrentTime, x, y, x, y, 0, detail, True};
        mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
        break;
    default:
        e.xmotion = XMotionEvent{MotionNotify, 0, True, d, w, DefaultRootWindow(d), None, CurrentTime, x, y, x, y,
                                 0, NotifyNormal, True};
        mask = PointerMotionMask;
        break;
    }
    XSendEvent(d, w, False, mask, &e);
    XSync(d, False);
}

void sendMadeUpKeys(Display *d, Window w, const std::string &keys)
{
    for (char c : keys) {
        const std::string name = c == '\r' ? "Return" : std::string(1, c);
        const unsigned code = XKeysymToKeycode(d, XStringToKeysym(name.c_str()));
        sendMadeUp(d, w, KeyPress, code);
        sendMadeUp(d, w, KeyRelease, code);
    }
}

} // namespace

TEST_F(SaverGuardTest, UndoesWhatAnotherClientDoesToItsWindow)
{
    startSaver("[ScreenSaver.Glimmets]\nPWProtected=0\n");
    ASSERT_NE(saverWindow(), 0u) << frima_->stderrText();
    ASSERT_TRUE(eventually([&] { return grabsHeldBySaver(); }, 2s));
    Display *d = probe();
    // A window of the probe's own to take the saver's window into; never mapped.
    Window pocket = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);

    // A window of another program on the desktop, for the saver to cover again.
    TestWindow other(d, 0, 0, 300, 200, 0xFF0000, 0);
    for (const Attack &c : hostileAttacks()) {
        SCOPED_TRACE(c.name);
        Window saver = saverWindow();
        ASSERT_NE(saver, 0u);
        c.run(d, saver, pocket);
        XSync(d, False);
        const auto attacked = std::chrono::steady_clock::now();
        EXPECT_TRUE(eventually([&] { return saverInPlace() && grabsHeldBySaver(); }, 200ms))
            << "not back in place with both grabs within 200 ms";
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              attacked);
        std::printf("%s: back in %lld ms\n", c.name, static_cast<long long>(ms.count()));
        ASSERT_TRUE(frima_->running()) << frima_->stderrText();
    }
    // Still the saver: it shows and takes a key.
    std::this_thread::sleep_for(500ms);
    Window saver = saverWindow();
    int white = 0;
    for (uint32_t p : pixelsOf(d, DefaultRootWindow(d), 0, 0, displayWidth, displayHeight)) white += p == 0xFFFFFF;
    EXPECT_GT(white, 0) << "no snow on the restored window " << saver;
    xdotool({"key", "a"});
    EXPECT_EQ(frima_->waitFor(5s), 0) << frima_->stderrText();
    XDestroyWindow(d, pocket);
}

TEST_F(SaverGuardTest, StaysOnTopOfAClientThatKeepsRaisingItself)
{
    startSaver("[ScreenSaver.Glimmets]\nPWProtected=0\n");
    ASSERT_NE(saverWindow(), 0u) << frima_->stderrText();

    // The fighter: an override-redirect window of its own connection that
    // raises itself on a clock; the fastest is undone as the slowest.
    struct Case {
        std::chrono::milliseconds period;
        double share; // the most of the time the fighter may be on top
    } cases[] = {{20ms, 0.10}, {3ms, 0.25}, {1ms, 0.35}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.period.count()) + " ms");
        Display *f = XOpenDisplay(server_->name().c_str());
        ASSERT_NE(f, nullptr);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixel = 0xFF0000;
        Window fighter = XCreateWindow(f, DefaultRootWindow(f), 100, 100, 400, 300, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
        XMapRaised(f, fighter);
        XSync(f, False);
        std::atomic<bool> fighting = true;
        std::thread raiser([&] {
            while (fighting) {
                XRaiseWindow(f, fighter);
                XSync(f, False);
                std::this_thread::sleep_for(c.period);
            }
        });

        // Samples at random moments, about 3 s of them on a quiet machine (a
        // busy one gets longer for as many): is the fighter above the saver?
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pause(500, 3000);
        int samples = 0, covered = 0;
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (samples < 600 && std::chrono::steady_clock::now() < end) {
            std::vector<WindowInfo> top = mappedTopLevels(probe());
            if (!top.empty()) {
                ++samples;
                covered += top.back().id == fighter;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        }
        fighting = false;
        raiser.join();
        XDestroyWindow(f, fighter);
        XCloseDisplay(f);

        ASSERT_GT(samples, 300);
        const double share = double(covered) / samples;
        std::printf("raising every %lld ms: covered %.2f%% of %d samples\n", static_cast<long long>(c.period.count()),
                    share * 100, samples);
        EXPECT_LT(share, c.share) << covered << " of " << samples << " samples covered";
        EXPECT_TRUE(frima_->running());
    }
}

TEST_F(SaverGuardTest, NoPromptWhileAnotherClientHoldsTheKeyboard)
{
    TestWindow grabber(probe(), 100, 100, 300, 200, 0x0000FF, KeyPressMask);
    ASSERT_EQ(XGrabKeyboard(probe(), grabber.id(), False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XSync(probe(), False);
    startSaver(protectedIni);
    ASSERT_NE(saverWindow(), 0u) << frima_->stderrText();
    std::this_thread::sleep_for(300ms);
    moveTheMouse();
    xdotool({"click", "1"});
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(promptOpened()) << "the prompt opened while another client held the keyboard";
    ASSERT_TRUE(frima_->running()) << frima_->stderrText();

    XUngrabKeyboard(probe(), CurrentTime);
    XSync(probe(), False);
    std::this_thread::sleep_for(200ms);
    moveTheMouse();
    ASSERT_TRUE(eventually([&] { return promptOpened(); }, 3s)) << "no prompt once the keyboard was free";
    // Under the saver's grab the keys go to it alone: not to the focus, nor
    // to a client that asks for the saver window's keys too.
    Display *snoop = XOpenDisplay(server_->name().c_str());
    ASSERT_NE(snoop, nullptr);
    const Window saver = saverWindow();
    XSelectInput(snoop, saver, KeyPressMask | KeyReleaseMask);
    XSync(snoop, False);
    grabber.focus();
    const int keysBefore = grabber.count(KeyPress);
    typeThePassword();
    EXPECT_EQ(frima_->waitFor(5s), 0) << frima_->stderrText();
    EXPECT_EQ(grabber.count(KeyPress), keysBefore) << "the focused window saw keys typed into the prompt";
    XSync(snoop, False);
    int snooped = 0;
    while (XPending(snoop)) {
        XEvent e;
        XNextEvent(snoop, &e);
        snooped += e.type == KeyPress || e.type == KeyRelease;
    }
    EXPECT_EQ(snooped, 0) << "another client read keys typed into the prompt";
    XCloseDisplay(snoop);
}

// A grab that keeps both of the saver's from the start for seconds is a
// locker's (xsecurelock, i3lock): the saver does not fight it for the top of
// the screen and says so.
TEST_F(SaverGuardTest, GivesUpOverAGrabThatLasts)
{
    TestWindow locker(probe(), 0, 0, displayWidth, displayHeight, 0x0000FF, KeyPressMask);
    ASSERT_EQ(XGrabKeyboard(probe(), locker.id(), False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XSync(probe(), False);
    startSaver(protectedIni);
    EXPECT_EQ(frima_->waitFor(10s), 2);
    const std::string message = frima_->stderrText();
    EXPECT_NE(message.find("held the keyboard or the pointer"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(mappedTopLevels(probe()).size(), 1u) << "a window of the saver's is left";
    XUngrabKeyboard(probe(), CurrentTime);
}

TEST_F(SaverGuardTest, TakesNoMadeUpInput)
{
    startSaver(protectedIni);
    const Window saver = saverWindow();
    ASSERT_NE(saver, 0u) << frima_->stderrText();
    Display *d = probe();
    const std::string wid = std::to_string(saver);
    const unsigned keyA = XKeysymToKeycode(d, XK_a);
    // xdotool sends to a window with XSendEvent only while the focus is
    // elsewhere (into the focused one it types through XTEST, as a keyboard
    // would); any client may move the focus.
    TestWindow elsewhere(d, 600, 500, 100, 100, 0x00FF00, 0);
    auto xdotoolToTheSaver = [&](std::vector<std::string> args) {
        elsewhere.focus();
        args.insert(args.begin() + 1, {"--window", wid});
        xdotool(args);
    };

    struct Case {
        const char *name;
        std::function<void()> send;
    } attempts[] = {
        {"key press", [&] { sendMadeUp(d, saver, KeyPress, keyA); }},
        {"button press", [&] { sendMadeUp(d, saver, ButtonPress, Button1); }},
        {"pointer moves", [&] {
             sendMadeUp(d, saver, MotionNotify, 0, 10, 10);
             sendMadeUp(d, saver, MotionNotify, 0, 500, 400);
         }},
        {"xdotool type --window", [&] { xdotoolToTheSaver({"type", "abc"}); }},
        {"xdotool click --window", [&] { xdotoolToTheSaver({"click", "1"}); }},
    };
    for (const Case &c : attempts) {
        SCOPED_TRACE(c.name);
        c.send();
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(promptOpened()) << "made-up input opened the prompt";
        ASSERT_TRUE(frima_->running());
    }

    // With the prompt open, the right password made up is not typed.
    moveTheMouse();
    ASSERT_TRUE(eventually([&] { return promptOpened(); }, 3s)) << frima_->stderrText();
    std::this_thread::sleep_for(200ms);
    sendMadeUpKeys(d, saver, password + "\r");
    xdotoolToTheSaver({"type", password});
    xdotoolToTheSaver({"key", "Return"});
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(frima_->running()) << "a made-up password unlocked the saver";
    EXPECT_FALSE(traceHas("dialog2002")) << "made-up keys were taken as an entry";
    // The entry field is still empty: the real password typed now unlocks.
    typeThePassword();
    EXPECT_EQ(frima_->waitFor(5s), 0) << frima_->stderrText();
}

TEST(RaisePacing, AtOnceUnlessEachRaiseIsAnsweredAtOnce)
{
    // 'r': the saver raised its window at the time (us); 'c': another window
    // covered it, after which the saver waits `wait` ms before raising again.
    struct Step {
        char what;
        uint32_t at;
        int wait = 0;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"a program raising itself on its own clock",
         {{'r', 0}, {'c', 20000, 0}, {'r', 20100}, {'c', 40000, 0}, {'r', 40100}, {'c', 60000, 0}, {'r', 60100},
          {'c', 80000, 0}}},
        {"a raiser on a 3 ms clock is undone at once",
         {{'r', 0}, {'c', 2600, 0}, {'r', 2700}, {'c', 5600, 0}, {'r', 5700}, {'c', 8600, 0}, {'r', 8700},
          {'c', 11600, 0}}},
        {"a raiser on a 1 ms clock is undone at once",
         {{'r', 0}, {'c', 900, 0}, {'r', 1000}, {'c', 1900, 0}, {'r', 2000}, {'c', 2900, 0}, {'r', 3000},
          {'c', 3900, 0}}},
        {"two answers are not yet a match",
         {{'r', 0}, {'c', 100, 0}, {'r', 200}, {'c', 400, 0}, {'r', 400}, {'c', 30000, 0}}},
        {"answered at once: 50 ms doubling to 1 s",
         {{'r', 0},       {'c', 100, 0},     {'r', 200},     {'c', 300, 0},       {'r', 400},
          {'c', 500, 50}, {'r', 50500},      {'c', 50600, 100}, {'r', 150600},    {'c', 150700, 200},
          {'r', 350700},  {'c', 350800, 400}, {'r', 750800},  {'c', 750900, 800}, {'r', 1550900},
          {'c', 1551000, 1000}, {'r', 2551000}, {'c', 2551100, 1000}}},
        {"a cover that answers nothing ends the back-off",
         {{'r', 0}, {'c', 0, 0}, {'r', 0}, {'c', 0, 0}, {'r', 0}, {'c', 0, 50}, {'r', 50000}, {'c', 500000, 0}}},
        {"the clock wrapping around",
         {{'r', 0xFFFFFF00}, {'c', 0x40, 0}, {'r', 0x80}, {'c', 0x100, 0}, {'r', 0x180}, {'c', 0x200, 50}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RaisePacer pacer;
        EXPECT_EQ(pacer.msUntilRaise(0), -1);
        for (const Step &s : c.steps) {
            if (s.what == 'r') {
                pacer.raised(s.at);
                EXPECT_EQ(pacer.msUntilRaise(s.at), -1);
                continue;
            }
            pacer.covered(s.at);
            EXPECT_EQ(pacer.msUntilRaise(s.at), s.wait) << "cover at " << s.at;
            // A second notice while still covered changes nothing, and the wait runs down.
            pacer.covered(s.at);
            EXPECT_EQ(pacer.msUntilRaise(s.at + uint32_t(s.wait) * 1000), 0);
            if (s.wait > 0) {
                EXPECT_EQ(pacer.msUntilRaise(s.at + 1000), s.wait - 1);
            }
        }
    }
}

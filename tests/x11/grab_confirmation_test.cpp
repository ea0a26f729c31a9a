// The saver window's confirmation of its grabs on a real server, with the
// test's connection as another program: the confirmation waits for no
// answer, takes back a grab lost without notice, and a refusal leaves the
// window without the keyboard until its grab is taken again.  A loss the
// server does not report is made by ungrabbing on the window's own
// connection and keeping the focus events that follow from the window.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "backend/x11/connection.h"
#include "backend/x11/cursors.h"
#include "backend/x11/full_screen_window.h"
#include "x_harness.h"

using namespace platform;
using namespace platform::x11;
using namespace x11test;

namespace {

constexpr int width = 320, height = 240;
constexpr uint32_t confirmMs = 1000;

class GrabConfirmationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        server_ = std::make_unique<XvfbServer>(width, height);
        if (!server_->ok()) GTEST_SKIP() << server_->failure();
        connection_ = std::make_unique<Connection>(server_->name());
        ASSERT_TRUE(connection_->ok());
        cursors_ = std::make_unique<Cursors>(*connection_);
        window_ = std::make_unique<FullScreenWindow>(*connection_, *cursors_, Rect{0, 0, width, height},
                                                     Rect{0, 0, width, height});
        window_->show(now_);
        XSync(own(), False);
        ASSERT_TRUE(window_->grabbed());
    }

    void TearDown() override
    {
        window_.reset();
        cursors_.reset();
        connection_.reset();
    }

    Display *own() const { return connection_->display(); }
    Display *other() const { return server_->display(); }

    // The grabs go without a word to the window.
    void loseGrabsUnnoticed()
    {
        XUngrabKeyboard(own(), CurrentTime);
        XUngrabPointer(own(), CurrentTime);
        XSync(own(), False);
    }

    // Reads what the server sent, as the driver does, but hands the window
    // no event, so that it learns of losses from the confirmation alone.
    bool answersAwaited()
    {
        const bool awaited = window_->takeGrabAnswers();
        while (XEventsQueued(own(), QueuedAfterReading) > 0) {
            XEvent e;
            XNextEvent(own(), &e);
        }
        return awaited;
    }

    // What the other program's attempt at each grab gets.
    std::pair<int, int> otherGrabs()
    {
        Display *d = other();
        const Window root = DefaultRootWindow(d);
        const int keyboard = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        const int pointer =
            XGrabPointer(d, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        XSync(d, False);
        return {keyboard, pointer};
    }
    void otherLetsGo()
    {
        XUngrabKeyboard(other(), CurrentTime);
        XUngrabPointer(other(), CurrentTime);
        XSync(other(), False);
    }

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Cursors> cursors_;
    std::unique_ptr<FullScreenWindow> window_;
    uint32_t now_ = 5000;
};

} // namespace

TEST_F(GrabConfirmationTest, WaitsForNoAnswer)
{
    // While another program holds the server no answer can come: a
    // confirmation that waited for one would still be waiting when the
    // holder lets go, after 3 s at most.
    std::atomic<bool> held = false, letGo = false;
    std::jthread holder([&] {
        Display *d = XOpenDisplay(server_->name().c_str());
        if (!d) return;
        XGrabServer(d);
        XSync(d, False);
        held = true;
        for (int i = 0; i < 150 && !letGo; ++i) std::this_thread::sleep_for(20ms);
        XUngrabServer(d);
        XCloseDisplay(d);
    });
    ASSERT_TRUE(eventually([&] { return held.load(); }, 2s));
    window_->awake(now_ + confirmMs - 1);
    EXPECT_FALSE(answersAwaited()) << "confirmed before it was due";
    window_->awake(now_ + confirmMs);
    window_->maintain(now_ + confirmMs);
    EXPECT_TRUE(answersAwaited()) << "the confirmation waited for the server";
    letGo = true;
    holder.join();
    EXPECT_TRUE(eventually([&] { return !answersAwaited(); }, 2s));
    EXPECT_TRUE(window_->keyboardGrabbed());
    EXPECT_TRUE(window_->grabbed());
}

TEST_F(GrabConfirmationTest, TakesBackAGrabLostWithoutNotice)
{
    loseGrabsUnnoticed();
    window_->awake(now_ + confirmMs);
    ASSERT_TRUE(eventually([&] { return !answersAwaited(); }, 2s));
    EXPECT_TRUE(window_->grabbed());
    EXPECT_EQ(otherGrabs(), std::make_pair(AlreadyGrabbed, AlreadyGrabbed)) << "the grabs were not taken back";
}

TEST_F(GrabConfirmationTest, RefusalLeavesTheKeyboardUntilTheGrabIsBack)
{
    loseGrabsUnnoticed();
    ASSERT_EQ(otherGrabs(), std::make_pair(GrabSuccess, GrabSuccess));
    uint32_t t = now_ + confirmMs;
    window_->awake(t);
    ASSERT_TRUE(eventually([&] { return !answersAwaited(); }, 2s));
    EXPECT_FALSE(window_->keyboardGrabbed()) << "the window still counts on a keyboard another program holds";
    EXPECT_FALSE(window_->grabbed());
    // Tried again every 25 ms while the other holds them, and taken once it lets go.
    EXPECT_EQ(window_->maintain(t), 25);
    t += 25;
    window_->maintain(t);
    EXPECT_FALSE(window_->keyboardGrabbed());
    otherLetsGo();
    EXPECT_GT(window_->maintain(t + 10), 0);
    EXPECT_FALSE(window_->keyboardGrabbed()) << "tried again sooner than 25 ms";
    window_->maintain(t + 25);
    EXPECT_TRUE(window_->keyboardGrabbed());
    EXPECT_TRUE(window_->grabbed());
    EXPECT_EQ(otherGrabs(), std::make_pair(AlreadyGrabbed, AlreadyGrabbed));
}

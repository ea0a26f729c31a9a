// The pointer map against a real server: the motion of the program's own
// warps is not input, and saver-mode events on other X screens are seen
// where that screen's monitor lies.
#include <gtest/gtest.h>

#include <optional>

#include "backend/x11/connection.h"
#include "backend/x11/monitors.h"
#include "backend/x11/pointer_map.h"
#include "x_harness.h"

using namespace platform;
using namespace platform::x11;
using namespace x11test;

namespace {

// The next motion event the connection gets within a second.
std::optional<XMotionEvent> nextMotion(Display *d)
{
    std::optional<XMotionEvent> got;
    eventually(
        [&] {
            XEvent e;
            while (!got && XCheckTypedEvent(d, MotionNotify, &e)) got = e.xmotion;
            return got.has_value();
        },
        1000ms);
    return got;
}

} // namespace

TEST(PointerMap, OwnWarpsAreNotInputButLaterMovesAre)
{
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server(640, 480);
    if (!server.ok()) GTEST_SKIP() << server.failure();
    Connection c(server.name());
    ASSERT_TRUE(c.ok());
    XSelectInput(c.display(), c.root(), PointerMotionMask);
    XSync(c.display(), False);
    PointerMap pointer(c);

    pointer.warp(Point{100, 50});
    XSync(c.display(), False);
    auto warped = nextMotion(c.display());
    ASSERT_TRUE(warped) << "the warp made no motion event";
    EXPECT_TRUE(pointer.ownWarp(*warped));

    // Another client's move, after it, is input.
    XWarpPointer(server.display(), None, DefaultRootWindow(server.display()), 0, 0, 0, 0, 300, 200);
    XSync(server.display(), False);
    auto moved = nextMotion(c.display());
    ASSERT_TRUE(moved) << "another client's move made no motion event";
    EXPECT_EQ(moved->x_root, 300);
    EXPECT_FALSE(pointer.ownWarp(*moved));

    // A warp whose motion does not come (some servers send none when the
    // pointer is there already) is forgotten at the next motion: a later
    // move to its place is input.
    pointer.warp(Point{20, 30});
    const unsigned long warpSerial = NextRequest(c.display()) - 1;
    XSync(c.display(), False);
    XMotionEvent elsewhere{};
    elsewhere.type = MotionNotify;
    elsewhere.serial = warpSerial;
    elsewhere.x_root = 21;
    elsewhere.y_root = 30;
    EXPECT_FALSE(pointer.ownWarp(elsewhere));
    XMotionEvent there = elsewhere;
    there.x_root = 20;
    EXPECT_FALSE(pointer.ownWarp(there)) << "a forgotten warp swallowed a move";
}

TEST(PointerMap, SaverPointerOnAnotherScreen)
{
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server({{640, 480}, {320, 240}});
    if (!server.ok()) GTEST_SKIP() << server.failure();
    Connection c(server.name());
    ASSERT_TRUE(c.ok());
    Display *d = c.display();
    ASSERT_EQ(ScreenCount(d), 2);
    const std::vector<Monitor> monitors = listMonitors(d);
    ASSERT_EQ(monitors.size(), 2u);
    PointerMap pointer(c);
    const Point onPrimary{7, 8};
    // The screen is the primary monitor's 640x480 at scale 2.
    EXPECT_EQ(pointer.saverPointer(monitors, 320, 240, RootWindow(d, 0), Point{600, 400}, onPrimary), onPrimary);
    EXPECT_EQ(pointer.saverPointer(monitors, 320, 240, RootWindow(d, 1), Point{160, 60}, onPrimary), (Point{160, 60}));
    EXPECT_EQ(pointer.saverPointer(monitors, 320, 240, RootWindow(d, 1), Point{319, 239}, onPrimary), (Point{319, 239}));
    EXPECT_EQ(pointer.saverPointer(monitors, 320, 240, None, Point{160, 60}, onPrimary), onPrimary)
        << "a window of no screen";
}

// Saver mode across displays, X screens and monitors: the one-copy rule per
// display, every screen and monitor covered with a field of its own, and
// input on any of them ending the saver.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "x_harness.h"

using namespace x11test;

namespace {

bool skipWithoutXvfb()
{
    return !XvfbServer::available();
}

// The override-redirect windows over a whole area of the given size, on screen.
std::vector<WindowInfo> coveringWindows(Display *d, int screen, int width, int height)
{
    std::vector<WindowInfo> out;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, RootWindow(d, screen), &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
        WindowInfo w{children[i], {}};
        if (XGetWindowAttributes(d, children[i], &w.attributes) && w.attributes.map_state == IsViewable &&
            w.attributes.override_redirect && w.attributes.width == width && w.attributes.height == height)
            out.push_back(w);
    }
    if (children) XFree(children);
    return out;
}

} // namespace

TEST(OneCopyRule, HoldsPerDisplay)
{
    if (skipWithoutXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer first(800, 600), second(800, 600);
    ASSERT_TRUE(first.ok() && second.ok());
    // One windows directory and one runtime folder for all of them.
    TempDir dir;
    auto saver = startFrima(first, dir, {"/s"});
    ASSERT_TRUE(eventually([&] { return !coveringWindows(first.display(), 0, 800, 600).empty(); }, 5s))
        << saver->stderrText();

    auto elsewhere = startFrima(second, dir, {"/s"});
    EXPECT_TRUE(eventually([&] { return !coveringWindows(second.display(), 0, 800, 600).empty(); }, 5s))
        << "a copy on another display refused to run: " << elsewhere->stderrText();
    EXPECT_TRUE(elsewhere->running());

    auto again = startFrima(first, dir, {"/s"});
    EXPECT_EQ(again->waitFor(5s), 0) << "a second copy on the same display should end at once";
    EXPECT_TRUE(saver->running());
}

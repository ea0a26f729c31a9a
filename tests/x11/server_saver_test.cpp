// The X server's own screen saver stays off while frima's saver shows, and
// counts again once it has gone.
#include <gtest/gtest.h>

#include <X11/extensions/scrnsaver.h>

#include <thread>

#include "x_harness.h"

using namespace x11test;

namespace {

int serverSaverState(Display *d)
{
    // Zeroed first, so that a query that fails reads as state 0, ScreenSaverOff.
    XScreenSaverInfo info{};
    XScreenSaverQueryInfo(d, DefaultRootWindow(d), &info);
    return info.state;
}

} // namespace

TEST(ServerSaver, SuspendedWhileTheSaverShowsAndCountingAfter)
{
    if (!XvfbServer::available() || findProgram("xdotool").empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    XvfbServer server(800, 600);
    ASSERT_TRUE(server.ok()) << server.failure();
    Display *d = server.display();
    int eventBase = 0, errorBase = 0;
    if (!XScreenSaverQueryExtension(d, &eventBase, &errorBase)) GTEST_SKIP() << "no MIT-SCREEN-SAVER";
    // As "xset s 5 5" sets it.
    XSetScreenSaver(d, 5, 5, DefaultBlanking, DefaultExposures);
    // The 5 s timeout must be in force on the server before the saver starts, as it is the setting
    // to be suspended and later found unchanged.
    XSync(d, False);

    TempDir dir;
    auto frima = startFrima(server, dir, {"/s"});
    // Longer than the 5 s timeout: left to itself, the server would have blanked by now.
    std::this_thread::sleep_for(9s);
    ASSERT_TRUE(frima->running()) << frima->stderrText();
    EXPECT_NE(serverSaverState(d), ScreenSaverOn) << "the server blanked over the saver";

    ASSERT_EQ(runCommand({findProgram("xdotool").string(), "key", "a"}, {"DISPLAY=" + server.name()}), 0);
    ASSERT_EQ(frima->waitFor(5s), 0);
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(d, &timeout, &interval, &blanking, &exposures);
    EXPECT_EQ(timeout, 5) << "the user's setting changed";
    // The key restarted the idle count, so the server needs 5 s without input before it blanks.
    // Waiting up to 9 s leaves 4 s to spare.
    EXPECT_TRUE(eventually([&] { return serverSaverState(d) == ScreenSaverOn; }, 9s))
        << "the server's saver did not come back";
}

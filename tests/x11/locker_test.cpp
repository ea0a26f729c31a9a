// Started by a locker: xautolock's "frima /s" covers the screen even while a
// configuration dialog of the program is open, which is no running saver.
#include <gtest/gtest.h>

#include "x_harness.h"

using namespace x11test;

namespace {

// The override-redirect window over the whole display, if one is mapped.
bool covered(Display *d, int width, int height)
{
    for (const WindowInfo &w : mappedTopLevels(d))
        if (w.attributes.override_redirect && w.attributes.width == width && w.attributes.height == height) return true;
    return false;
}

bool dialogShown(Display *d)
{
    for (const WindowInfo &w : mappedTopLevels(d))
        if (!w.attributes.override_redirect) return true;
    return false;
}

} // namespace

TEST(Locker, XautolockLocksWhileTheConfigurationDialogIsOpen)
{
    if (!XvfbServer::available() || findProgram("xautolock").empty() || findProgram("xdotool").empty())
        GTEST_SKIP() << "Xvfb, xautolock or xdotool is not installed";
    XvfbServer server(800, 600);
    if (!server.ok()) GTEST_SKIP() << server.failure();
    Display *d = server.display();
    TempDir dir;
    writeControlIni(dir, "[ScreenSaver.Glimmets]\r\nPWProtected=0\r\n");
    auto configuration = startFrima(server, dir, {"/c"});
    ASSERT_TRUE(eventually([&] { return dialogShown(d); }, 5s)) << configuration->stderrText();

    // The locker is the same program with the same windows directory and runtime folder.
    const std::string locker = "exec " + std::string(FRIMA_EXE) + " --windir " + (dir / "windows").string() + " /s";
    const std::vector<std::string> environment = {"DISPLAY=" + server.name(), "XDG_RUNTIME_DIR=" + dir.path().string(),
                                                  "XSCREENSAVER_WINDOW"};
    const std::string xautolock = findProgram("xautolock").string();
    Child autolock({xautolock, "-time", "10", "-locker", locker, "-noclose"}, environment, dir.path());
    // -locknow finds the running xautolock once it is up; it may take a few tries.
    EXPECT_TRUE(eventually(
        [&] {
            runCommand({xautolock, "-locknow"}, environment);
            return eventually([&] { return covered(d, 800, 600); }, 1500ms);
        },
        15s))
        << "the locker's saver did not cover the screen: " << autolock.stderrText();
    EXPECT_TRUE(configuration->running());

    // It is an ordinary saver: a key ends it.
    runCommand({findProgram("xdotool").string(), "key", "a"}, {"DISPLAY=" + server.name()});
    EXPECT_TRUE(eventually([&] { return !covered(d, 800, 600); }, 5s));
    EXPECT_TRUE(configuration->running());
}

// Configuration mode: the program's dialog as a window of its own on the
// desktop, undecorated, titled and showing its part of the screen.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>
#include <set>
#include <thread>

#include "x_harness.h"

using namespace x11test;

TEST(DesktopWindows, ConfigurationDialogIsAWindowOfItsOwn)
{
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server(1024, 768);
    if (!server.ok()) GTEST_SKIP() << server.failure();
    Display *d = server.display();
    TempDir dir;
    auto frima = startFrima(server, dir, {"/c"});

    std::optional<WindowInfo> dialog;
    eventually(
        [&] {
            for (const WindowInfo &w : mappedTopLevels(d))
                if (!w.attributes.override_redirect) dialog = w;
            return dialog.has_value() || !frima->running();
        },
        5s);
    ASSERT_TRUE(dialog) << "no window within 5 s: the configuration dialog did not open (exit "
                        << (frima->running() ? std::string("none, still running") : std::to_string(*frima->waitFor(0ms)))
                        << ")";

    const XWindowAttributes &a = dialog->attributes;
    EXPECT_GT(a.width, 100);
    EXPECT_GT(a.height, 50);
    EXPECT_LT(a.width, 1024);
    EXPECT_LT(a.height, 768);
    // Named after the dialog's caption.
    char *name = nullptr;
    ASSERT_TRUE(XFetchName(d, dialog->id, &name));
    EXPECT_GT(std::strlen(name), 0u);
    XFree(name);
    // Undecorated: the Motif hints ask for no decorations.
    Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False), type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    ASSERT_EQ(XGetWindowProperty(d, dialog->id, motif, 0, 5, False, motif, &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 5u);
    const long *hints = reinterpret_cast<const long *>(data);
    EXPECT_TRUE(hints[0] & 2);
    EXPECT_EQ(hints[2], 0);
    XFree(data);
    // It shows the dialog the program painted, not an empty window.
    std::this_thread::sleep_for(500ms);
    std::vector<uint32_t> pixels = pixelsOf(d, dialog->id, 0, 0, a.width, a.height);
    std::set<uint32_t> colours(pixels.begin(), pixels.end());
    EXPECT_GE(colours.size(), 3u);

    // The caption shows whether the program is active: another program taking
    // the focus deactivates it, a click on the dialog activates it again.
    auto captionColours = [&] {
        std::vector<uint32_t> band = pixelsOf(d, dialog->id, 0, 0, a.width, 24);
        return std::set<uint32_t>(band.begin(), band.end());
    };
    const std::set<uint32_t> active = captionColours();
    {
        TestWindow other(d, 700, 500, 200, 100, 0x00FF00, FocusChangeMask);
        other.focus();
        EXPECT_TRUE(eventually([&] { return captionColours() != active; }, 2s)) << "still drawn active";
        if (!findProgram("xdotool").empty()) {
            runCommand({findProgram("xdotool").string(), "mousemove", std::to_string(a.x + a.width / 2),
                        std::to_string(a.y + 8), "click", "1"},
                       {"DISPLAY=" + server.name()});
            EXPECT_TRUE(eventually([&] { return captionColours() == active; }, 2s)) << "not active again";
        }
    }

    if (!findProgram("xdotool").empty()) {
        // Esc cancels the dialog: the program ends with 1.
        runCommand({findProgram("xdotool").string(), "key", "Escape"}, {"DISPLAY=" + server.name()});
        EXPECT_EQ(frima->waitFor(5s), 1) << frima->stderrText();
    }
}

// Saver mode across displays, X screens and monitors: the one-copy rule per
// display, every screen and monitor covered with a field of its own, and
// input on any of them ending the saver.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>
#include <tuple>

#include <X11/extensions/Xrandr.h>

#include "backend/x11/monitor_fields.h"
#include "backend/x11/monitors.h"
#include "core/geometry.h"
#include "x_harness.h"

using namespace x11test;

namespace {

// The tests that start a server call this before anything else and skip when Xvfb is absent; the
// MonitorList tests work on plain values and have no need of it.
bool skipWithoutXvfb()
{
    return !XvfbServer::available();
}

// The override-redirect windows over a whole area of the given size, on screen.
std::vector<WindowInfo> coveringWindows(Display *d, int screen, int width, int height)
{
    // A window is picked by its size alone, its position is left to the caller. That is why the
    // screens, monitors and heads within one test all differ in size: with two equal ones, the
    // search for the second could return the window of the first.
    std::vector<WindowInfo> out;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    // A failed query gives the same empty list as a screen without matching windows, so a caller
    // that polls simply tries again.
    if (!XQueryTree(d, RootWindow(d, screen), &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
        WindowInfo w{children[i], {}};
        // The order of the conditions matters: the attributes hold something to compare only once
        // the call has returned nonzero.
        if (XGetWindowAttributes(d, children[i], &w.attributes) && w.attributes.map_state == IsViewable &&
            w.attributes.override_redirect && w.attributes.width == width && w.attributes.height == height)
            out.push_back(w);
    }
    // Xlib allocates the child list and leaves it to the caller to free; it is null when the root
    // has no children.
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
    // The first copy has to be up before the others start. Otherwise two copies on the same
    // display could race, and the one expected to stay might be the one that gives way.
    ASSERT_TRUE(eventually([&] { return !coveringWindows(first.display(), 0, 800, 600).empty(); }, 5s))
        << saver->stderrText();

    // The directory is the same as for the first copy and only the display differs, so a rule kept
    // per directory instead of per display would show here.
    auto elsewhere = startFrima(second, dir, {"/s"});
    EXPECT_TRUE(eventually([&] { return !coveringWindows(second.display(), 0, 800, 600).empty(); }, 5s))
        << "a copy on another display refused to run: " << elsewhere->stderrText();
    EXPECT_TRUE(elsewhere->running());

    auto again = startFrima(first, dir, {"/s"});
    EXPECT_EQ(again->waitFor(5s), 0) << "a second copy on the same display should end at once";
    EXPECT_TRUE(saver->running());
}

namespace {

// Black and white only, with some snow, in part of a window.
bool snowIn(Display *d, Window w, const platform::Rect &part, std::string &why)
{
    return showsSnow(d, w, part.left, part.top, part.width(), part.height(), why);
}

// Colour, which only the plow brings, in the bottom rows of part.
bool plowIn(Display *d, Window w, const platform::Rect &part)
{
    // With an area of 960 rows this reads rows 880 to 959, and one pixel that is neither black nor
    // white settles it. The area must be at least 80 rows high, or the read would begin above its
    // top.
    const int rows = 80;
    for (uint32_t p : pixelsOf(d, w, part.left, part.bottom - rows, part.width(), rows))
        if (p != 0 && p != 0xFFFFFF) return true;
    return false;
}

// The screen number is appended to the server's name, so ":5" and screen 1 give "DISPLAY=:5.1",
// which makes screen 1 the default for the command that receives it.
std::string onScreen(const XvfbServer &server, int screen)
{
    return "DISPLAY=" + server.name() + "." + std::to_string(screen);
}

} // namespace

// Each X screen shows a whole saver; a key ends it wherever the pointer is,
// and so does a movement on the other screen.
TEST(SaverScreens, EveryScreenIsCoveredAndInputOnEitherEndsIt)
{
    if (skipWithoutXvfb() || findProgram("xdotool").empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const std::pair<int, int> sizes[] = {{800, 600}, {640, 480}};
    struct Case {
        int pointerScreen;
        std::vector<std::vector<std::string>> input; // xdotool commands on that screen
    } cases[] = {
        {0, {{"key", "a"}}},
        {1, {{"key", "a"}}},
        {1, {{"mousemove", "200", "200"}, {"mousemove", "300", "300"}}},
    };
    for (const Case &c : cases) {
        const int pointerScreen = c.pointerScreen;
        SCOPED_TRACE("pointer on screen " + std::to_string(pointerScreen) + ", " + c.input.front().front());
        // Each case gets a server of its own, so neither the pointer position nor a window left by
        // the previous case can affect it.
        XvfbServer server({sizes[0], sizes[1]});
        ASSERT_TRUE(server.ok()) << server.failure();
        Display *d = server.display();
        const std::string xdotool = findProgram("xdotool").string();
        // The pointer is placed before the saver starts, so that this movement cannot count as
        // input to it. The command connects to screen 0 in every case, and the --screen option
        // picks the screen where the pointer lands.
        ASSERT_EQ(runCommand({xdotool, "mousemove", "--screen", std::to_string(pointerScreen), "100", "100"},
                             {onScreen(server, 0)}),
                  0);
        TempDir dir;
        auto frima = startFrima(server, dir, {"/s"});
        std::vector<Window> covers;
        for (int s = 0; s < 2; ++s) {
            std::vector<WindowInfo> found;
            // The lambda stores the list it tests, so the list that ended the wait is the one used
            // afterwards and front() has an element to return.
            ASSERT_TRUE(eventually([&] { return !(found = coveringWindows(d, s, sizes[s].first, sizes[s].second)).empty(); },
                                   5s))
                << "screen " << s << " is not covered: " << frima->stderrText();
            covers.push_back(found.front().id);
        }
        // The snow is read once and not polled for, so it needs this time to build up first.
        std::this_thread::sleep_for(1500ms);
        for (int s = 0; s < 2; ++s) {
            std::string why;
            EXPECT_TRUE(snowIn(d, covers[s], platform::Rect::ofSize(0, 0, sizes[s].first, sizes[s].second), why))
                << "screen " << s << ": " << why;
        }
        // Without this check, a saver that had already ended by itself with status 0 would pass as
        // one ended by the input.
        ASSERT_TRUE(frima->running()) << frima->stderrText();
        // The command is taken by value because the program's path is put in front of it. In the
        // last case the pointer goes from 100,100 to 200,200 and then to 300,300, all on screen 1.
        for (std::vector<std::string> command : c.input) {
            command.insert(command.begin(), xdotool);
            ASSERT_EQ(runCommand(command, {onScreen(server, pointerScreen)}), 0);
        }
        EXPECT_EQ(frima->waitFor(5s), 0);
        for (int s = 0; s < 2; ++s)
            EXPECT_TRUE(coveringWindows(d, s, sizes[s].first, sizes[s].second).empty()) << "screen " << s;
    }
}

namespace {

} // namespace

// Two monitors side by side on one X screen, the primary one on the right:
// each shows its own field at its own scale, with the plow along its own
// bottom edge, and a movement on either ends the saver.
TEST(SaverMonitors, EachMonitorShowsItsOwnFieldUpToThePlow)
{
    using platform::x11::Monitor;
    if (skipWithoutXvfb() || findProgram("xdotool").empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    XvfbServer server(2080, 960);
    ASSERT_TRUE(server.ok()) << server.failure();
    Display *d = server.display();
    // The two fill the output: a monitor that left part of it uncovered
    // would give way to the output's own.
    const std::vector<Monitor> monitors = {{0, platform::Rect::ofSize(1280, 0, 800, 960), true},
                                           {0, platform::Rect::ofSize(0, 0, 1280, 960), false}};
    // Defining the monitors is not enough: the listing the program's own code makes must also show
    // two, or the expectations below would not apply to this server.
    if (!defineMonitors(d, {{1280, 0, 800, 960, true}, {0, 0, 1280, 960}}) ||
        platform::x11::listMonitors(d).size() != monitors.size())
        GTEST_SKIP() << "the server takes no RandR monitors";
    TempDir dir;
    auto frima = startFrima(server, dir, {"/s"});

    std::vector<Window> covers;
    for (const Monitor &m : monitors) {
        std::vector<WindowInfo> found;
        ASSERT_TRUE(eventually(
            [&] { return !(found = coveringWindows(d, 0, m.area.width(), m.area.height())).empty(); }, 5s))
            << m.area.width() << "x" << m.area.height() << ": " << frima->stderrText();
        // The size found the window, and the position now shows that it lies over the right
        // monitor: the 800x960 one must start at x 1280, where the 1280 wide one ends.
        EXPECT_EQ(found.front().attributes.x, m.area.left);
        EXPECT_EQ(found.front().attributes.y, m.area.top);
        covers.push_back(found.front().id);
    }
    std::this_thread::sleep_for(1500ms);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        std::string why;
        // Pixels are read in the window's own coordinates, so the area starts at 0,0 even for the
        // monitor at x 1280.
        const platform::Rect whole = platform::Rect::ofSize(0, 0, monitors[i].area.width(), monitors[i].area.height());
        EXPECT_TRUE(snowIn(d, covers[i], whole, why)) << "monitor " << i << ": " << why;
    }
    // The plow comes after 500 ticks of about 55 ms.
    bool plowed[2] = {false, false};
    // The result of the wait is dropped on purpose: the two flags carry the outcome, so a failure
    // names the monitor. 500 ticks of 55 ms make 27.5 seconds, well inside the limit of 60.
    eventually(
        [&] {
            // A flag stays set once its plow has been seen, so the two need not be visible in the
            // same poll, and a monitor already done is not read again.
            for (std::size_t i = 0; i < monitors.size(); ++i)
                plowed[i] = plowed[i] || plowIn(d, covers[i], platform::Rect::ofSize(0, 0, monitors[i].area.width(),
                                                                                     monitors[i].area.height()));
            return plowed[0] && plowed[1];
        },
        60s);
    EXPECT_TRUE(plowed[0]) << "no plow along the primary monitor's bottom edge";
    EXPECT_TRUE(plowed[1]) << "no plow along the other monitor's bottom edge";

    ASSERT_TRUE(frima->running()) << frima->stderrText();
    const std::string xdotool = findProgram("xdotool").string();
    // Both movements on the other monitor: the first one only sets where the pointer starts.
    for (const char *x : {"300", "400"})
        ASSERT_EQ(runCommand({xdotool, "mousemove", x, "700"}, {"DISPLAY=" + server.name()}), 0);
    EXPECT_EQ(frima->waitFor(5s), 0);
    for (const Monitor &m : monitors) EXPECT_TRUE(coveringWindows(d, 0, m.area.width(), m.area.height()).empty());
}

// Xinerama heads where RandR knows only one monitor (a nested Xephyr).
TEST(SaverMonitors, XineramaHeadsEachShowAField)
{
    if (skipWithoutXvfb() || findProgram("Xephyr").empty()) GTEST_SKIP() << "Xvfb or Xephyr is not installed";
    XvfbServer host(1600, 700);
    ASSERT_TRUE(host.ok()) << host.failure();
    // The nested server draws inside the host, which is declared first and so is destroyed last.
    // The heads need 800 + 640 = 1440 by 600 pixels, which fit into the host's 1600x700.
    XvfbServer server(host, {{800, 600}, {640, 480}});
    ASSERT_TRUE(server.ok()) << server.failure();
    Display *d = server.display();
    TempDir dir;
    auto frima = startFrima(server, dir, {"/s"});
    const platform::Rect heads[] = {platform::Rect::ofSize(0, 0, 800, 600), platform::Rect::ofSize(800, 0, 640, 480)};
    for (const platform::Rect &h : heads) {
        std::vector<WindowInfo> found;
        ASSERT_TRUE(eventually([&] { return !(found = coveringWindows(d, 0, h.width(), h.height())).empty(); }, 5s))
            << h.width() << "x" << h.height() << ": " << frima->stderrText();
        EXPECT_EQ(found.front().attributes.x, h.left);
        std::this_thread::sleep_for(1500ms);
        std::string why;
        EXPECT_TRUE(snowIn(d, found.front().id, platform::Rect::ofSize(0, 0, h.width(), h.height()), why)) << why;
    }
    frima->signal(SIGTERM);
    EXPECT_EQ(frima->waitFor(5s), 0);
}

TEST(MonitorList, FromWhatRandrAndXineramaReport)
{
    using platform::Rect;
    using platform::x11::Monitor;
    using platform::x11::ScreenReport;
    // The two halves fill the screen exactly, which the cases about the output's own monitor rely
    // on: left and right together equal it, right alone does not.
    const Rect screen = Rect::ofSize(0, 0, 1600, 600);
    const Rect left = Rect::ofSize(0, 0, 800, 600), right = Rect::ofSize(800, 0, 800, 600);
    struct Case {
        const char *name;
        // The report holds the screen's area, then RandR's monitors, then the Xinerama heads.
        ScreenReport report;
        // The first expected monitor is marked primary even where the report names none. In the
        // last case 800,0 with 1000x700 is clipped to 800x600 and so equals right, and the one at
        // x 2000 has nothing left, which leaves a single entry.
        std::vector<Monitor> expected;
    } cases[] = {
        {"neither extension: the whole screen", {screen, {}, {}}, {{1, screen, true}}},
        {"RandR's primary comes first",
         {screen, {{1, left, false}, {1, right, true}}, {}},
         {{1, right, true}, {1, left, false}}},
        {"without a primary, top left first",
         {screen, {{1, right, false}, {1, left, false}}, {}},
         {{1, left, true}, {1, right, false}}},
        {"the output's own monitor beside the user's ones is their union",
         {screen, {{1, left, true}, {1, right, false}, {1, screen, false}}, {}},
         {{1, left, true}, {1, right, false}}},
        {"a monitor of the user's that leaves part of the output's own uncovered: the output's",
         {screen, {{1, right, false}, {1, screen, false}}, {}},
         {{1, screen, true}}},
        {"Xinerama where RandR knows fewer",
         {screen, {{1, left, false}}, {left, right}},
         {{1, left, true}, {1, right, false}}},
        {"RandR's Xinerama emulation lists the output's monitor too",
         {screen, {{1, left, false}, {1, right, true}, {1, screen, false}}, {left, right, screen}},
         {{1, right, true}, {1, left, false}}},
        {"RandR where both know as many",
         {screen, {{1, left, false}, {1, right, true}}, {left, right}},
         {{1, right, true}, {1, left, false}}},
        {"clipped to the screen, duplicates and empty ones dropped",
         {screen, {{1, Rect::ofSize(800, 0, 1000, 700), false}, {1, right, false}, {1, Rect::ofSize(2000, 0, 10, 10), false}}, {}},
         {{1, right, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::x11::monitorsOf(1, c.report), c.expected);
    }
}

TEST(MonitorList, PointerOnAnotherMonitorScaledOntoTheScreen)
{
    using platform::Point;
    using platform::Rect;
    using platform::x11::Monitor;
    const std::vector<Monitor> monitors = {{0, Rect::ofSize(1280, 0, 800, 600), true},
                                           {0, Rect::ofSize(0, 0, 1280, 960), false},
                                           {1, Rect::ofSize(0, 0, 640, 480), false}};
    struct Case {
        int screen;
        Point onRoot;
        // Empty means there is nothing to convert. Otherwise the point is scaled by the ratio of
        // the sizes and rounded down: 639 * 800 / 640 is 798.75 and gives 798, 479 * 600 / 480 is
        // 598.75 and gives 598.
        std::optional<Point> expected;
    } cases[] = {
        {0, {1300, 10}, std::nullopt},     // the primary monitor: its own coordinates
        {0, {1500, 700}, std::nullopt},    // below the primary one, on no monitor
        {0, {0, 0}, Point{0, 0}},
        {0, {640, 480}, Point{400, 300}},  // the middle of a 1280x960 monitor on an 800x600 screen
        {1, {639, 479}, Point{798, 598}},
        {2, {10, 10}, std::nullopt},       // a screen without monitors
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.screen) + ": " + std::to_string(c.onRoot.x) + "," + std::to_string(c.onRoot.y));
        EXPECT_EQ(platform::x11::pointOnAnotherMonitor(monitors, c.screen, c.onRoot, 800, 600), c.expected);
    }
}

TEST(MonitorList, DisplayNameOfAScreen)
{
    using platform::x11::screenDisplayName;
    EXPECT_EQ(screenDisplayName(":3", 1), ":3.1");
    EXPECT_EQ(screenDisplayName(":3.0", 1), ":3.1");
    // Only a dot after the colon starts a screen number; the one in the host name has to survive.
    EXPECT_EQ(screenDisplayName("host.example:10.2", 0), "host.example:10.0");
}

// The password prompt belongs to the program's own screen: the primary one.
TEST(SaverScreens, ThePromptAppearsOnThePrimaryScreenOnly)
{
    if (skipWithoutXvfb() || findProgram("xdotool").empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    XvfbServer server({{800, 600}, {640, 480}});
    ASSERT_TRUE(server.ok()) << server.failure();
    Display *d = server.display();
    TempDir dir;
    // The protection changes what a key does: here it brings up the prompt, while without this
    // file it ends the saver.
    writeControlIni(dir, "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\n[ScreenSaver]\r\nPassword=Q\r\n");
    auto frima = startFrima(server, dir, {"/s"});
    std::vector<Window> covers;
    for (auto [s, w, h] : {std::tuple{0, 800, 600}, std::tuple{1, 640, 480}}) {
        std::vector<WindowInfo> found;
        ASSERT_TRUE(eventually([&] { return !(found = coveringWindows(d, s, w, h)).empty(); }, 5s));
        covers.push_back(found.front().id);
    }
    std::this_thread::sleep_for(500ms);
    // The key is sent through screen 1, so a prompt that followed the input would appear on the
    // wrong screen.
    ASSERT_EQ(runCommand({findProgram("xdotool").string(), "key", "a"}, {onScreen(server, 1)}), 0);
    auto colouredPixels = [&](int screen, int w, int h) {
        int n = 0;
        for (uint32_t p : pixelsOf(d, covers[std::size_t(screen)], 0, 0, w, h)) n += p != 0 && p != 0xFFFFFF;
        return n;
    };
    EXPECT_TRUE(eventually([&] { return colouredPixels(0, 800, 600) > 1000; }, 5s)) << "no prompt on the primary screen";
    // This comes after the wait for the prompt, so a zero does not just mean that it was too early
    // to look. It also has to come before the plow, which would bring colour to this screen too.
    EXPECT_EQ(colouredPixels(1, 640, 480), 0) << "something besides snow on the other screen";
    EXPECT_TRUE(frima->running());
    frima->signal(SIGTERM);
    EXPECT_EQ(frima->waitFor(5s), 0);
}

// Saver mode on the monitors and X screens besides the primary one: each
// field's window holds against another client as the primary one does, a
// copy that dies is replaced, equal monitors show different snow, and the
// fields follow screens and monitors that change while the saver shows.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <thread>

#include <X11/extensions/Xrandr.h>

#include "x_harness.h"

using namespace x11test;

namespace {

struct Area {
    int screen, x, y, width, height;
};

// The topmost viewable window of the screen over any of the area: the
// saver's field exactly on it, or nothing.
std::optional<Window> fieldOn(Display *d, const Area &a)
{
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, RootWindow(d, a.screen), &root, &parent, &children, &n)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = n; i-- > 0;) {
        XWindowAttributes w{};
        if (!XGetWindowAttributes(d, children[i], &w) || w.map_state != IsViewable) continue;
        if (w.x >= a.x + a.width || w.y >= a.y + a.height || w.x + w.width <= a.x || w.y + w.height <= a.y) continue;
        if (w.override_redirect && w.x == a.x && w.y == a.y && w.width == a.width && w.height == a.height &&
            w.border_width == 0)
            found = children[i];
        break;
    }
    if (children) XFree(children);
    return found;
}

// The processes whose parent is pid.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> out;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid)
            out.push_back(pid_t(std::stoi(name)));
    }
    return out;
}

bool zombie(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    auto close = text.rfind(')');
    return close != std::string::npos && text.compare(close + 1, 3, " Z ") == 0;
}

// Two layouts with a field besides the primary one: a RandR monitor of the
// first screen, and a second X screen.
struct Layout {
    const char *name;
    std::vector<std::pair<int, int>> screens;
    std::vector<MonitorArea> monitors; // defined on the first screen; none: the screens alone
    Area field;
};

class GuardedField : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override
    {
        if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        const Layout &l = GetParam();
        server_ = std::make_unique<XvfbServer>(l.screens);
        if (!server_->ok()) GTEST_SKIP() << server_->failure();
        if (!l.monitors.empty() && !defineMonitors(server_->display(), l.monitors))
            GTEST_SKIP() << "the server takes no RandR monitors";
        frima_ = startFrima(*server_, dir_, {"/s"});
    }
    Display *probe() { return server_->display(); }
    Window field()
    {
        std::optional<Window> w;
        eventually([&] { return (w = fieldOn(probe(), GetParam().field)).has_value(); }, 5s);
        return w.value_or(0);
    }

    std::unique_ptr<XvfbServer> server_;
    TempDir dir_;
    std::unique_ptr<Child> frima_;
};

} // namespace

TEST_P(GuardedField, UndoesWhatAnotherClientDoesToIt)
{
    const Area &a = GetParam().field;
    ASSERT_NE(field(), 0u) << frima_->stderrText();
    ASSERT_TRUE(eventually([&] { return grabsHeldByAnother(probe()); }, 2s));
    Display *d = probe();
    Window pocket = XCreateSimpleWindow(d, RootWindow(d, a.screen), 0, 0, 50, 50, 0, 0, 0);
    // A notification popup over the field: an override-redirect window mapped on top.
    Window popup = 0;
    std::vector<Attack> attacks = hostileAttacks();
    attacks.push_back({"covered by a popup", [&](Display *d, Window, Window) {
                           XSetWindowAttributes s{};
                           s.override_redirect = True;
                           s.background_pixel = 0xFF0000;
                           popup = XCreateWindow(d, RootWindow(d, a.screen), a.x + 50, a.y + 50, 300, 100, 0,
                                                 CopyFromParent, InputOutput, CopyFromParent,
                                                 CWOverrideRedirect | CWBackPixel, &s);
                           XMapRaised(d, popup);
                       }});
    for (const Attack &attack : attacks) {
        SCOPED_TRACE(attack.name);
        const Window w = field();
        ASSERT_NE(w, 0u);
        attack.run(d, w, pocket);
        XSync(d, False);
        const auto attacked = std::chrono::steady_clock::now();
        EXPECT_TRUE(eventually([&] { return fieldOn(d, a) && grabsHeldByAnother(d); }, 200ms))
            << "not covered again with both grabs held within 200 ms";
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - attacked);
        std::printf("%s: back in %lld ms\n", attack.name, static_cast<long long>(ms.count()));
        ASSERT_TRUE(frima_->running()) << frima_->stderrText();
    }
    // Its copy draws snow again, a destroyed window's in the window made anew.
    std::string why;
    EXPECT_TRUE(eventually([&] { return showsSnow(d, field(), 0, 0, a.width, a.height, why); }, 3s)) << why;
    XDestroyWindow(d, popup);
    XDestroyWindow(d, pocket);
    frima_->signal(SIGTERM);
    EXPECT_EQ(frima_->waitFor(5s), 0);
}

TEST_P(GuardedField, ACopyKilledIsBackWithinASecond)
{
    const Area &a = GetParam().field;
    const Window w = field();
    ASSERT_NE(w, 0u) << frima_->stderrText();
    std::vector<pid_t> copies;
    ASSERT_TRUE(eventually([&] { return !(copies = childrenOf(frima_->pid())).empty(); }, 2s));
    ASSERT_EQ(copies.size(), 1u);
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(kill(copies.front(), SIGKILL), 0);
    const auto killed = std::chrono::steady_clock::now();
    std::vector<pid_t> now;
    EXPECT_TRUE(eventually(
        [&] {
            now = childrenOf(frima_->pid());
            return now.size() == 1 && now.front() != copies.front();
        },
        1s))
        << "no new copy within 1 s";
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    std::printf("a new copy in %lld ms\n", static_cast<long long>(ms.count()));
    EXPECT_FALSE(zombie(copies.front())) << "the killed copy was not reaped";
    // The new copy draws into the same window.
    std::string why;
    EXPECT_TRUE(eventually([&] { return showsSnow(probe(), w, 0, 0, a.width, a.height, why); }, 3s)) << why;
    EXPECT_EQ(fieldOn(probe(), a), std::optional<Window>(w));
    frima_->signal(SIGTERM);
    EXPECT_EQ(frima_->waitFor(5s), 0);
    EXPECT_TRUE(childrenOf(frima_->pid()).empty());
}

INSTANTIATE_TEST_SUITE_P(Fields, GuardedField,
                         ::testing::Values(Layout{"RandrMonitor", {{1600, 600}}, {{0, 0, 800, 600, true}, {800, 0, 800, 600}},
                                                  {0, 800, 0, 800, 600}},
                                           Layout{"SecondScreen", {{800, 600}, {640, 480}}, {}, {1, 0, 0, 640, 480}}),
                         [](const auto &info) { return std::string(info.param.name); });

// Copies started at the same moment must not seed their fields alike.
TEST(MonitorFields, ThreeEqualMonitorsShowThreeFields)
{
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server(2400, 600);
    ASSERT_TRUE(server.ok()) << server.failure();
    Display *d = server.display();
    if (!defineMonitors(d, {{0, 0, 800, 600, true}, {800, 0, 800, 600}, {1600, 0, 800, 600}}))
        GTEST_SKIP() << "the server takes no RandR monitors";
    TempDir dir;
    auto frima = startFrima(server, dir, {"--max-snow", "30", "/s"});
    for (int x : {0, 800, 1600})
        ASSERT_TRUE(eventually([&] { return fieldOn(d, {0, x, 0, 800, 600}).has_value(); }, 5s)) << x;
    std::this_thread::sleep_for(2s);
    std::vector<std::vector<uint32_t>> fields;
    for (int x : {0, 800, 1600}) fields.push_back(pixelsOf(d, DefaultRootWindow(d), x, 0, 800, 600));
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (std::size_t j = i + 1; j < fields.size(); ++j)
            EXPECT_NE(fields[i], fields[j]) << "monitors " << i << " and " << j << " show the same snow";
    frima->signal(SIGTERM);
    EXPECT_EQ(frima->waitFor(5s), 0);
}

namespace {

// Red pixels of the test's desktop window showing anywhere in the area of the root window.
int desktopPixels(Display *d, int x, int y, int width, int height)
{
    int n = 0;
    for (uint32_t p : pixelsOf(d, DefaultRootWindow(d), x, y, width, height)) n += p == 0xFF0000;
    return n;
}

struct Resize {
    const char *name;
    int fromWidth, fromHeight, toWidth, toHeight;
};

class ScreenResize : public ::testing::TestWithParam<Resize> {};

} // namespace

// xrandr -s on a server whose screen changes size (Xephyr -resizeable): the
// saver window covers the new size at once and its field starts afresh there.
TEST_P(ScreenResize, TheFieldFollowsTheScreen)
{
    const Resize &r = GetParam();
    if (!XvfbServer::available() || findProgram("Xephyr").empty() || findProgram("xrandr").empty())
        GTEST_SKIP() << "Xvfb, Xephyr or xrandr is not installed";
    XvfbServer host(1700, 1300);
    ASSERT_TRUE(host.ok()) << host.failure();
    XvfbServer server(host, 1024, 768);
    ASSERT_TRUE(server.ok()) << server.failure();
    Display *d = server.display();
    const std::string xrandr = findProgram("xrandr").string(), on = "DISPLAY=" + server.name();
    auto size = [&](int w, int h) { return runCommand({xrandr, "-s", std::to_string(w) + "x" + std::to_string(h)}, {on}); };
    ASSERT_EQ(size(r.fromWidth, r.fromHeight), 0);
    // The desktop: red wherever the saver does not cover it.
    TestWindow desktop(d, 0, 0, 1600, 1200, 0xFF0000, 0);
    TempDir dir;
    auto frima = startFrima(server, dir, {"--max-snow", "30", "/s"});
    ASSERT_TRUE(eventually([&] { return fieldOn(d, {0, 0, 0, r.fromWidth, r.fromHeight}).has_value(); }, 5s))
        << frima->stderrText();
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(size(r.toWidth, r.toHeight), 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(desktopPixels(d, 0, 0, r.toWidth, r.toHeight), 0) << "the desktop shows 500 ms after the change";
    EXPECT_TRUE(fieldOn(d, {0, 0, 0, r.toWidth, r.toHeight}).has_value());
    std::string why;
    EXPECT_TRUE(
        eventually([&] { return pileAtBottom(d, DefaultRootWindow(d), 0, 0, r.toWidth, r.toHeight, why); }, 25s))
        << "no snow at rest along the new bottom edge: " << why;
    EXPECT_EQ(desktopPixels(d, 0, 0, r.toWidth, r.toHeight), 0);
    ASSERT_TRUE(frima->running()) << frima->stderrText();
    frima->signal(SIGTERM);
    EXPECT_EQ(frima->waitFor(5s), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenResize,
                         ::testing::Values(Resize{"Shrinks", 1024, 768, 800, 600}, Resize{"Grows", 800, 600, 1024, 768},
                                           // From scale 2 (an 800x600 screen) to scale 1.
                                           Resize{"Rescales", 1600, 1200, 1024, 768}),
                         [](const auto &info) { return std::string(info.param.name); });

// A RandR monitor defined while the saver shows gets a field of its own,
// which goes again with the monitor.  Before it and after it, the one
// monitor defined leaves half of the output uncovered: the output's own
// monitor has the field then, so the desktop never shows.
TEST(MonitorFields, AMonitorAddedWhileProtectedGetsAFieldTillItGoes)
{
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server(1600, 600);
    ASSERT_TRUE(server.ok()) << server.failure();
    Display *d = server.display();
    if (!defineMonitors(d, {{0, 0, 800, 600, true}})) GTEST_SKIP() << "the server takes no RandR monitors";
    TestWindow desktop(d, 0, 0, 1600, 600, 0xFF0000, 0);
    TempDir dir;
    writeControlIni(dir, "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\n[ScreenSaver]\r\nPassword=Q\r\n");
    auto frima = startFrima(server, dir, {"--max-snow", "30", "/s"});
    ASSERT_TRUE(eventually([&] { return fieldOn(d, {0, 0, 0, 1600, 600}).has_value(); }, 5s)) << frima->stderrText();
    EXPECT_EQ(desktopPixels(d, 0, 0, 1600, 600), 0) << "the desktop shows beside the one monitor defined";
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(defineMonitors(d, {{0, 0, 800, 600, true}, {800, 0, 800, 600}}));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(desktopPixels(d, 0, 0, 1600, 600), 0) << "the desktop shows on the new monitor after 500 ms";
    EXPECT_TRUE(fieldOn(d, {0, 800, 0, 800, 600}).has_value());
    std::string why;
    EXPECT_TRUE(eventually([&] { return pileAtBottom(d, DefaultRootWindow(d), 800, 0, 800, 600, why); }, 25s))
        << "no snow at rest along the new monitor's bottom edge: " << why;
    ASSERT_TRUE(frima->running()) << frima->stderrText();
    // Taken away again: its field and copy go with it.
    ASSERT_EQ(childrenOf(frima->pid()).size(), 1u);
    XRRDeleteMonitor(d, DefaultRootWindow(d), XInternAtom(d, "TEST-1", False));
    XSync(d, False);
    EXPECT_TRUE(eventually([&] { return !fieldOn(d, {0, 800, 0, 800, 600}) && childrenOf(frima->pid()).empty(); },
                           2s))
        << "the field of a monitor taken away stays";
    EXPECT_TRUE(eventually([&] { return desktopPixels(d, 0, 0, 1600, 600) == 0; }, 2s))
        << "the desktop shows where the monitor taken away was";
    ASSERT_TRUE(frima->running()) << frima->stderrText();
    frima->signal(SIGTERM);
    EXPECT_EQ(frima->waitFor(5s), 0);
}

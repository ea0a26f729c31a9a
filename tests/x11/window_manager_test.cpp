// The configuration dialog under real window managers (openbox, icewm): closed
// from the window manager, focus taken away and given back with Alt+Tab,
// stacked with an unrelated window, and typed into with a dead key.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "x_harness.h"

using namespace x11test;

namespace {

// The tests that cancel compare the whole file with this text afterwards, so a changed value,
// order or line end would show.
const std::string protectedIni = "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\nMax_Snow=12\r\n";

std::string titleOf(Display *d, Window w)
{
    char *name = nullptr;
    // A window without a name gives an empty title, which matches none of the titles searched for.
    if (!XFetchName(d, w, &name) || !name) return {};
    std::string title = name;
    XFree(name);
    return title;
}

bool isFrima(Display *d, Window w)
{
    // Zeroed so that a missing name is a null pointer, which is tested before the comparison. Xlib
    // allocates both strings, and the caller frees them.
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint)) return false;
    const bool frima = hint.res_name && std::strcmp(hint.res_name, "frima") == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return frima;
}

// The mapped window of frima's titled title, wherever the window manager put it.
Window findDialog(Display *d, Window under, const std::string &title)
{
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    // Goes depth first, because a window manager may put the dialog several levels down inside its
    // frame. The loop stops at the first match.
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a{};
        // Skips the whole subtree: nothing under a window that is not viewable can be viewable
        // itself. A dialog that has been unmapped is therefore not found.
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        if (isFrima(d, children[i]) && titleOf(d, children[i]) == title)
            found = children[i];
        else
            found = findDialog(d, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

// The child of the root window that holds w (the window manager's frame).
Window topOf(Display *d, Window w)
{
    // Climbs until the parent is the root. A window without a frame is its own top, which is how
    // SetUp tells whether a probe is managed. A failed query gives 0.
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
        if (children) XFree(children);
        if (parent == root) return w;
        w = parent;
    }
}

// Position in the root window's stacking order, bottom 0.
int stackPosition(Display *d, Window top)
{
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    // XQueryTree lists children from bottom to top, so the index is the stacking position. The
    // window must be a direct child of the root, hence a result of topOf; any other gives -1.
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
    int at = -1;
    for (unsigned i = 0; i < n; ++i)
        if (children[i] == top) at = int(i);
    if (children) XFree(children);
    return at;
}

// The window managers, each run as it comes, with Alt+Tab and Alt+F4.
struct Manager {
    const char *program;
    std::vector<std::string> options;
};

// GoogleTest finds this by argument lookup and prints the program's name for a parameter instead
// of its raw bytes.
void PrintTo(const Manager &m, std::ostream *os)
{
    *os << m.program;
}

// Each test gets a fresh server with one window manager on it. SetUp returns only once a window
// has been framed, so the tests can rely on frames and focus handling from their first line.
class WindowManagerTest : public ::testing::TestWithParam<Manager> {
protected:
    void SetUp() override
    {
        const Manager &m = GetParam();
        if (!XvfbServer::available() || findProgram(m.program).empty() || findProgram("xdotool").empty())
            GTEST_SKIP() << "Xvfb, " << m.program << " or xdotool is not installed";
        server_ = std::make_unique<XvfbServer>(1024, 768);
        if (!server_->ok()) GTEST_SKIP() << server_->failure();
        // Its own home: the stock configuration.
        std::filesystem::create_directories(wmDir_ / "home");
        std::vector<std::string> argv{findProgram(m.program).string()};
        argv.insert(argv.end(), m.options.begin(), m.options.end());
        wm_ = std::make_unique<Child>(
            argv,
            std::vector<std::string>{"DISPLAY=" + server_->name(), "HOME=" + (wmDir_ / "home").string(),
                                     "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"},
            wmDir_.path());
        // A window manager that follows the EWMH convention sets this property on the root window,
        // holding one window id. One item read therefore means it has announced itself.
        Atom check = XInternAtom(display(), "_NET_SUPPORTING_WM_CHECK", False);
        ASSERT_TRUE(eventually(
            [&] {
                Atom type;
                int format;
                unsigned long count = 0, after;
                unsigned char *data = nullptr;
                XGetWindowProperty(display(), DefaultRootWindow(display()), check, 0, 1, False, XA_WINDOW, &type,
                                   &format, &count, &after, &data);
                if (data) XFree(data);
                return count == 1;
            },
            10s))
            << m.program << " did not start";
        // It says so before it manages windows, and a window mapped in between
        // stays unmanaged: probe until one gets a frame.
        ASSERT_TRUE(eventually(
            [&] {
                Display *d = display();
                Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
                XMapWindow(d, probe);
                XSync(d, False);
                // Framed means that the probe's top window is no longer the probe itself. Each try
                // gets 300 ms and then a new probe, within 10 s overall.
                bool framed = eventually([&] { return topOf(d, probe) != probe; }, 300ms);
                // The probe goes either way, so that it cannot take the focus or a place in the
                // stacking order during the test.
                XDestroyWindow(d, probe);
                XSync(d, False);
                return framed;
            },
            10s))
            << m.program << " manages no windows: " << wm_->stderrText();
    }

    Display *display() { return server_->display(); }

    // Returns void because ASSERT_EQ needs that. A failure leaves only this helper, and the
    // calling test goes on. After the insertion args[1] is the xdotool command, such as "key".
    void xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), findProgram("xdotool").string());
        ASSERT_EQ(runCommand(args, {"DISPLAY=" + server_->name()}), 0) << "xdotool " << args[1];
    }

    bool focusedIn(Window w)
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display(), &focus, &revert);
        // Focus values 0 (None) and 1 (PointerRoot) are no windows. The tops are compared because
        // the focus may be on a child of the dialog or on the frame.
        return focus > PointerRoot && topOf(display(), focus) == topOf(display(), w);
    }

    // Gives 0 when no such dialog shows within 5 s, so callers check for that.
    Window waitForDialog(const std::string &title)
    {
        Window w = 0;
        eventually([&] { return (w = findDialog(display(), DefaultRootWindow(display()), title)) != 0; }, 5s);
        return w;
    }

    // The configuration dialog with protection on, then its Set Password... button.
    Window openChangePassword(std::unique_ptr<Child> &frima, const TempDir &dir)
    {
        writeControlIni(dir, protectedIni);
        // The process is handed out through the parameter, so that it is still there for the
        // caller to wait on even when this returns 0.
        frima = startFrima(*server_, dir, {"/c"});
        const Window configure = waitForDialog("Configure Glimmet");
        // The keys below go to whatever has the focus, so both dialogs must have it before
        // anything is typed.
        if (!configure || !eventually([&] { return focusedIn(configure); }, 5s)) return 0;
        // Two Tabs from the control focused at the start reach the button, and space presses it. A
        // change to the dialog's tab order breaks this.
        xdotool({"key", "Tab", "Tab", "space"});
        const Window change = waitForDialog("Change Password");
        if (!change || !eventually([&] { return focusedIn(change); }, 5s)) return 0;
        return change;
    }

    // Members are destroyed in reverse order: the window manager's handle first, then its
    // directory, and last the server it runs on.
    std::unique_ptr<XvfbServer> server_;
    TempDir wmDir_;
    std::unique_ptr<Child> wm_;
};

} // namespace

TEST_P(WindowManagerTest, WindowManagersCloseCancelsTheDialog)
{
    struct Case {
        const char *name;
        std::vector<std::string> command; // {} : Alt+F4, which the window manager takes for itself
    } cases[] = {{"wmctrl -c", {"wmctrl", "-c", "Configure Glimmet"}}, {"Alt+F4", {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without wmctrl only its own case is left out. Alt+F4 still runs.
        if (!c.command.empty() && findProgram(c.command.front()).empty()) continue;
        TempDir dir;
        writeControlIni(dir, protectedIni);
        auto frima = startFrima(*server_, dir, {"/c"});
        const Window dialog = waitForDialog("Configure Glimmet");
        ASSERT_NE(dialog, 0u) << frima->stderrText();
        // What the window manager needs to know of it.
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char *data = nullptr;
        XGetWindowProperty(display(), dialog, XInternAtom(display(), "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data);
        ASSERT_EQ(count, 1u);
        // Xlib returns 32-bit property items as an array of long, also where long has 64 bits, so
        // the data must be read as long and not as a 32-bit type. The count is asserted first
        // because data may be null without an item.
        EXPECT_EQ(pid_t(*reinterpret_cast<long *>(data)), frima->pid());
        XFree(data);
        XGetWindowProperty(display(), dialog, XInternAtom(display(), "_NET_WM_WINDOW_TYPE", False), 0, 1, False,
                           XA_ATOM, &type, &format, &count, &after, &data);
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(*reinterpret_cast<Atom *>(data), XInternAtom(display(), "_NET_WM_WINDOW_TYPE_DIALOG", False));
        XFree(data);

        std::this_thread::sleep_for(300ms);
        if (c.command.empty()) {
            xdotool({"key", "alt+F4"});
        } else {
            std::vector<std::string> command = c.command;
            command.front() = findProgram(command.front()).string();
            ASSERT_EQ(runCommand(command, {"DISPLAY=" + server_->name()}), 0);
        }
        // Status 1 stands for a cancelled dialog, and the file must then be as it was before.
        EXPECT_EQ(frima->waitFor(5s), 1) << frima->stderrText();
        EXPECT_EQ(frima->stderrText(), "");
        EXPECT_EQ(readControlIni(dir), protectedIni);
    }
}

TEST_P(WindowManagerTest, AfterAltTabEscStillCancels)
{
    TempDir dir;
    writeControlIni(dir, protectedIni);
    // Mapped before the dialog starts, to give Alt+Tab a second window to switch to.
    TestWindow other(display(), 600, 400, 200, 150, 0x00AA00, 0);
    auto frima = startFrima(*server_, dir, {"/c"});
    const Window dialog = waitForDialog("Configure Glimmet");
    ASSERT_NE(dialog, 0u) << frima->stderrText();
    ASSERT_TRUE(eventually([&] { return focusedIn(dialog); }, 5s));
    // Away to the other window and back; Alt goes up while the dialog is away.
    xdotool({"key", "alt+Tab"});
    ASSERT_TRUE(eventually([&] { return focusedIn(other.id()); }, 5s)) << "Alt+Tab did not switch";
    xdotool({"key", "alt+Tab"});
    ASSERT_TRUE(eventually([&] { return focusedIn(dialog); }, 5s)) << "Alt+Tab did not switch back";
    std::this_thread::sleep_for(200ms);
    xdotool({"key", "Escape"});
    EXPECT_EQ(frima->waitFor(5s), 1) << "Esc did not cancel: Alt still held for the dialog?" << frima->stderrText();
    EXPECT_EQ(readControlIni(dir), protectedIni);
}

TEST_P(WindowManagerTest, OwnerStaysAboveAnUnrelatedWindowRaisedBefore)
{
    TempDir dir;
    // Stays up throughout and gives the stacking order something to compare the two dialogs with.
    TestWindow unrelated(display(), 100, 100, 600, 500, 0xAA0000, 0);
    std::unique_ptr<Child> frima;
    writeControlIni(dir, protectedIni);
    frima = startFrima(*server_, dir, {"/c"});
    const Window configure = waitForDialog("Configure Glimmet");
    ASSERT_NE(configure, 0u) << frima->stderrText();
    std::this_thread::sleep_for(300ms);
    // The unrelated window comes to the top, then the dialog gets the focus back and opens its child.
    XRaiseWindow(display(), topOf(display(), unrelated.id()));
    XSync(display(), False);
    std::this_thread::sleep_for(200ms);
    // --sync waits until the window is active, so that the keys below reach the dialog.
    xdotool({"windowactivate", "--sync", std::to_string(configure)});
    std::this_thread::sleep_for(300ms);
    xdotool({"key", "Tab", "Tab", "space"});
    const Window change = waitForDialog("Change Password");
    ASSERT_NE(change, 0u) << frima->stderrText();
    std::this_thread::sleep_for(500ms);
    // Positions are taken of the frames, since those are the root's children. The order expected
    // from bottom to top is unrelated window, owner, Change Password.
    const int changeAt = stackPosition(display(), topOf(display(), change));
    const int ownerAt = stackPosition(display(), topOf(display(), configure));
    const int unrelatedAt = stackPosition(display(), topOf(display(), unrelated.id()));
    EXPECT_GT(changeAt, ownerAt);
    EXPECT_GT(ownerAt, unrelatedAt) << "the owner went below the unrelated window";
    // The first Escape closes Change Password, the second cancels the configuration dialog. The
    // pause lets the focus return to the owner in between.
    xdotool({"key", "Escape"});
    std::this_thread::sleep_for(200ms);
    xdotool({"key", "Escape"});
    EXPECT_EQ(frima->waitFor(5s), 1);
}

// The stored form tells what was typed: a dead key then e gives what typing é does.
TEST_P(WindowManagerTest, DeadKeyTypesTheAccentedLetter)
{
    // Keys of their own for the keysyms, so that xdotool need not change
    // the keyboard mapping under the program's feet.
    Display *d = display();
    int first = 0, last = 0;
    XDisplayKeycodes(d, &first, &last);
    // Both keysyms go on the last keycode but one: the dead key plain, the ready-made letter with
    // Shift.
    KeySym spare[] = {XK_dead_acute, XK_eacute};
    XChangeKeyboardMapping(d, last - 1, 1, spare, 2);
    XSync(d, False);
    auto storedAfterTyping = [&](const std::vector<std::string> &keys) {
        // A new directory for each run, so that a password stored by an earlier one cannot show up
        // in the result.
        TempDir dir;
        std::unique_ptr<Child> frima;
        const Window change = openChangePassword(frima, dir);
        if (!change) return std::string("(no Change Password dialog)");
        // The password is typed the same way in both fields. For the dead key, one round sends
        // dead_acute, e and Tab.
        for (int field = 0; field < 2; ++field) {
            std::vector<std::string> args{"key"};
            args.insert(args.end(), keys.begin(), keys.end());
            args.push_back("Tab");
            xdotool(args);
        }
        xdotool({"key", "Return"});
        // Change Password must be gone before Escape is sent, or the key could cancel it instead
        // of the configuration dialog.
        eventually([&] { return !findDialog(display(), DefaultRootWindow(display()), "Change Password"); }, 5s);
        xdotool({"key", "Escape"});
        frima->waitFor(5s);
        std::string ini = readControlIni(dir);
        auto at = ini.find("Password=");
        // Cuts out the line from "Password=" up to the carriage return, or to the end of the text
        // if there is none.
        return at == std::string::npos ? std::string("(none)") : ini.substr(at, ini.find('\r', at) - at);
    };
    const std::string direct = storedAfterTyping({"eacute"});
    const std::string dead = storedAfterTyping({"dead_acute", "e"});
    const std::string plain = storedAfterTyping({"e"});
    EXPECT_NE(direct, "(none)");
    EXPECT_EQ(dead, direct);
    // Shows that the comparison can fail: if the accent were dropped, both accented runs would
    // store the same as a plain e.
    EXPECT_NE(plain, direct);
}

// The program's name becomes the end of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Desktops, WindowManagerTest,
                         ::testing::Values(Manager{"openbox", {"--sm-disable"}}, Manager{"icewm", {}}),
                         [](const auto &info) { return std::string(info.param.program); });

/*
 * Starts X servers and programs as child processes for the X11 tests and looks at their windows
 * over the tests' own connection. Each fork here ends in execute() in the child, so a program that
 * cannot be started shows up as exit status 127 or, for a server, as a pipe that closes without a
 * number. An XvfbServer comes first: its name() goes into DISPLAY for the children, and its
 * display() serves the window helpers. Launching a server also installs a process-wide X error
 * handler that swallows errors, so the helpers learn of vanished windows from return values and
 * from polling with eventually().
 */
#include "x_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace x11test {

// The first match in PATH order wins. Empty entries, as in "/a::/b", are skipped rather than read
// as the current directory.
std::filesystem::path findProgram(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::filesystem::path candidate = std::filesystem::path(dir) / name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

namespace {

// Runs in the forked child and never returns into the test's code. Entries are applied in order,
// so a later one overrides an earlier one of the same name; startFrima() relies on this. The split
// is at the first '=', so "A=b=c" sets A to "b=c".
[[noreturn]] void execute(const std::vector<std::string> &argv, const std::vector<std::string> &environment)
{
    for (const std::string &entry : environment) {
        auto eq = entry.find('=');
        if (eq == std::string::npos)
            unsetenv(entry.c_str());
        else
            setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    // The pointers refer to the strings in argv, which outlive the call; execv needs the closing
    // null to find the end.
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path, and it returns only on failure.
    execv(args[0], args.data());
    // _exit skips the exit handlers and buffered output copied from the parent, which would
    // otherwise run or be written twice.
    _exit(127);
}

// Exit code 3 stays 3, and death by SIGKILL (9) becomes 137. The waits here do not ask for stopped
// children, so a child that did not exit was killed by a signal.
int statusOf(int raw)
{
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

} // namespace

Child::Child(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
             const std::filesystem::path &outputDir)
    : err_(outputDir / ("stderr-" + std::to_string(std::rand()) + ".txt"))
{
    std::filesystem::path out = outputDir / "stdout.txt";
    pid_ = fork();
    if (pid_ == 0) {
        // Children given the same folder share stdout.txt, and appending keeps them from
        // overwriting each other; stderr goes to a file with a number of its own in the name.
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        int e = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        execute(argv, environment);
    }
}

// SIGKILL cannot be caught, and the wait after it reaps the child so that no zombie is left.
Child::~Child()
{
    if (running()) {
        signal(SIGKILL);
        waitFor(5s);
    }
}

std::optional<int> Child::waitFor(std::chrono::milliseconds timeout)
{
    // A child can be reaped only once, so the status is kept for every later call.
    if (status_) return status_;
    auto end = std::chrono::steady_clock::now() + timeout;
    // The child is looked at once even with a timeout of zero, which running() depends on. A miss
    // still costs one 10 ms sleep.
    do {
        int raw = 0;
        pid_t r = waitpid(pid_, &raw, WNOHANG);
        if (r == pid_) {
            status_ = statusOf(raw);
            return status_;
        }
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

// Not a pure query: when the child has ended, this reaps it and records its status.
bool Child::running()
{
    return pid_ > 0 && !waitFor(0ms);
}

void Child::signal(int s)
{
    // Once the child is reaped, its number may belong to another process, so nothing is sent after
    // status_ is set.
    if (pid_ > 0 && !status_) kill(pid_, s);
}

std::string Child::stderrText() const
{
    std::ifstream in(err_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Blocks without a time limit and discards the command's output.
int runCommand(const std::vector<std::string> &argv, const std::vector<std::string> &environment)
{
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execute(argv, environment);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    return statusOf(raw);
}

XvfbServer::XvfbServer(int width, int height) : XvfbServer(std::vector<std::pair<int, int>>{{width, height}}) {}

// A first size of 1024 by 768 becomes "-screen 0 1024x768x24". The depth of 24 fits the RGB values
// that pixelsOf() returns.
XvfbServer::XvfbServer(const std::vector<std::pair<int, int>> &screens)
{
    std::vector<std::string> argv{findProgram("Xvfb").string()};
    for (std::size_t i = 0; i < screens.size(); ++i) {
        argv.insert(argv.end(), {"-screen", std::to_string(i),
                                 std::to_string(screens[i].first) + "x" + std::to_string(screens[i].second) + "x24"});
    }
    launch(argv, {});
}

// The nested server is a client of host, so host must be up before it and outlive it.
XvfbServer::XvfbServer(const XvfbServer &host, const std::vector<std::pair<int, int>> &screens)
{
    // Xephyr's screens are windows on the host; +xinerama joins them into one.
    std::vector<std::string> argv{findProgram("Xephyr").string(), "+xinerama"};
    for (const auto &[w, h] : screens) argv.insert(argv.end(), {"-screen", std::to_string(w) + "x" + std::to_string(h)});
    launch(argv, {"DISPLAY=" + host.name()});
}

XvfbServer::XvfbServer(const XvfbServer &host, int width, int height)
{
    launch({findProgram("Xephyr").string(), "-resizeable", "-screen", std::to_string(width) + "x" + std::to_string(height)},
           {"DISPLAY=" + host.name()});
}

// Does not throw: each failure leaves display_ null, so ok() is false, and puts the reason in
// failure_.
void XvfbServer::launch(std::vector<std::string> argv, const std::vector<std::string> &environment)
{
    int fds[2];
    if (pipe(fds) != 0) {
        failure_ = "pipe failed";
        return;
    }
    // The options go right after the program's path. The child inherits the pipe's write end under
    // the same number, so that number can be passed as text.
    argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(fds[1]), "-nolisten", "tcp"});
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // The server picks a free display number itself and writes it to the pipe.
        execute(argv, environment);
    }
    // With the parent's copy closed, a server that dies early ends the read at once instead of
    // after the full timeout.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The ten seconds apply to each wait for a byte, not to the whole number. "99" and a newline
    // give the name ":99".
    while (::poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        failure_ = argv[0] + " did not start";
        return;
    }
    name_ = ":" + number;
    // Windows of the program under test come and go while the test looks at them.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) failure_ = "cannot connect to the test's Xvfb " + name_;
}

XvfbServer::~XvfbServer()
{
    // The connection is closed while the server still lives, because Xlib by default ends the
    // whole process when it finds a connection broken.
    if (display_) XCloseDisplay(display_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int raw;
        waitpid(pid_, &raw, 0);
    }
}

// The condition is tested before the clock, so it runs at least once, and once more after the last
// sleep.
bool eventually(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(20ms);
    }
}

std::vector<WindowInfo> mappedTopLevels(Display *d)
{
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    std::vector<WindowInfo> out;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
        WindowInfo w{children[i], {}};
        // A window can vanish after the tree was read; the call then fails and the window is left
        // out.
        if (XGetWindowAttributes(d, children[i], &w.attributes) && w.attributes.map_state == IsViewable)
            out.push_back(w);
    }
    if (children) XFree(children);
    return out;
}

// Pixels come row by row, so the one at (i, j) is at index j * width + i; pileAtBottom() counts on
// this order. The result is empty when the server gives no image, for instance for an unmapped
// window.
std::vector<uint32_t> pixelsOf(Display *d, Window w, int x, int y, int width, int height)
{
    std::vector<uint32_t> out;
    XImage *image = XGetImage(d, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return out;
    out.reserve(std::size_t(width) * height);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) out.push_back(uint32_t(XGetPixel(image, i, j)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
}

TestWindow::TestWindow(Display *d, int x, int y, int width, int height, unsigned long background, long events)
    : display_(d)
{
    XSetWindowAttributes a{};
    a.background_pixel = background;
    // StructureNotifyMask is always added, and set before the window is mapped, because the wait
    // below needs the MapNotify event.
    a.event_mask = events | StructureNotifyMask;
    window_ = XCreateWindow(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
    XMapWindow(d, window_);
    XSync(d, False);
    eventually([&] { return count(MapNotify) > 0; }, 5s);
}

TestWindow::~TestWindow()
{
    XDestroyWindow(display_, window_);
    XSync(display_, False);
}

void TestWindow::focus()
{
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

// Empties the connection's queue without blocking and keeps this window's events for good. Counts
// therefore only grow: to detect a new event, compare with an earlier count.
int TestWindow::count(int type)
{
    while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.xany.window == window_) seen_.push_back(e);
    }
    int n = 0;
    for (const XEvent &e : seen_) n += e.type == type;
    return n;
}

// The defaults go in front of the caller's environment entries, so the caller's are applied later
// and win: XSCREENSAVER_WINDOW is removed first, then set again if the caller gives it.
std::unique_ptr<Child> startFrima(const XvfbServer &server, const TempDir &dir, const std::vector<std::string> &args,
                                  std::vector<std::string> environment)
{
    std::filesystem::create_directories(dir / "windows");
    std::vector<std::string> argv{FRIMA_EXE, "--windir", (dir / "windows").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // A private runtime folder keeps parallel tests from seeing each other as another copy.
    environment.insert(environment.begin(), {"XSCREENSAVER_WINDOW", "DISPLAY=" + server.name(),
                                             "XDG_RUNTIME_DIR=" + dir.path().string()});
    return std::make_unique<Child>(argv, environment, dir.path());
}

std::string readControlIni(const TempDir &dir)
{
    std::ifstream in(dir / "windows" / "control.ini", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeControlIni(const TempDir &dir, const std::string &text)
{
    std::filesystem::create_directories(dir / "windows");
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before a program is started to read it.
    std::ofstream(dir / "windows" / "control.ini") << text;
}

// Judges a single image: 4 white pixels among 96 black ones pass, while one grey pixel fails the
// area, as does an image that could not be read.
bool showsSnow(Display *d, Window w, int x, int y, int width, int height, std::string &why)
{
    std::vector<uint32_t> pixels = pixelsOf(d, w, x, y, width, height);
    int white = 0, other = 0;
    for (uint32_t p : pixels) {
        white += p == 0xFFFFFF;
        other += p != 0xFFFFFF && p != 0;
    }
    why = std::to_string(white) + " white and " + std::to_string(other) + " other pixels";
    return !pixels.empty() && white > 0 && other == 0;
}

bool pileAtBottom(Display *d, Window w, int x, int y, int width, int height, std::string &why)
{
    // For a height of 480 the band is 63 rows, and the 126 rows from y + 354 are read: rows 0 to
    // 62 count as above, 63 to 125 as edge. A height of 100 gives two bands of 50.
    const int band = std::min(63, height / 2);
    const std::vector<uint32_t> before = pixelsOf(d, w, x, y + height - 2 * band, width, 2 * band);
    std::this_thread::sleep_for(1s);
    const std::vector<uint32_t> after = pixelsOf(d, w, x, y + height - 2 * band, width, 2 * band);
    // why keeps its old text on this path.
    if (before.empty() || before.size() != after.size()) return false;
    int above = 0, edge = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] == 0xFFFFFF && after[i] == 0xFFFFFF) (int(i) / width < band ? above : edge) += 1;
    why = std::to_string(edge) + " pixels at rest along the edge, " + std::to_string(above) + " above";
    // With 400 pixels at the edge, 120 above pass (400 > 360) and 140 fail (400 < 420).
    return edge > 100 && edge > 3 * above;
}

bool defineMonitors(Display *d, const std::vector<MonitorArea> &monitors)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(d, &eventBase, &errorBase) || !XRRQueryVersion(d, &major, &minor) ||
        (major == 1 && minor < 5))
        return false;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        XRRMonitorInfo *m = XRRAllocateMonitor(d, 0);
        m->name = XInternAtom(d, ("TEST-" + std::to_string(i)).c_str(), False);
        m->primary = monitors[i].primary;
        m->x = monitors[i].x;
        m->y = monitors[i].y;
        m->width = monitors[i].width;
        m->height = monitors[i].height;
        // RandR wants the physical size in millimetres; a quarter of the pixels gives a plausible
        // one, 480 mm for 1920.
        m->mwidth = m->width / 4;
        m->mheight = m->height / 4;
        XRRSetMonitor(d, DefaultRootWindow(d), m);
        XRRFreeMonitors(m);
    }
    // Errors from XRRSetMonitor are swallowed by the handler, so success is judged from the list
    // read back afterwards.
    XSync(d, False);
    int count = 0;
    XRRMonitorInfo *listed = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
    if (listed) XRRFreeMonitors(listed);
    // The output's own monitor stays beside the ones defined.
    return count >= int(monitors.size());
}

// The list is built once and lives until the process ends. Except for the last case, the attacks
// only queue requests, so the caller must flush or sync the connection.
const std::vector<Attack> &hostileAttacks()
{
    static const std::vector<Attack> attacks = {
        {"unmapped", [](Display *d, Window w, Window) { XUnmapWindow(d, w); }},
        {"handed to the window manager and unmapped",
         [](Display *d, Window w, Window) {
             // With override_redirect cleared, a later map of the window goes through the window
             // manager, if one runs, instead of taking effect directly.
             XSetWindowAttributes a{};
             a.override_redirect = False;
             XChangeWindowAttributes(d, w, CWOverrideRedirect, &a);
             XUnmapWindow(d, w);
         }},
        {"resized", [](Display *d, Window w, Window) { XResizeWindow(d, w, 10, 10); }},
        {"moved off the display", [](Display *d, Window w, Window) { XMoveWindow(d, w, 5000, 5000); }},
        {"given a border", [](Display *d, Window w, Window) { XSetWindowBorderWidth(d, w, 20); }},
        {"lowered", [](Display *d, Window w, Window) { XLowerWindow(d, w); }},
        {"taken into another window", [](Display *d, Window w, Window p) { XReparentWindow(d, w, p, 0, 0); }},
        {"destroyed", [](Display *d, Window w, Window) { XDestroyWindow(d, w); }},
        {"unmapped and grabbed after",
         [](Display *d, Window w, Window) {
             // The probe's grab comes in the same batch as the unmap, before the
             // saver can answer: the saver must wait for it to end.
             XUnmapWindow(d, w);
             // This call waits for the server's reply, so it also sends the queued unmap.
             XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
             XSync(d, False);
             std::this_thread::sleep_for(100ms);
             XUngrabKeyboard(d, CurrentTime);
         }},
    };
    return attacks;
}

// Only AlreadyGrabbed counts, so d must not be the connection that holds the grabs. Any other
// refusal gives false.
bool grabsHeldByAnother(Display *d)
{
    Window root = DefaultRootWindow(d);
    int keyboard = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
    int pointer = XGrabPointer(d, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (pointer == GrabSuccess) XUngrabPointer(d, CurrentTime);
    // The ungrabs are only queued until this sync; without it the probe's own grab could still
    // stand after the return.
    XSync(d, False);
    return keyboard == AlreadyGrabbed && pointer == AlreadyGrabbed;
}

} // namespace x11test

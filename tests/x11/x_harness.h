// Test harness for the X11 driver: a private Xvfb server, child processes
// with their own environment, and a small X client of the test's own.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frima_run.h"

namespace x11test {

using namespace std::chrono_literals;

// A temporary folder removed with everything in it: the end-to-end tests' own.
using support::TempDir;

// The program on $PATH, empty when there is none.
std::filesystem::path findProgram(const std::string &name);

class Child {
public:
    // Starts argv[0] (a path) with the extra environment entries NAME=VALUE
    // (an entry "NAME" alone removes NAME); stdout and stderr go to files.
    Child(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
          const std::filesystem::path &outputDir);
    ~Child(); // kills the child if it still runs
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    pid_t pid() const { return pid_; }
    // The exit status (128 + signal when killed), or nothing when it still
    // runs after timeout.
    std::optional<int> waitFor(std::chrono::milliseconds timeout);
    bool running();
    void signal(int);
    std::string stderrText() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path err_;
};

// Runs a command to its end; its exit status.
int runCommand(const std::vector<std::string> &argv, const std::vector<std::string> &environment = {});

class XvfbServer {
public:
    // A server of its own on a free display number, listening on no network.
    XvfbServer(int width, int height);
    // The same with one X screen of each size (width, height).
    explicit XvfbServer(const std::vector<std::pair<int, int>> &screens);
    // A nested Xephyr server on host with one X screen of two monitors
    // (Xinerama heads) of these sizes side by side.
    XvfbServer(const XvfbServer &host, const std::vector<std::pair<int, int>> &monitors);
    // A nested Xephyr server on host whose one screen xrandr -s resizes.
    XvfbServer(const XvfbServer &host, int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    static bool available() { return !findProgram("Xvfb").empty(); }
    bool ok() const { return display_ != nullptr; }
    const std::string &name() const { return name_; }
    Display *display() const { return display_; } // the test's own connection
    std::string failure() const { return failure_; }

private:
    void launch(std::vector<std::string> argv, const std::vector<std::string> &environment);

    pid_t pid_ = -1;
    std::string name_;
    std::string failure_;
    Display *display_ = nullptr;
};

// Polls condition every 20 ms until it holds or timeout passes.
bool eventually(const std::function<bool()> &condition, std::chrono::milliseconds timeout);

struct WindowInfo {
    Window id = 0;
    XWindowAttributes attributes{};
};

// The mapped children of the root window, bottom first.
std::vector<WindowInfo> mappedTopLevels(Display *);

// The 0x00RRGGBB pixels of a window's area.
std::vector<uint32_t> pixelsOf(Display *, Window, int x, int y, int width, int height);

// Whether an area of a window shows snow: black and white only, with some
// white; why says how many of each it found.
bool showsSnow(Display *, Window, int x, int y, int width, int height, std::string &why);

// Snow at rest along the bottom edge of an area of a window: pixels white in
// two looks a second apart (falling flakes move), many more of them in the
// flakes' band along the edge (they are up to 59 pixels tall and rest
// within 4 of it) than in the band above; why gives both counts.
bool pileAtBottom(Display *, Window, int x, int y, int width, int height, std::string &why);

// RandR 1.5 monitors defined on the server's first screen, as a user would
// with xrandr --setmonitor (names TEST-0, TEST-1, ... by position in the
// list); false when the server takes none.
struct MonitorArea {
    int x, y, width, height;
    bool primary = false;
};
bool defineMonitors(Display *, const std::vector<MonitorArea> &);

// What a hostile client does to a window of the saver's, one attack a
// case; pocket is a window of the client's own to take it into.
struct Attack {
    const char *name;
    std::function<void(Display *, Window target, Window pocket)> run;
};
const std::vector<Attack> &hostileAttacks();

// The probe cannot take either grab: the saver holds both.  A grab the
// probe does get is let go at once, so that the saver's next try succeeds.
bool grabsHeldByAnother(Display *);

// A window of the test's own on the server.
class TestWindow {
public:
    TestWindow(Display *, int x, int y, int width, int height, unsigned long background, long events);
    ~TestWindow();
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;
    Window id() const { return window_; }
    void focus();
    // Counts the events of type that have come for the window so far.
    int count(int type);

private:
    Display *display_;
    Window window_;
    std::vector<XEvent> seen_;
};

// Starts the program on the server with a private windows directory
// (dir/windows) and runtime folder; args are its own options and the saver's
// command line.  XSCREENSAVER_WINDOW is removed unless environment sets it.
std::unique_ptr<Child> startFrima(const XvfbServer &, const TempDir &dir, const std::vector<std::string> &args,
                                  std::vector<std::string> environment = {});
void writeControlIni(const TempDir &dir, const std::string &text);
std::string readControlIni(const TempDir &dir); // empty when there is none

} // namespace x11test

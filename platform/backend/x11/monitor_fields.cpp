/*
 * Covers the given monitors with black windows and runs a child process of the same program in
 * each. The constructor makes all the windows first, waits for the server to have them, and only
 * then starts the copies, which are told their window by id. The destructor asks the copies to
 * end, removes the windows and collects the processes, by force after a grace time.
 */
#include "monitor_fields.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace platform::x11 {

namespace {

// How long the copies get to end by themselves before they are killed.
constexpr int endGraceMs = 1000;

std::string hexId(::Window w)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(w));
    return text;
}

void sleepMs(int ms)
{
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

} // namespace

// The dot is searched for after the last colon, so dots in a host name are left alone: ":0.1" with
// screen 2 gives ":0.2", and ":0" gives ":0.2" as well. A name without a colon comes back
// unchanged.
std::string screenDisplayName(const std::string &displayName, int screen)
{
    std::string name = displayName;
    auto colon = name.rfind(':');
    if (colon == std::string::npos) return name;
    if (auto dot = name.find('.', colon); dot != std::string::npos) name.erase(dot);
    return name + "." + std::to_string(screen);
}

MonitorFields::MonitorFields(Connection &connection, const Cursors &cursors, const std::vector<Monitor> &others,
                             const std::vector<std::string> &copyOptions)
    : connection_(connection)
{
    Display *d = connection.display();
    for (const Monitor &m : others) {
        XSetWindowAttributes a{};
        // The window manager leaves such a window alone, so it gets no frame and stays at the
        // monitor's exact place.
        a.override_redirect = True;
        a.background_pixel = BlackPixel(d, m.screen);
        a.cursor = cursors.invisible();
        Field f;
        f.window = XCreateWindow(d, RootWindow(d, m.screen), m.area.left, m.area.top, unsigned(m.area.width()),
                                 unsigned(m.area.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWCursor, &a);
        XStoreName(d, f.window, "frima");
        XMapRaised(d, f.window);
        fields_.push_back(f);
    }
    // The copies look the windows up as soon as they start.
    XSync(d, False);
    // fields_ was filled in the order of others, so one index serves both.
    for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i].copy = start(others[i], fields_[i].window, copyOptions);
}

// Returns the child's pid, or -1 when the program's own path cannot be read or fork fails. The
// window then stays black, and the destructor skips the missing copy.
pid_t MonitorFields::start(const Monitor &m, ::Window window, const std::vector<std::string> &copyOptions)
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return -1;
    std::vector<std::string> argv{self.string()};
    argv.insert(argv.end(), copyOptions.begin(), copyOptions.end());
    argv.insert(argv.end(), {"-window-id", hexId(window), "-display",
                             screenDisplayName(DisplayString(connection_.display()), m.screen), "/s"});
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) return pid;
    // A copy never outlives the saver, however the saver ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the saver ended between fork and prctl, its death signal would never come. The changed
    // parent pid shows that case.
    if (getppid() != parent) _exit(0);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask survives execv, and a copy that inherited a blocked SIGTERM would not react
    // to it.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char *> args;
    for (std::string &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only if execv fails. _exit skips the exit handlers and stream buffers inherited from
    // the saver.
    _exit(127);
}

MonitorFields::~MonitorFields()
{
    Display *d = connection_.display();
    for (const Field &f : fields_)
        if (f.copy > 0) kill(f.copy, SIGTERM);
    for (const Field &f : fields_) XDestroyWindow(d, f.window);
    XFlush(d);
    for (int waited = 0;; waited += 10) {
        bool running = false;
        // waitpid gives 0 while the copy still runs. Otherwise the copy has been collected or
        // cannot be waited for, and its pid is dropped so that the SIGKILL below cannot hit a
        // process that got the same number later.
        for (Field &f : fields_)
            if (f.copy > 0 && waitpid(f.copy, nullptr, WNOHANG) == 0) running = true;
            else f.copy = -1;
        if (!running) break;
        if (waited >= endGraceMs) {
            for (Field &f : fields_)
                if (f.copy > 0) {
                    kill(f.copy, SIGKILL);
                    waitpid(f.copy, nullptr, 0);
                }
            break;
        }
        sleepMs(10);
    }
}

} // namespace platform::x11

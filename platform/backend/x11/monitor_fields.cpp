#include "monitor_fields.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace platform::x11 {

namespace {

// How long the copies get to end by themselves before they are killed.
constexpr int endGraceMs = 1000;
// How often the copies are looked at: one that ended is replaced this soon.
constexpr uint32_t checkMs = 100;
// A copy that ends at once is started again no sooner than this.
constexpr uint32_t restartMs = 500;
// Each copy's tick count differs from the saver's by a multiple of this
// (odd, so that the low 16 bits, which seed a field, differ too).
constexpr uint32_t clockStep = 10007;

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

// Ended (and reaped) or never started.
bool ended(pid_t pid)
{
    return pid <= 0 || waitpid(pid, nullptr, WNOHANG) != 0;
}

} // namespace

std::string screenDisplayName(const std::string &displayName, int screen)
{
    std::string name = displayName;
    auto colon = name.rfind(':');
    if (colon == std::string::npos) return name;
    if (auto dot = name.find('.', colon); dot != std::string::npos) name.erase(dot);
    return name + "." + std::to_string(screen);
}

MonitorFields::MonitorFields(Connection &connection, const Cursors &cursors, const std::vector<Monitor> &others,
                             const std::vector<std::string> &copyOptions, uint32_t clock)
    : connection_(connection), cursors_(cursors), copyOptions_(copyOptions), lastCheck_(clock)
{
    for (const Monitor &m : others) add(m, clock);
}

void MonitorFields::add(const Monitor &m, uint32_t clock)
{
    Field f;
    f.monitor = m;
    f.window = std::make_unique<GuardedWindow>(connection_, m.screen, m.area, cursors_.invisible(), 0);
    f.window->show();
    // The copy looks the window up as soon as it starts.
    XSync(connection_.display(), False);
    start(f, clock);
    fields_.push_back(std::move(f));
}

void MonitorFields::start(Field &f, uint32_t clock)
{
    f.started = clock;
    f.startAtOnce = false;
    f.copy = -1;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    std::vector<std::string> argv{self.string()};
    argv.insert(argv.end(), copyOptions_.begin(), copyOptions_.end());
    // Started at the same moment, copies would seed their fields alike.
    argv.insert(argv.end(), {"--clock", std::to_string(clock + ++starts_ * clockStep)});
    argv.insert(argv.end(), {"-window-id", hexId(f.window->id()), "-display",
                             screenDisplayName(DisplayString(connection_.display()), f.monitor.screen), "/s"});
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) {
        f.copy = pid;
        return;
    }
    // A copy never outlives the saver, however the saver ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char *> args;
    for (std::string &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

void MonitorFields::end(Field &f)
{
    if (f.copy > 0) {
        kill(f.copy, SIGTERM);
        ending_.push_back(f.copy);
    }
    f.copy = -1;
}

void MonitorFields::update(const std::vector<Monitor> &others, uint32_t clock)
{
    // Fields go with the monitors in order: the first field to the first monitor.
    while (fields_.size() > others.size()) {
        end(fields_.back());
        fields_.pop_back();
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        Field &f = fields_[i];
        const Monitor &m = others[i];
        if (f.monitor == m) continue;
        if (f.monitor.screen != m.screen) {
            // Another screen: another window.
            end(f);
            f.window = std::make_unique<GuardedWindow>(connection_, m.screen, m.area, cursors_.invisible(), 0);
            f.window->show();
            f.monitor = m;
            XSync(connection_.display(), False);
            start(f, clock);
            continue;
        }
        // The copy hears of its window's new size itself.
        f.monitor = m;
        f.window->reshape(m.area);
    }
    for (std::size_t i = fields_.size(); i < others.size(); ++i) add(others[i], clock);
    XFlush(connection_.display());
}

bool MonitorFields::watch(const XEvent &e)
{
    for (Field &f : fields_) {
        switch (f.window->watch(e)) {
        case GuardedWindow::Outcome::other:
            continue;
        case GuardedWindow::Outcome::recreated:
            // The copy ends with its window; the new window gets a new copy.
            end(f);
            f.startAtOnce = true;
            checkDue_ = true;
            return true;
        default:
            return true;
        }
    }
    return false;
}

int MonitorFields::maintain(uint32_t now)
{
    int next = -1;
    auto soonest = [&](int ms) {
        if (ms >= 0 && (next < 0 || ms < next)) next = ms;
    };
    for (Field &f : fields_) soonest(f.window->maintain());
    if (checkDue_ || now - lastCheck_ >= checkMs) {
        checkDue_ = false;
        lastCheck_ = now;
        std::erase_if(ending_, [](pid_t pid) { return ended(pid); });
        bool synced = false;
        for (Field &f : fields_) {
            if (f.copy > 0) {
                if (!ended(f.copy)) continue;
                f.copy = -1;
            }
            if (!f.startAtOnce && now - f.started < restartMs) continue;
            // A window made anew must be known to the server before its copy looks it up.
            if (!synced) XSync(connection_.display(), False);
            synced = true;
            start(f, now);
        }
    }
    soonest(int(checkMs - std::min(checkMs, now - lastCheck_)));
    return next;
}

MonitorFields::~MonitorFields()
{
    for (Field &f : fields_) end(f);
    fields_.clear(); // the windows
    XFlush(connection_.display());
    for (int waited = 0;; waited += 10) {
        std::erase_if(ending_, [](pid_t pid) { return ended(pid); });
        if (ending_.empty()) break;
        if (waited >= endGraceMs) {
            for (pid_t pid : ending_) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            break;
        }
        sleepMs(10);
    }
}

} // namespace platform::x11

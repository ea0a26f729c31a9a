#include "field_copies.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace platform {

namespace {

// How long the copies get to end by themselves before they are killed.
constexpr int endGraceMs = 1000;
// How often the copies are looked at: one that ended is replaced this soon.
constexpr uint32_t checkMs = 100;
// A copy that ends at once is started again no sooner than this.
constexpr uint32_t restartMs = 500;
// Each window copy's tick count differs from the saver's by a multiple of
// this (odd, so that the low 16 bits, which seed a field, differ too).
constexpr uint32_t clockStep = 10007;
// An output copy's end of its pipe, and the variable that names it.
constexpr int readyFd = 3;
constexpr const char *readyVariable = "FRIMA_FIELD_READY_FD";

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

FieldCopies::FieldCopies(const Options &options)
{
    if (!options.windowsDirectory.empty()) common_.insert(common_.end(), {"--windir", options.windowsDirectory});
    if (options.scale) common_.insert(common_.end(), {"--scale", std::to_string(options.scale)});
    if (options.maxSnow) common_.insert(common_.end(), {"--max-snow", std::to_string(*options.maxSnow)});
}

FieldCopies::~FieldCopies()
{
    for (Copy &c : copies_) endField(c.field);
    awaitEndedFields();
}

FieldSupervisor::Field FieldCopies::startField(const FieldRequest &request, uint32_t now)
{
    if (copies_.empty() && ending_.empty()) lastCheck_ = now;
    Copy c;
    c.field = nextField_++;
    c.request = request;
    start(c, now);
    copies_.push_back(std::move(c));
    return copies_.back().field;
}

void FieldCopies::start(Copy &c, uint32_t now)
{
    c.started = now;
    c.pid = -1;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    const bool window = c.request.kind == FieldRequest::Kind::window;
    std::vector<std::string> argv{self.string()};
    argv.insert(argv.end(), common_.begin(), common_.end());
    // Started at the same moment, copies would seed their fields alike.
    if (window) argv.insert(argv.end(), {"--clock", std::to_string(now + ++starts_ * clockStep)});
    argv.insert(argv.end(), c.request.arguments.begin(), c.request.arguments.end());
    argv.push_back("/s");
    int ready[2] = {-1, -1};
    if (!window && pipe2(ready, O_CLOEXEC) != 0) return;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        if (!window) {
            close(ready[0]);
            close(ready[1]);
        }
        return;
    }
    if (pid == 0) {
        if (!window) {
            dup2(ready[1], readyFd); // without close-on-exec
            setenv(readyVariable, std::to_string(readyFd).c_str(), 1);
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
    if (!window) {
        close(ready[1]);
        c.ready = ready[0];
    }
    c.pid = pid;
}

void FieldCopies::endField(Field field)
{
    auto it = std::find_if(copies_.begin(), copies_.end(), [&](const Copy &c) { return c.field == field; });
    if (it == copies_.end()) return;
    if (it->ready >= 0) close(it->ready);
    if (it->pid > 0) {
        kill(it->pid, SIGTERM);
        ending_.push_back(it->pid);
    }
    copies_.erase(it);
}

void FieldCopies::awaitEndedFields()
{
    for (int waited = 0;; waited += 10) {
        std::erase_if(ending_, [](pid_t pid) { return ended(pid); });
        if (ending_.empty()) return;
        if (waited >= endGraceMs) {
            for (pid_t pid : ending_) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            ending_.clear();
            return;
        }
        sleepMs(10);
    }
}

int FieldCopies::superviseFields(uint32_t now)
{
    const bool watching = !ending_.empty() || std::any_of(copies_.begin(), copies_.end(), [](const Copy &c) {
        return c.request.kind == FieldRequest::Kind::window;
    });
    if (!watching) return -1;
    if (now - lastCheck_ >= checkMs) {
        lastCheck_ = now;
        std::erase_if(ending_, [](pid_t pid) { return ended(pid); });
        for (Copy &c : copies_) {
            if (c.request.kind != FieldRequest::Kind::window) continue;
            if (c.pid > 0) {
                if (!ended(c.pid)) continue;
                c.pid = -1;
            }
            if (now - c.started < restartMs) continue;
            start(c, now);
        }
    }
    return int(checkMs - std::min(checkMs, now - lastCheck_));
}

std::vector<int> FieldCopies::readyDescriptors() const
{
    std::vector<int> out;
    for (const Copy &c : copies_)
        if (c.ready >= 0) out.push_back(c.ready);
    return out;
}

std::optional<FieldSupervisor::Field> FieldCopies::takeReady(int descriptor)
{
    for (Copy &c : copies_)
        if (c.ready == descriptor) {
            char byte = 0;
            const bool said = read(descriptor, &byte, 1) == 1;
            close(descriptor);
            c.ready = -1;
            if (said) return c.field;
        }
    return std::nullopt;
}

void FieldCopies::fieldShows()
{
    const char *fd = std::getenv(readyVariable);
    if (!fd) return;
    unsetenv(readyVariable);
    const int n = std::atoi(fd);
    const char byte = 1;
    if (write(n, &byte, 1) < 0) {
    }
    close(n);
}

} // namespace platform

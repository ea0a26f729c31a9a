/*
 * Runs further processes of this same program, each for one output, and ends them again. start()
 * forks and executes the program, keeping the read end of a pipe; the copy reports through
 * tellReady(), and the parent waits on readyPipes() and collects the report with takeReady().
 * stop() and the destructor hand their copies to end(), which signals and reaps them.
 */
#include "field_copies.h"

#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace platform::wayland {

namespace {
// How long the copies get to end by themselves before they are killed.
constexpr int endGraceMs = 1000;
// The copy's end of its pipe, and the variable that names it.
constexpr int readyFd = 3;
constexpr const char *readyVariable = "FRIMA_FIELD_READY_FD";
} // namespace

void FieldCopies::tellReady()
{
    const char *fd = std::getenv(readyVariable);
    if (!fd) return;
    // Removed so that a second call does nothing and no child process inherits the name of a
    // closed descriptor.
    unsetenv(readyVariable);
    const int n = std::atoi(fd);
    const char byte = 1;
    if (write(n, &byte, 1) < 0) {
    }
    close(n);
}

std::vector<int> FieldCopies::readyPipes() const
{
    std::vector<int> out;
    for (const Copy &c : copies_)
        if (c.ready >= 0) out.push_back(c.ready);
    return out;
}

std::optional<uint32_t> FieldCopies::takeReady(int pipe)
{
    for (Copy &c : copies_)
        if (c.ready == pipe) {
            char byte = 0;
            // End of file instead of a byte means the copy closed its end without reporting; the
            // pipe is dropped either way. The read blocks, so call this once the pipe is readable.
            const bool said = read(pipe, &byte, 1) == 1;
            close(pipe);
            c.ready = -1;
            if (said) return c.output;
        }
    return std::nullopt;
}

FieldCopies::~FieldCopies()
{
    end(std::move(copies_));
}

void FieldCopies::start(uint32_t output)
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    std::vector<std::string> argv{self.string()};
    argv.insert(argv.end(), copyOptions_.begin(), copyOptions_.end());
    argv.insert(argv.end(), {"--wayland-field", std::to_string(output), "/s"});
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    if (pid == 0) {
        dup2(ready[1], readyFd); // without close-on-exec
        setenv(readyVariable, std::to_string(readyFd).c_str(), 1);
        // A copy never outlives the saver, however the saver ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before prctl took effect, no death signal will come; the changed
        // parent id shows it.
        if (getppid() != parent) _exit(0);
        sigset_t none;
        sigemptyset(&none);
        // The signal mask survives exec, so a SIGTERM blocked in the parent would otherwise start
        // out blocked in the copy.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        std::vector<char *> args;
        for (std::string &a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // With this end left open, the parent would never read end of file from a copy that died.
    close(ready[1]);
    copies_.push_back(Copy{output, pid, ready[0]});
}

void FieldCopies::stop(uint32_t output)
{
    std::vector<Copy> ending;
    auto gone = std::stable_partition(copies_.begin(), copies_.end(), [&](const Copy &c) { return c.output != output; });
    ending.assign(gone, copies_.end());
    copies_.erase(gone, copies_.end());
    end(std::move(ending));
}

void FieldCopies::end(std::vector<Copy> copies)
{
    for (const Copy &c : copies) {
        if (c.ready >= 0) close(c.ready);
        // All are signalled before any is waited for, so they share one grace period.
        kill(c.pid, SIGTERM);
    }
    for (int waited = 0; !copies.empty(); waited += 10) {
        // 0 means still running; a reaped pid or an error both take the copy off the list.
        std::erase_if(copies, [](const Copy &c) { return waitpid(c.pid, nullptr, WNOHANG) != 0; });
        if (copies.empty()) break;
        // Reached after 100 sleeps of 10 ms. SIGKILL can't be blocked or handled, so the wait
        // without WNOHANG is short.
        if (waited >= endGraceMs) {
            for (const Copy &c : copies) {
                kill(c.pid, SIGKILL);
                waitpid(c.pid, nullptr, 0);
            }
            break;
        }
        const timespec t{0, 10 * 1000000L};
        nanosleep(&t, nullptr);
    }
}

} // namespace platform::wayland

#include "stop_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

namespace platform {

// A signalfd is the kernel's own form of the self-pipe: no handler, no
// process-wide flag.  The signals are blocked for the whole process, which
// has one thread.
StopSignals::StopSignals()
{
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    if (sigprocmask(SIG_BLOCK, &stops, &previous_) != 0) return;
    fd_ = signalfd(-1, &stops, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

StopSignals::~StopSignals()
{
    if (fd_ < 0) return;
    close(fd_);
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

int StopSignals::arrived()
{
    if (fd_ < 0) return 0;
    signalfd_siginfo info;
    return read(fd_, &info, sizeof info) == ssize_t(sizeof info) ? int(info.ssi_signo) : 0;
}

void StopSignals::endBy(int signal)
{
    ::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal); // a signal whose default action is not to end
}

} // namespace platform

// SIGTERM and SIGINT as something to wait for: while this object lives the
// two signals are held back from their default action and show up as a
// readable file descriptor, so the wait loop ends the program in order.
#pragma once

#include <signal.h>

namespace platform {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    int fd() const { return fd_; } // -1 when the signals could not be redirected
    // The signal that arrived (once per signal), 0 for none; never blocks.
    int arrived();
    // Ends the process by the signal, as its default action would have:
    // whoever started it sees it end by that signal.
    [[noreturn]] static void endBy(int signal);

private:
    int fd_ = -1;
    sigset_t previous_{};
};

} // namespace platform

// What a run leaves besides the screen: the snapshots and the like written at
// the end, and the status the process ends with.  A display driver that has
// such results implements this beside Backend; the others end with the
// program's status, or 124 when their wait() stops the program.
#pragma once

#include "core/backend.h"

namespace platform {

class RunResults {
public:
    virtual ~RunResults() = default;
    // The program is ending with this status; write snapshots and the like.
    virtual void finish(int exitCode) = 0;
    // The status the process ends with once finish() has run: the program's,
    // or 2 when output the run was asked for could not be written.
    virtual int finalStatus(int exitCode) const { return exitCode; }
    // Exit status to use when wait() returned false.
    virtual int stopStatus() const = 0;
};

// Runs the backend's finish() and returns the status the process ends with.
inline int finishRun(Backend &backend, int exitCode)
{
    auto *results = dynamic_cast<RunResults *>(&backend);
    if (!results) return exitCode;
    results->finish(exitCode);
    return results->finalStatus(exitCode);
}

inline int stopStatusOf(const Backend &backend)
{
    auto *results = dynamic_cast<const RunResults *>(&backend);
    return results ? results->stopStatus() : 124;
}

} // namespace platform

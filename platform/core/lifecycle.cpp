/*
 * Lets the backend finish and settle the exit status, then flushes stdio, which _Exit need not do.
 */
#include "lifecycle.h"

#include <cstdio>
#include <cstdlib>

#include "backend.h"
#include "context.h"

namespace platform {

void stopProgram(int status)
{
    Context &c = context();
    if (c.backend) {
        c.backend->finish(status);
        status = c.backend->finalStatus(status);
    }
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace platform

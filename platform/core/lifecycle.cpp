/*
 * Ends the process without unwinding the stack, flushing all C output streams first because _Exit
 * need not.
 */
#include "lifecycle.h"

#include <cstdio>
#include <cstdlib>

#include "backend.h"
#include "context.h"
#include "run_results.h"

namespace platform {

void stopProgram(int status)
{
    Context &c = context();
    if (c.backend) status = finishRun(*c.backend, status);
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace platform

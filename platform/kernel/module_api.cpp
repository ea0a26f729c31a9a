// KERNEL's module functions: procedure-instance thunks, entry points, the clock.
#include <windows.h>

#include "core/backend.h"
#include "core/context.h"

using namespace platform;

extern "C" {

// One data segment and flat pointers: a thunk is the procedure itself.  Tests
// can make it fail (--fail MakeProcInstance) to reach the callers' failure paths.
FARPROC WINAPI MakeProcInstance(FARPROC proc, HINSTANCE)
{
    if (!proc || context().faults.shouldFail("MakeProcInstance")) return nullptr;
    return proc;
}

void WINAPI FreeProcInstance(FARPROC)
{
}

// No other modules (pen extensions and the like) are loaded, and the program's
// own exports are reached through its thunks, so no name is found.
FARPROC WINAPI GetProcAddress(HMODULE, LPCSTR)
{
    return nullptr;
}

HMODULE WINAPI GetModuleHandle(LPCSTR)
{
    return context().instance;
}

DWORD WINAPI GetTickCount(void)
{
    return context().backend ? context().backend->now() : 0;
}

} // extern "C"

// Ending the program from inside the platform (a headless run whose time is up).
#pragma once

namespace platform {

[[noreturn]] void stopProgram(int status);

} // namespace platform

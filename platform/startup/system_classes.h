// The window classes built into the platform (dialog boxes and controls).
#pragma once

namespace platform {

void registerSystemClasses();

} // namespace platform

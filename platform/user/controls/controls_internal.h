// The control classes' registration, one function per class.
#pragma once

namespace platform::controls {

void registerButtonClass();
void registerStaticClass();
void registerEditClass();
void registerScrollBarClass();

} // namespace platform::controls

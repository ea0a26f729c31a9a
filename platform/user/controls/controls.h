// The built-in control classes: BUTTON, STATIC, EDIT and SCROLLBAR.
#pragma once

#include <windows.h>

namespace platform {

// Registers the control classes as system classes (and the stock fonts they draw with).
void registerControlClasses();

// Where a text static's laid-out lines lie, in its client coordinates: the
// widest line's width and all lines' height, placed as its paint places them.
RECT staticTextExtent(HWND);

} // namespace platform

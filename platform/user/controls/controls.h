// The built-in control classes: BUTTON, STATIC, EDIT and SCROLLBAR.
#pragma once

namespace platform {

// Registers the control classes as system classes (and the stock fonts they draw with).
void registerControlClasses();

} // namespace platform

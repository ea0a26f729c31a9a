// An X window that shows a part of the screen.
#pragma once

#include <X11/Xlib.h>

#include "core/geometry.h"

namespace platform::x11 {

struct Surface {
    ::Window window = 0;
    Rect area;          // the part of the screen it shows, screen pixels
    bool input = false; // its pointer and key events are the program's input
};

// a / b rounded towards minus infinity (b > 0).
constexpr int floorDivide(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// a / b rounded towards plus infinity (b > 0).
constexpr int ceilDivide(int a, int b)
{
    return -floorDivide(-a, b);
}

} // namespace platform::x11

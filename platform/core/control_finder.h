// What an event script asks of the platform besides the device: where a
// dialog control is, so that "click on the control with this id" finds it.
// The platform's host implements it beside BackendHost; a driver that plays
// scripts looks for it in the host it was opened with.
#pragma once

#include "core/geometry.h"

namespace platform {

class ControlFinder {
public:
    virtual ~ControlFinder() = default;
    // Screen rectangle of the control with this id in the active window; empty when none.
    virtual Rect controlRect(int id) = 0;
};

} // namespace platform

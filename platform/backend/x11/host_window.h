// Where to draw when a screen-saver host (xscreensaver) runs the program:
// -window-id ID, else the window named by $XSCREENSAVER_WINDOW, else the root
// window for -root.  In all three the host owns the window, the input and
// the locking; the program only animates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/options.h"

namespace platform::x11 {

struct HostTarget {
    bool root = false;        // the root window
    unsigned long window = 0; // otherwise this window
    bool operator==(const HostTarget &) const = default;
};

struct HostTargetError {
    std::string message;
};

// Empty when the program runs on its own; environmentWindow is the value of
// $XSCREENSAVER_WINDOW (null when unset).
std::variant<std::monostate, HostTarget, HostTargetError> hostTargetFor(const Options &,
                                                                       const char *environmentWindow);

} // namespace platform::x11

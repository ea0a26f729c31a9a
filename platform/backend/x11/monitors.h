// The monitors of an X display: RandR 1.5 monitors, Xinerama heads where
// RandR knows fewer, and each X screen as a monitor of its own otherwise.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "core/geometry.h"

namespace platform::x11 {

struct Monitor {
    int screen = 0; // the X screen it belongs to
    Rect area;      // in the pixels of that screen's root window
    bool primary = false;
    bool operator==(const Monitor &) const = default;
};

// What the server reports for one X screen.
struct ScreenReport {
    Rect screen;                   // the whole root window
    std::vector<Monitor> randr;    // RandR monitors (primary flag set), empty without RandR 1.5
    std::vector<Rect> xinerama;    // Xinerama heads, empty without Xinerama
};

// The monitors of one screen from its report: RandR's, without a monitor
// that is only the union of others (the output's own one beside monitors a
// user defined) and clipped to the screen; Xinerama's when it knows more;
// the whole screen when neither knows any.  The primary one comes first.
std::vector<Monitor> monitorsOf(int screen, const ScreenReport &);

// A pointer position on a monitor other than the first (the primary one) of
// monitors, scaled onto a screen of width x height; nothing when it is on
// the primary one or on none.
std::optional<Point> pointOnAnotherMonitor(const std::vector<Monitor> &monitors, int screen, Point onRoot,
                                           int width, int height);

// Every monitor of the display: the primary monitor of the default screen
// first, then the others of the default screen, then those of the other screens.
std::vector<Monitor> listMonitors(Display *);

} // namespace platform::x11

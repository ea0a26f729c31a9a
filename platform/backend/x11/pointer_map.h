// The pointer between the server and the program.  Two things: the
// program's own moves of the pointer (SetCursorPos, sent as warps) come
// back as motion events that are not input and must not be reported; and
// in saver mode, where the program's screen is the primary monitor, an
// event on another monitor is seen at that monitor's position scaled onto
// the screen, so that a movement there is a movement the saver sees.
#pragma once

#include <deque>
#include <vector>

#include "connection.h"
#include "core/geometry.h"
#include "monitors.h"

namespace platform::x11 {

class PointerMap {
public:
    explicit PointerMap(Connection &connection) : connection_(connection) {}

    // Moves the pointer to onRoot on the default screen's root window.
    void warp(Point onRoot);
    // The motion a warp made: true, and then it is not input.  Warps are
    // matched in order by request serial; a warp that made no movement (the
    // pointer was there already) is forgotten when a later motion comes.
    bool ownWarp(const XMotionEvent &);

    // Where the program sees the pointer of a saver-mode event at onRoot on
    // root (onPrimary: where the saver window puts it): on a monitor other
    // than the first of monitors (the primary one), its position on that
    // monitor scaled onto the screen of width x height; else onPrimary.
    Point saverPointer(const std::vector<Monitor> &monitors, int width, int height, ::Window root, Point onRoot,
                       Point onPrimary) const;

private:
    struct Warp {
        unsigned long serial; // of the warp request
        Point to;
    };
    Connection &connection_;
    std::deque<Warp> warps_; // sent, their motion not seen yet
};

} // namespace platform::x11

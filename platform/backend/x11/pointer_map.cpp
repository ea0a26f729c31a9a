/*
 * Queues each warp with its request serial and target, to compare with later motion events; the
 * mapping of saver events leaves that queue alone.
 */
#include "pointer_map.h"

namespace platform::x11 {

void PointerMap::warp(Point onRoot)
{
    Display *d = connection_.display();
    // Taken before the call: NextRequest names the serial XWarpPointer will use.
    const Warp w{NextRequest(d), onRoot};
    XWarpPointer(d, None, connection_.root(), 0, 0, 0, 0, onRoot.x, onRoot.y);
    warps_.push_back(w);
}

bool PointerMap::ownWarp(const XMotionEvent &e)
{
    // A warp with a later serial stays queued: the server had not processed it when the event was
    // made.
    while (!warps_.empty() && warps_.front().serial <= e.serial) {
        const Warp w = warps_.front();
        warps_.pop_front();
        if (w.to.x == e.x_root && w.to.y == e.y_root) return true;
        // Otherwise the warp made no movement of its own.
    }
    return false;
}

Point PointerMap::saverPointer(const std::vector<Monitor> &monitors, int width, int height, ::Window root,
                               Point onRoot, Point onPrimary) const
{
    Display *d = connection_.display();
    int screen = -1;
    for (int s = 0; s < ScreenCount(d); ++s)
        if (RootWindow(d, s) == root) screen = s;
    if (auto p = pointOnAnotherMonitor(monitors, screen, onRoot, width, height)) return *p;
    return onPrimary;
}

} // namespace platform::x11

/*
 * Holds one window at area_ and on top by undoing what other clients do to it: watch() reads the
 * server's notices, maps, re-creates, reparents or moves the window back, and reports which kind
 * of repair it was. shown_ records what the owner wants rather than the server's state, which
 * tells the owner's own unmapping from a foreign one. Raises are paced by raises_; one that may
 * not happen yet is left to maintain(), which returns the time to wait.
 */
#include "guarded_window.h"

namespace platform::x11 {

// The two added masks bring the notices watch() acts on, whatever events the caller chose.
GuardedWindow::GuardedWindow(Connection &connection, int screen, const Rect &area, ::Cursor cursor, long events)
    : connection_(connection), screen_(screen), area_(area), cursor_(cursor),
      events_(events | StructureNotifyMask | VisibilityChangeMask)
{
    create();
}

GuardedWindow::~GuardedWindow()
{
    XDestroyWindow(connection_.display(), window_);
}

// Gives window_ a new id each time, unmapped, with the current area and cursor.
void GuardedWindow::create()
{
    Display *d = connection_.display();
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = BlackPixel(d, screen_); // also the strips a scale leaves over
    a.cursor = cursor_;
    a.event_mask = events_;
    window_ = XCreateWindow(d, RootWindow(d, screen_), area_.left, area_.top, unsigned(area_.width()),
                            unsigned(area_.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask, &a);
    XStoreName(d, window_, "frima");
}

void GuardedWindow::show()
{
    shown_ = true;
    map();
}

void GuardedWindow::hide()
{
    if (!shown_) return;
    XUnmapWindow(connection_.display(), window_);
    // Already false when the server's UnmapNotify is read, so watch() does not map the window
    // again.
    shown_ = false;
    raises_ = RaisePacer{};
}

void GuardedWindow::setCursor(::Cursor cursor)
{
    // Remembered for create(), should the window have to be made anew.
    cursor_ = cursor;
    XDefineCursor(connection_.display(), window_, cursor);
}

void GuardedWindow::reshape(const Rect &area)
{
    // Set before the request, so that the resulting ConfigureNotify matches and is not taken for a
    // foreign move.
    area_ = area;
    XMoveResizeWindow(connection_.display(), window_, area.left, area.top, unsigned(area.width()),
                      unsigned(area.height()));
}

void GuardedWindow::map()
{
    Display *d = connection_.display();
    // Another client may have handed the window to the window manager for its next mapping.
    XSetWindowAttributes a{};
    a.override_redirect = True;
    XChangeWindowAttributes(d, window_, CWOverrideRedirect, &a);
    XMapRaised(d, window_);
    raises_.raised(RaisePacer::clock());
}

void GuardedWindow::raise()
{
    XRaiseWindow(connection_.display(), window_);
    raises_.raised(RaisePacer::clock());
}

GuardedWindow::Outcome GuardedWindow::watch(const XEvent &e)
{
    if (e.xany.window != window_) return Outcome::other;
    Display *d = connection_.display();
    switch (e.type) {
    case MapNotify:
        return Outcome::kept;
    case UnmapNotify:
        // Unmapped by hide(), so there is nothing to undo.
        if (!shown_) return Outcome::kept;
        map();
        return Outcome::mapped;
    case DestroyNotify:
        // The old id is dead; later events that still carry it fall through as other.
        create();
        if (shown_) map();
        return Outcome::recreated;
    case ReparentNotify:
        // The move back to the root is reported here as well, and this test ends the exchange.
        if (e.xreparent.parent == RootWindow(d, screen_)) return Outcome::kept;
        XReparentWindow(d, window_, RootWindow(d, screen_), area_.left, area_.top);
        if (shown_) map();
        return Outcome::mapped;
    case ConfigureNotify: {
        const XConfigureEvent &c = e.xconfigure;
        // If a window meant for 0,0 is moved to 10,0, it is sent back; the notice of that move
        // matches area_ and causes no further request. The zeroed structure supplies the border
        // width of 0.
        if (c.x != area_.left || c.y != area_.top || c.width != area_.width() || c.height != area_.height() ||
            c.border_width != 0) {
            XWindowChanges back{};
            back.x = area_.left;
            back.y = area_.top;
            back.width = area_.width();
            back.height = area_.height();
            XConfigureWindow(d, window_, CWX | CWY | CWWidth | CWHeight | CWBorderWidth, &back);
        }
        return Outcome::kept;
    }
    case VisibilityNotify:
        // Partly covered counts as covered too.
        if (shown_ && e.xvisibility.state != VisibilityUnobscured) {
            const uint32_t now = RaisePacer::clock();
            raises_.covered(now);
            if (raises_.msUntilRaise(now) == 0) raise();
        }
        return Outcome::kept;
    default:
        return Outcome::other;
    }
}

int GuardedWindow::maintain()
{
    // -1 means no call is needed until a new notice arrives.
    if (!shown_ || !raises_.isCovered()) return -1;
    const int wait = raises_.msUntilRaise(RaisePacer::clock());
    if (wait > 0) return wait;
    raise();
    return -1;
}

} // namespace platform::x11

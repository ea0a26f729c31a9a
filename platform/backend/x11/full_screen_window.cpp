#include "full_screen_window.h"

namespace platform::x11 {

namespace {
constexpr int grabRetryMs = 100;
// Another override-redirect window that raises itself too would otherwise
// start a raising match.
constexpr uint32_t raiseIntervalMs = 1000;
constexpr long inputEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                             PointerMotionMask | FocusChangeMask;
} // namespace

FullScreenWindow::FullScreenWindow(Connection &connection, const Cursors &cursors, const Rect &displayArea,
                                   const Rect &screenArea)
    : connection_(connection), cursors_(cursors), area_(screenArea)
{
    Display *d = connection.display();
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = BlackPixel(d, connection.screen()); // also the strips a scale leaves over
    a.cursor = cursors.invisible();
    a.event_mask = inputEvents | ExposureMask | StructureNotifyMask | VisibilityChangeMask;
    window_ = XCreateWindow(d, connection.root(), displayArea.left, displayArea.top, unsigned(displayArea.width()),
                            unsigned(displayArea.height()), 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask,
                            &a);
    XStoreName(d, window_, "frima");
}

FullScreenWindow::~FullScreenWindow()
{
    hide();
    XDestroyWindow(connection_.display(), window_);
}

void FullScreenWindow::show(uint32_t now)
{
    if (shown_) return;
    shown_ = true;
    XMapRaised(connection_.display(), window_);
    lastRaise_ = now;
    // Without a window manager in between the window is viewable at once.
    mapped(now);
}

void FullScreenWindow::hide()
{
    if (!shown_) return;
    Display *d = connection_.display();
    if (keyboardGrabbed_) XUngrabKeyboard(d, CurrentTime);
    if (pointerGrabbed_) XUngrabPointer(d, CurrentTime);
    keyboardGrabbed_ = pointerGrabbed_ = false;
    XUnmapWindow(d, window_);
    shown_ = viewable_ = obscured_ = false;
}

void FullScreenWindow::setCursorVisible(bool visible)
{
    if (visible == cursorVisible_) return;
    cursorVisible_ = visible;
    XDefineCursor(connection_.display(), window_, cursors_.shape(visible));
}

void FullScreenWindow::mapped(uint32_t now)
{
    if (!shown_ || viewable_) return;
    viewable_ = true;
    XSetInputFocus(connection_.display(), window_, RevertToParent, CurrentTime);
    lastGrabTry_ = now;
    tryGrab();
}

bool FullScreenWindow::tryGrab()
{
    Display *d = connection_.display();
    // Another program's grab (a menu held open, a locker) makes these fail
    // for now; maintain() tries again.
    if (!keyboardGrabbed_)
        keyboardGrabbed_ = XGrabKeyboard(d, window_, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    if (!pointerGrabbed_)
        pointerGrabbed_ = XGrabPointer(d, window_, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                       GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    return grabbed();
}

int FullScreenWindow::maintain(uint32_t now)
{
    if (!shown_) return -1;
    int next = -1;
    if (!grabbed()) {
        int32_t since = int32_t(now - lastGrabTry_);
        if (since >= grabRetryMs) {
            lastGrabTry_ = now;
            if (!tryGrab()) next = grabRetryMs;
        } else {
            next = grabRetryMs - since;
        }
    }
    if (obscured_) {
        int32_t since = int32_t(now - lastRaise_);
        if (since >= int32_t(raiseIntervalMs)) {
            XRaiseWindow(connection_.display(), window_);
            lastRaise_ = now;
            obscured_ = false;
        } else if (next < 0 || int(raiseIntervalMs) - since < next) {
            next = int(raiseIntervalMs) - since;
        }
    }
    return next;
}

} // namespace platform::x11

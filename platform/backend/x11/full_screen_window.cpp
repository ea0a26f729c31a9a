#include "full_screen_window.h"

namespace platform::x11 {

namespace {
// While another program holds a grab (a menu held open, a locker) ours is
// tried again this often.
constexpr int grabRetryMs = 25;
// Held grabs are confirmed this often, for losses the server does not
// report, when the program wakes for a timer; without timers, on their own
// after the longer time.
constexpr uint32_t grabConfirmMs = 1000;
constexpr uint32_t grabConfirmIdleMs = 2000;
constexpr uint16_t pointerGrabEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
constexpr long inputEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                             PointerMotionMask | FocusChangeMask | EnterWindowMask | LeaveWindowMask;
} // namespace

FullScreenWindow::FullScreenWindow(Connection &connection, const Cursors &cursors, const Rect &displayArea,
                                   const Rect &screenArea)
    : connection_(connection), cursors_(cursors), displayArea_(displayArea), area_(screenArea),
      keyboardCheck_(connection, PendingGrab::Device::keyboard),
      pointerCheck_(connection, PendingGrab::Device::pointer, pointerGrabEvents)
{
    create();
}

FullScreenWindow::~FullScreenWindow()
{
    hide();
    XDestroyWindow(connection_.display(), window_);
}

void FullScreenWindow::create()
{
    Display *d = connection_.display();
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = BlackPixel(d, connection_.screen()); // also the strips a scale leaves over
    a.cursor = cursors_.shape(cursorVisible_);
    a.event_mask = inputEvents | ExposureMask | StructureNotifyMask | VisibilityChangeMask;
    window_ = XCreateWindow(d, connection_.root(), displayArea_.left, displayArea_.top, unsigned(displayArea_.width()),
                            unsigned(displayArea_.height()), 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask,
                            &a);
    XStoreName(d, window_, "frima");
}

void FullScreenWindow::show(uint32_t now)
{
    if (shown_) return;
    shown_ = true;
    restore(now);
}

void FullScreenWindow::hide()
{
    if (!shown_) return;
    Display *d = connection_.display();
    keyboardCheck_.forget();
    pointerCheck_.forget();
    if (keyboardGrabbed_) XUngrabKeyboard(d, CurrentTime);
    if (pointerGrabbed_) XUngrabPointer(d, CurrentTime);
    keyboardGrabbed_ = pointerGrabbed_ = false;
    XUnmapWindow(d, window_);
    shown_ = viewable_ = false;
    raises_ = RaisePacer{};
}

void FullScreenWindow::setCursorVisible(bool visible)
{
    if (visible == cursorVisible_) return;
    cursorVisible_ = visible;
    XDefineCursor(connection_.display(), window_, cursors_.shape(visible));
}

void FullScreenWindow::restore(uint32_t now)
{
    Display *d = connection_.display();
    // Another client may have handed the window to the window manager for its next mapping.
    XSetWindowAttributes a{};
    a.override_redirect = True;
    XChangeWindowAttributes(d, window_, CWOverrideRedirect, &a);
    XMapRaised(d, window_);
    raises_.raised(now);
    // Without a window manager in between the window is viewable at once.
    viewable_ = true;
    XSetInputFocus(d, window_, RevertToParent, CurrentTime);
    keyboardGrabbed_ = pointerGrabbed_ = false;
    tryGrab(now);
}

bool FullScreenWindow::tryGrab(uint32_t now)
{
    Display *d = connection_.display();
    lastGrabTry_ = now;
    // Another program's grab makes these fail for now; maintain() tries
    // again.  Their answers are newer than a confirmation's still awaited.
    if (!keyboardGrabbed_) {
        keyboardCheck_.forget();
        keyboardGrabbed_ = XGrabKeyboard(d, window_, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    }
    if (!pointerGrabbed_) {
        pointerCheck_.forget();
        pointerGrabbed_ = XGrabPointer(d, window_, True, pointerGrabEvents, GrabModeAsync, GrabModeAsync, None, None,
                                       CurrentTime) == GrabSuccess;
    }
    if (grabbed()) lastConfirm_ = now;
    return grabbed();
}

void FullScreenWindow::confirmGrabs(uint32_t now)
{
    // Grabbing again what this client holds changes nothing; a grab lost
    // without notice shows as a refusal.
    lastGrabTry_ = lastConfirm_ = now;
    keyboardCheck_.ask(window_);
    pointerCheck_.ask(window_);
    // Xlib takes the connection back: both go out at once, and the request
    // numbers it hands out (of warps, of staging banks) count them.
    XNextRequest(connection_.display());
}

bool FullScreenWindow::takeGrabAnswers()
{
    // A refusal makes maintain() grab again; a grant changes nothing, since
    // the window held the grab already or has heard of its loss since.
    if (auto held = keyboardCheck_.answer(); held && !*held) keyboardGrabbed_ = false;
    if (auto held = pointerCheck_.answer(); held && !*held) pointerGrabbed_ = false;
    return confirming();
}

void FullScreenWindow::raise(uint32_t now)
{
    XRaiseWindow(connection_.display(), window_);
    raises_.raised(now);
}

bool FullScreenWindow::watch(const XEvent &e, uint32_t now)
{
    if (e.xany.window != window_) return false;
    switch (e.type) {
    case MapNotify:
        return true;
    case UnmapNotify:
        // Unviewable, the window has lost both grabs with it.
        if (shown_) restore(now);
        return true;
    case DestroyNotify:
        create();
        viewable_ = keyboardGrabbed_ = pointerGrabbed_ = false;
        if (shown_) restore(now);
        return true;
    case ReparentNotify:
        if (e.xreparent.parent != connection_.root()) {
            XReparentWindow(connection_.display(), window_, connection_.root(), displayArea_.left, displayArea_.top);
            if (shown_) restore(now);
        }
        return true;
    case ConfigureNotify: {
        const XConfigureEvent &c = e.xconfigure;
        if (c.x != displayArea_.left || c.y != displayArea_.top || c.width != displayArea_.width() ||
            c.height != displayArea_.height() || c.border_width != 0) {
            XWindowChanges back{};
            back.x = displayArea_.left;
            back.y = displayArea_.top;
            back.width = displayArea_.width();
            back.height = displayArea_.height();
            XConfigureWindow(connection_.display(), window_, CWX | CWY | CWWidth | CWHeight | CWBorderWidth, &back);
        }
        return true;
    }
    case VisibilityNotify:
        if (shown_ && e.xvisibility.state != VisibilityUnobscured) {
            raises_.covered(now);
            if (raises_.msUntilRaise(now) == 0) raise(now);
        }
        return true;
    case FocusOut:
        // Focus moving for a grab that is not ours: the keyboard is another's now.
        if (e.xfocus.mode == NotifyGrab) keyboardGrabbed_ = false;
        return true;
    case LeaveNotify:
        if (e.xcrossing.mode == NotifyGrab) pointerGrabbed_ = false;
        return true;
    case FocusIn:
    case EnterNotify:
        // Another program's grab ended: ours at once.
        if (shown_ && !grabbed() && (e.type == FocusIn ? e.xfocus.mode : e.xcrossing.mode) == NotifyUngrab)
            tryGrab(now);
        return true;
    default:
        return false;
    }
}

void FullScreenWindow::awake(uint32_t now)
{
    if (grabbed() && !confirming() && now - lastConfirm_ >= grabConfirmMs) confirmGrabs(now);
}

int FullScreenWindow::maintain(uint32_t now)
{
    if (!shown_) return -1;
    int next = -1;
    auto soonest = [&](int ms) {
        if (ms >= 0 && (next < 0 || ms < next)) next = ms;
    };
    if (grabbed() && !confirming() && now - lastConfirm_ >= grabConfirmIdleMs) confirmGrabs(now);
    if (!grabbed()) {
        int since = int(now - lastGrabTry_);
        if (since >= grabRetryMs) {
            tryGrab(now);
            since = 0;
        }
        if (!grabbed()) soonest(grabRetryMs - since);
    }
    if (grabbed() && !confirming()) soonest(int(grabConfirmIdleMs - (now - lastConfirm_)));
    if (raises_.isCovered()) {
        const int wait = raises_.msUntilRaise(now);
        if (wait == 0)
            raise(now);
        else
            soonest(wait);
    }
    return next;
}

} // namespace platform::x11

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
    : connection_(connection), cursors_(cursors),
      window_(connection, connection.screen(), displayArea, cursors.shape(false), inputEvents | ExposureMask),
      area_(screenArea), keyboardCheck_(connection, PendingGrab::Device::keyboard),
      pointerCheck_(connection, PendingGrab::Device::pointer, pointerGrabEvents)
{
}

FullScreenWindow::~FullScreenWindow()
{
    hide();
}

void FullScreenWindow::show(uint32_t now)
{
    if (shown_) return;
    shown_ = true;
    shownAt_ = now;
    window_.show();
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
    window_.hide();
    shown_ = viewable_ = false;
}

void FullScreenWindow::setCursorVisible(bool visible)
{
    if (visible == cursorVisible_) return;
    cursorVisible_ = visible;
    window_.setCursor(cursors_.shape(visible));
}

void FullScreenWindow::reshape(const Rect &displayArea, const Rect &screenArea)
{
    area_ = screenArea;
    window_.reshape(displayArea);
}

void FullScreenWindow::restore(uint32_t now)
{
    // Without a window manager in between the window is viewable at once.
    viewable_ = true;
    XSetInputFocus(connection_.display(), window_.id(), RevertToParent, CurrentTime);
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
        keyboardGrabbed_ = XGrabKeyboard(d, window_.id(), True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    }
    if (!pointerGrabbed_) {
        pointerCheck_.forget();
        pointerGrabbed_ = XGrabPointer(d, window_.id(), True, pointerGrabEvents, GrabModeAsync, GrabModeAsync, None, None,
                                       CurrentTime) == GrabSuccess;
    }
    if (grabbed()) {
        lastConfirm_ = now;
        everGrabbed_ = true;
    }
    return grabbed();
}

void FullScreenWindow::confirmGrabs(uint32_t now)
{
    // Grabbing again what this client holds changes nothing; a grab lost
    // without notice shows as a refusal.
    lastGrabTry_ = lastConfirm_ = now;
    keyboardCheck_.ask(window_.id());
    pointerCheck_.ask(window_.id());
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

bool FullScreenWindow::watch(const XEvent &e, uint32_t now)
{
    if (e.xany.window != window_.id()) return false;
    switch (window_.watch(e)) {
    case GuardedWindow::Outcome::kept:
        return true;
    case GuardedWindow::Outcome::mapped:
        // Unviewable, the window lost both grabs with it.
        if (shown_) restore(now);
        return true;
    case GuardedWindow::Outcome::recreated:
        viewable_ = keyboardGrabbed_ = pointerGrabbed_ = false;
        window_.setCursor(cursors_.shape(cursorVisible_));
        if (shown_) restore(now);
        return true;
    case GuardedWindow::Outcome::other:
        break;
    }
    switch (e.type) {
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
    soonest(window_.maintain());
    return next;
}

} // namespace platform::x11

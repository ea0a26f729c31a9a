// The server's events as the program's input: handle() finds whose window
// an event is for and hands it to the handler of its kind.
#include "x11_backend.h"

#include <X11/extensions/Xrandr.h>

namespace platform::x11 {

X11Backend::EventTarget X11Backend::targetOf(::Window w) const
{
    EventTarget t;
    if (fullScreen_ && w == fullScreen_->surface().window) {
        t.surface = fullScreen_->surface();
        t.saverWindow = true;
    } else if (const Surface *s = surfaceOf(w)) {
        t.surface = *s;
    }
    return t;
}

void X11Backend::handle(XEvent &e, std::vector<InputEvent> &out)
{
    const EventTarget target = targetOf(e.xany.window);
    if (target.saverWindow) {
        // Events another client made up (XSendEvent) are no one's input, and
        // must not guess passwords.
        if (e.xany.send_event) return;
        if (fullScreen_->watch(e, now())) return;
    }
    if (isRandrEvent(e)) return handleRandr();
    if (fields_ && !e.xany.send_event && fields_->watch(e)) return;

    switch (e.type) {
    case Expose: return handleExpose(target, e.xexpose);
    case MapNotify:
    case UnmapNotify: return handleMapping(e);
    case DestroyNotify: return handleDestroy(e.xdestroywindow);
    case ConfigureNotify: return handleConfigure(e.xconfigure, out);
    case MappingNotify: XRefreshKeyboardMapping(&e.xmapping); return;
    case ClientMessage: return handleClientMessage(e.xclient, out);
    case FocusIn:
    case FocusOut: return handleFocus(target, e.xfocus, out);
    case MotionNotify: return handleMotion(target, e.xmotion, out);
    case ButtonPress:
    case ButtonRelease: return handleButton(target, e.xbutton, out);
    case KeyPress:
    case KeyRelease: return handleKey(target, e.xkey, out);
    default: return;
    }
}

// --- The display and the windows -------------------------------------------

bool X11Backend::isRandrEvent(const XEvent &e) const
{
    return randrEvents_ >= 0 && (e.type == randrEvents_ + RRScreenChangeNotify || e.type == randrEvents_ + RRNotify);
}

void X11Backend::handleRandr()
{
    // The size the event names is not always the root window's (a nested
    // server with Xinerama names its first screen's): the monitors are
    // listed from what the server says when asked, once the events read
    // so far are handled.
    monitorsChanged_ = true;
}

void X11Backend::handleExpose(const EventTarget &target, const XExposeEvent &e)
{
    if (target.surface) exposed(*target.surface, e);
}

void X11Backend::handleMapping(const XEvent &e)
{
    if (!desktop_) return;
    if (e.type == MapNotify)
        desktop_->mapped(e.xany.window);
    else
        desktop_->unmapped(e.xany.window);
}

void X11Backend::handleDestroy(const XDestroyWindowEvent &e)
{
    // The host's window went away: nothing left to draw into.
    if (host_ && e.window == host_->window) stopped_ = true;
}

void X11Backend::handleConfigure(const XConfigureEvent &e, std::vector<InputEvent> &out)
{
    // The host resized its window (or the root window changed size): the field follows.
    if (host_ && e.event == host_->window && (e.width != displayWidth_ || e.height != displayHeight_))
        resizeScreen(e.width, e.height, out);
}

void X11Backend::handleClientMessage(const XClientMessageEvent &e, std::vector<InputEvent> &out)
{
    // The window manager asks to close a window of the configuration dialog's.
    if (!desktop_ || e.message_type != connection_->atom("WM_PROTOCOLS") || e.format != 32 ||
        Atom(e.data.l[0]) != connection_->atom("WM_DELETE_WINDOW"))
        return;
    if (uint16_t handle = desktop_->handleOf(e.window)) {
        InputEvent close;
        close.kind = InputEvent::Kind::Close;
        close.window = handle;
        out.push_back(close);
    }
}

// --- Focus -----------------------------------------------------------------

void X11Backend::handleFocus(const EventTarget &target, const XFocusChangeEvent &f, std::vector<InputEvent> &out)
{
    // In saver mode the grabs decide where input goes, whoever has the focus.
    if (!target.takesInput() || target.saverWindow) return;
    if (f.detail == NotifyPointer || f.detail == NotifyPointerRoot || f.detail == NotifyDetailNone) return;
    if (f.type == FocusIn) {
        // Keys let go while another window, or a window manager's grab
        // (Alt+Tab), had the keyboard: the focus may arrive while Alt is
        // still down and the grab's end tell the rest.
        char keymap[32] = {};
        XQueryKeymap(connection_->display(), keymap);
        for (const InputEvent &up : keys_.resynchronise(keymap)) out.push_back(up);
    }
    // Focus moving for a grab, or within the window, is not the program's activation.
    if (f.mode == NotifyGrab || f.mode == NotifyUngrab) return;
    if (f.type == FocusIn) {
        focused_ = true;
        // Before the keys that came with it: they are the active window's.
        reportFocus(out);
    } else if (f.detail != NotifyInferior) {
        focused_ = false;
    }
}

void X11Backend::reportFocus(std::vector<InputEvent> &out)
{
    if (!focused_ || *focused_ == reportedActive_) return;
    // Focus leaves the closing window before it reaches the next one.
    if (!*focused_ && desktop_ && desktop_->focusPending()) return;
    reportedActive_ = *focused_;
    InputEvent in;
    in.kind = reportedActive_ ? InputEvent::Kind::Activate : InputEvent::Kind::Deactivate;
    out.push_back(in);
}

// --- Pointer and keys ------------------------------------------------------

void X11Backend::handleMotion(const EventTarget &target, const XMotionEvent &e, std::vector<InputEvent> &out)
{
    if (!target.takesInput() || pointer_.ownWarp(e)) return;
    Point p = screenPoint(*target.surface, e.x, e.y);
    if (target.saverWindow)
        p = pointer_.saverPointer(monitors_, width_, height_, e.root, Point{e.x_root, e.y_root}, p);
    deliver(target, InputEvent{InputEvent::Kind::MouseMove, p}, out);
}

void X11Backend::handleButton(const EventTarget &target, const XButtonEvent &e, std::vector<InputEvent> &out)
{
    // X numbers the buttons left 1, middle 2, right 3; wheel steps are 4 and up.
    static constexpr int ours[] = {-1, 0, 2, 1};
    if (!target.takesInput() || e.button < 1 || e.button > 3) return;
    Point p = screenPoint(*target.surface, e.x, e.y);
    if (target.saverWindow)
        p = pointer_.saverPointer(monitors_, width_, height_, e.root, Point{e.x_root, e.y_root}, p);
    InputEvent in{e.type == ButtonPress ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp, p};
    in.button = ours[e.button];
    deliver(target, in, out);
}

void X11Backend::handleKey(const EventTarget &target, XKeyEvent &e, std::vector<InputEvent> &out)
{
    if (!target.takesInput()) return;
    // The server's auto-repeat: a release with the press that follows it.
    Display *d = connection_->display();
    XEvent next;
    const bool haveNext = e.type == KeyRelease && XEventsQueued(d, QueuedAfterReading) > 0;
    if (haveNext) XPeekEvent(d, &next);
    if (auto in = keys_.translate(e, haveNext ? &next : nullptr)) deliver(target, *in, out);
}

Point X11Backend::screenPoint(const Surface &s, int x, int y) const
{
    return Point{s.area.left + floorDivide(x, scale_), s.area.top + floorDivide(y, scale_)};
}

// --- Input held for the keyboard grab --------------------------------------

void X11Backend::deliver(const EventTarget &target, const InputEvent &in, std::vector<InputEvent> &out)
{
    // Without the keyboard grab another client may be reading the keys:
    // input that would open the prompt or type into it waits for the grab.
    if (target.saverWindow && !fullScreen_->keyboardGrabbed())
        held_.hold(in);
    else
        out.push_back(in);
}

void X11Backend::releaseHeldInput(std::vector<InputEvent> &out)
{
    const bool shown = fullScreen_ && fullScreen_->shown();
    held_.release(shown, shown && fullScreen_->keyboardGrabbed(), out);
}

} // namespace platform::x11

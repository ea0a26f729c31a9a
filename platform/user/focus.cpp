// Activation and focus: the active window, the keyboard focus, the program
// losing and regaining the input, and enabling windows.
#include "window_manager.h"

#include "core/context.h"
#include "core/tracer.h"

namespace platform {

// An unknown handle counts as disabled. Only the window's own flag is read, so mouseMessage walks
// up the parents itself.
bool WindowManager::isEnabled(HWND h) const
{
    Window *w = get(h);
    return w && w->enabledFlag();
}

HWND WindowManager::nextActivationCandidate(HWND excluding) const
{
    Window *w = get(excluding);
    // The owner comes first, so that leaving an owned window such as a dialog goes back to the
    // window it belongs to.
    if (w && w->owner && isVisible(w->owner) && isEnabled(w->owner)) return w->owner;
    for (HWND t : topLevel_)
        if (t != excluding && isVisible(t) && isEnabled(t) && get(t)->owner != excluding) return t;
    return 0;
}

bool WindowManager::activate(HWND h, bool forced, WORD how)
{
    if (h) h = topLevelOf(h);
    if (h == active_) return true;
    HWND old = active_;
    if (old && get(old)) {
        // Unless forced, the old window can refuse by answering FALSE to WM_NCACTIVATE; active_
        // has not changed yet at this point.
        if (!send(old, WM_NCACTIVATE, FALSE, 0) && !forced) return false;
        if (get(old)) send(old, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0) & 0xFFFF, h);
    }
    // The handlers just run may have destroyed h.
    if (h && !get(h)) return false;
    active_ = h;
    if (!h) return true;
    appActive_ = true;
    setZOrder(h, HWND_TOP);
    send(h, WM_NCACTIVATE, TRUE, 0);
    if (get(h)) send(h, WM_ACTIVATE, how, old);
    // DefWindowProc's WM_ACTIVATE normally sets the focus; make sure it left the old window.
    if (get(h) && active_ == h && focus_ && topLevelOf(focus_) != h) setFocus(0);
    return true;
}

HWND WindowManager::setFocus(HWND h)
{
    HWND old = focus_;
    if (h == old) return old;
    if (h && !get(h)) return 0;
    if (h) {
        HWND top = topLevelOf(h);
        if (top != active_ && !activate(top, false)) return 0;
        // Handling WM_ACTIVATE may already have focused h, or moved the focus to a third window,
        // so focus_ is read again.
        if (focus_ == h) return old;
        old = focus_;
    }
    focus_ = h;
    if (old && get(old)) send(old, WM_KILLFOCUS, h, 0);
    // If the WM_KILLFOCUS handler moved the focus on, h no longer has it and is told nothing.
    if (h && get(h) && focus_ == h) send(h, WM_SETFOCUS, old, 0);
    return old;
}

void WindowManager::applicationDeactivated()
{
    if (!appActive_ || !active_) {
        appActive_ = false;
        return;
    }
    HWND a = active_;
    if (!send(a, WM_NCACTIVATE, FALSE, 0)) {
        if (context_.tracer) context_.tracer->event("deactivation refused");
        return;
    }
    appActive_ = false;
    if (get(a)) send(a, WM_ACTIVATE, WA_INACTIVE, 0);
    // The loop runs over a copy because the handlers can create or destroy top-level windows.
    for (HWND t : std::vector<HWND>(topLevel_))
        if (get(t)) send(t, WM_ACTIVATEAPP, FALSE, 0);
    if (focus_ && get(focus_)) {
        HWND f = focus_;
        focus_ = 0;
        send(f, WM_KILLFOCUS, 0, 0);
    }
    // With active_ left at a, activate would return early when applicationActivated comes back to
    // that window.
    active_ = 0;
    lastActive_ = a;
}

void WindowManager::applicationActivated()
{
    if (appActive_) return;
    appActive_ = true;
    for (HWND t : std::vector<HWND>(topLevel_))
        if (get(t)) send(t, WM_ACTIVATEAPP, TRUE, 0);
    HWND again = get(lastActive_) ? lastActive_ : nextActivationCandidate(0);
    if (again) activate(again, true);
}

void WindowManager::enable(HWND h, bool on)
{
    Window *w = get(h);
    if (!w || w->enabledFlag() == on) return;
    if (on)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    if (!on && focus_ && (focus_ == h || IsChild(h, focus_))) setFocus(0);
    send(h, WM_ENABLE, on, 0);
    if (isVisible(h)) {
        // The WM_ENABLE handler may have destroyed the window. The frame marked here is drawn by
        // takePaint.
        if (Window *again = get(h)) again->nonClientDirty = true;
        invalidate(h, nullptr, true);
    }
}

} // namespace platform

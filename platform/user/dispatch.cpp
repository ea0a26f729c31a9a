// Delivering messages to window procedures, traced when a test asks, except
// what would tell about a password field's contents.
#include "window_manager.h"

#include "core/context.h"
#include "core/tracer.h"

namespace platform {

std::string WindowManager::traceName(HWND h) const
{
    Window *w = get(h);
    if (!w) return "0x" + std::to_string(h);
    std::string name = !w->traceName.empty() ? w->traceName : w->windowClass ? w->windowClass->name : "?";
    if (w->isChild()) name += ":" + std::to_string(int(int16_t(w->id)));
    return name;
}

// Whether tracing the message would tell something about what was typed into
// a password field (its length, by the count or the results of messages): all
// the field's own messages, its notifications and colour requests, and the
// idle notices of a modal loop while the field has the focus (one comes
// after each typed key).
bool WindowManager::concernsPasswordField(HWND h, UINT m, LPARAM lp) const
{
    auto isPasswordField = [this](HWND field) {
        const Window *w = get(field);
        return w && w->windowClass && w->windowClass->system && lstrcmpi(w->windowClass->name.c_str(), "EDIT") == 0 &&
               (w->style & ES_PASSWORD);
    };
    if (isPasswordField(h)) return true;
    if (m == WM_ENTERIDLE) return isPasswordField(focus_);
    return (m == WM_COMMAND || m == WM_CTLCOLOR) && isPasswordField(HWND(LOWORD(lp)));
}

LRESULT WindowManager::callProc(WNDPROC proc, char how, HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    Tracer *t = context_.tracer.get();
    if (t && concernsPasswordField(h, m, lp)) t = nullptr;
    if (t) {
        t->message(how, traceName(h), m, wp, lp);
        t->enter();
    }
    LRESULT r = proc ? proc(h, m, wp, lp) : 0;
    if (t) {
        t->leave();
        if (how == 'S') t->result(traceName(h), m, r);
    }
    return r;
}

LRESULT WindowManager::send(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    Window *w = get(h);
    if (!w) return 0;
    return callProc(w->proc, 'S', h, m, wp, lp);
}

LRESULT WindowManager::dispatch(const MSG &msg)
{
    // A timer with a callback runs it, with or without a window.
    if (msg.message == WM_TIMER && msg.lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg.lParam);
        proc(msg.hwnd, WM_TIMER, msg.wParam, DWORD(msg.time));
        return 0;
    }
    Window *w = get(msg.hwnd);
    if (!w) return 0;
    return callProc(w->proc, 'P', msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

} // namespace platform

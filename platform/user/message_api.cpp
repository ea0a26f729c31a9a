// USER's message functions.
#include <windows.h>

#include "core/context.h"
#include "message_queue.h"
#include "window_manager.h"

using namespace platform;

extern "C" {

BOOL WINAPI GetMessage(LPMSG msg, HWND window, UINT first, UINT last)
{
    return queue().get(*msg, window, first, last);
}

BOOL WINAPI PeekMessage(LPMSG msg, HWND window, UINT first, UINT last, UINT flags)
{
    // Only the PM_REMOVE bit of the flags is used. Without it the message stays to be fetched
    // again, and the remembered position and time do not change.
    return queue().peek(*msg, window, first, last, (flags & PM_REMOVE) != 0);
}

BOOL WINAPI TranslateMessage(const MSG *msg)
{
    return msg && queue().translate(*msg);
}

LONG WINAPI DispatchMessage(const MSG *msg)
{
    return msg ? LONG(windows().dispatch(*msg)) : 0;
}

BOOL WINAPI PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window is allowed and queues a message with no target; a handle that names no window
    // fails before anything is queued.
    if (window && !windows().get(window)) return FALSE;
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    queue().post(m);
    return TRUE;
}

LRESULT WINAPI SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return windows().send(window, message, wParam, lParam);
}

void WINAPI PostQuitMessage(int code)
{
    queue().postQuit(code);
}

void WINAPI WaitMessage(void)
{
    queue().waitForInput();
}

DWORD WINAPI GetMessagePos(void)
{
    const MSG &m = queue().lastMessage();
    // x goes in the low word and y in the high one, so a message taken at (10, 20) gives
    // 0x0014000A.
    return DWORD(MAKELONG(m.pt.x, m.pt.y));
}

LONG WINAPI GetMessageTime(void)
{
    return LONG(queue().lastMessage().time);
}

UINT WINAPI SetTimer(HWND window, UINT id, UINT period, TIMERPROC proc)
{
    // Without a window the queue picks the id itself; 0 tells the caller that no timer was set.
    if (window && !windows().get(window)) return 0;
    return queue().setTimer(window, id, period, proc);
}

BOOL WINAPI KillTimer(HWND window, UINT id)
{
    return queue().killTimer(window, id);
}

} // extern "C"

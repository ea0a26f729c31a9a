// USER's cursor, system metrics, colours, registered messages and message filters.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/backend.h"
#include "core/context.h"
#include "frame_metrics.h"
#include "gdi/bitmap.h"
#include "kernel/ansi.h"
#include "message_queue.h"
#include "user_state.h"
#include "window_manager.h"

using namespace platform;

namespace platform {

// The context must already hold its user state; the pointer is followed without a test.
UserState &userState()
{
    return *context().user;
}

// Carries no picture or hot spot. It exists so that the handle table can give out a handle of the
// cursor kind.
class Cursor : public Object {
public:
    Cursor() : Object(ObjectKind::Cursor) {}
};

} // namespace platform

extern "C" {

void WINAPI GetCursorPos(LPPOINT p)
{
    if (!p) return;
    Point c = queue().cursor();
    *p = POINT{c.x, c.y};
}

void WINAPI SetCursorPos(int x, int y)
{
    queue().setCursor(Point{x, y}, true);
}

HCURSOR WINAPI SetCursor(HCURSOR cursor)
{
    UserState &u = userState();
    HCURSOR old = u.cursor;
    u.cursor = cursor;
    // The backend is told only when the cursor changes between none and some; swapping one cursor
    // for another changes nothing it shows.
    if (context().backend && (old == 0) != (cursor == 0)) context().backend->cursorVisibility(cursor != 0);
    return old;
}

HCURSOR WINAPI LoadCursor(HINSTANCE instance, LPCSTR name)
{
    // Only system cursors, named by number with instance 0, can be loaded. A program's own cursor
    // gives 0.
    if (instance || !IS_INTRESOURCE(name)) return 0;
    UserState &u = userState();
    // Made at the first request and then shared, so repeated loads do not add handles.
    if (!u.arrowCursor) u.arrowCursor = context().handles.add(std::make_unique<Cursor>());
    return u.arrowCursor; // every system cursor looks like the arrow here
}

int WINAPI ShowCursor(BOOL show)
{
    UserState &u = userState();
    u.cursorShowCount += show ? 1 : -1;
    // The count starts at 0, which is visible. Two hides bring it to -2, and it takes two shows to
    // get the cursor back; even then a current cursor of 0 stays hidden.
    if (context().backend) context().backend->cursorVisibility(u.cursorShowCount >= 0 && u.cursor != 0);
    return u.cursorShowCount;
}

int WINAPI GetSystemMetrics(int index)
{
    // Without a screen bitmap the screen sizes are reported as 0.
    const Bitmap *screen = context().screen.get();
    switch (index) {
    case SM_CXSCREEN: return screen ? screen->width() : 0;
    case SM_CYSCREEN: return screen ? screen->height() : 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return metrics::scrollArrow;
    case SM_CYCAPTION: return metrics::captionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return metrics::border;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return metrics::dialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return metrics::sizingFrame + metrics::border;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return metrics::icon;
    case SM_CYMENU: return metrics::menuHeight;
    case SM_CXFULLSCREEN: return screen ? screen->width() : 0;
    case SM_CYFULLSCREEN: return screen ? screen->height() - metrics::captionHeight : 0;
    case SM_CXMIN: return 100;
    case SM_CYMIN: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return metrics::captionButton;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return metrics::doubleClickDistance;
    case SM_PENWINDOWS: return 0; // no pen extensions here
    default: return 0;
    }
}

DWORD WINAPI GetSysColor(int index)
{
    // The Windows 3.1 default colour scheme.
    switch (index) {
    case COLOR_SCROLLBAR: return RGB(192, 192, 192);
    case COLOR_BACKGROUND: return RGB(0, 128, 128);
    case COLOR_ACTIVECAPTION: return RGB(0, 0, 128);
    case COLOR_INACTIVECAPTION: return RGB(255, 255, 255);
    case COLOR_MENU: return RGB(255, 255, 255);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_ACTIVEBORDER: return RGB(192, 192, 192);
    case COLOR_INACTIVEBORDER: return RGB(192, 192, 192);
    case COLOR_APPWORKSPACE: return RGB(255, 255, 232);
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    // An unknown index gives black, which a caller cannot tell from an entry that is black.
    default: return RGB(0, 0, 0);
    }
}

UINT WINAPI RegisterWindowMessage(LPCSTR name)
{
    if (!name || !*name) return 0;
    if (context().faults.shouldFail("RegisterWindowMessage")) return 0;
    UserState &u = userState();
    // Names are compared without regard to case, so "Find" and "FIND" share a number. The first
    // name gets 0xC000, the second 0xC001; entries must never be removed or reordered, or numbers
    // already given out would change meaning.
    for (std::size_t i = 0; i < u.registeredMessages.size(); ++i)
        if (lstrcmpi(u.registeredMessages[i].c_str(), name) == 0) return UINT(0xC000 + i);
    // The last number given out is 0xC000 + 0x3FFE = 0xFFFE.
    if (u.registeredMessages.size() >= 0x3FFF) return 0;
    u.registeredMessages.emplace_back(name);
    return UINT(0xC000 + u.registeredMessages.size() - 1);
}

// Returns the filter that was newest before, which the new one passes to DefHookProc to continue
// the chain. The first filter gets token 1 and returns 0; the second gets token 2 and returns 1,
// and the chain is then 2, 1.
HHOOK WINAPI SetWindowsHook(int kind, HOOKPROC proc)
{
    if (kind != WH_MSGFILTER || !proc) return 0;
    UserState &u = userState();
    u.hookProcs.push_back(proc);
    // Taken after the push, so the token is index + 1 and 0 stays free to mean no filter.
    HHOOK token = HHOOK(u.hookProcs.size());
    HHOOK previous = u.messageFilters.empty() ? 0 : u.messageFilters.front();
    u.messageFilters.insert(u.messageFilters.begin(), token);
    return previous;
}

BOOL WINAPI UnhookWindowsHook(int kind, HOOKPROC proc)
{
    if (kind != WH_MSGFILTER) return FALSE;
    UserState &u = userState();
    // The search runs from the newest, so a procedure installed twice loses its latest
    // installation first.
    for (auto it = u.messageFilters.begin(); it != u.messageFilters.end(); ++it) {
        if (u.hookProcs[*it - 1] == proc) {
            // Only the chain entry goes. The procedure stays in hookProcs, because removing it
            // would shift the index behind every later token.
            u.messageFilters.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

// A filter calls this to hand the message to the one installed before it. At the end of the chain
// the answer is 0, meaning not handled.
LRESULT WINAPI DefHookProc(int code, WPARAM wParam, LPARAM lParam, HHOOK *next)
{
    if (!next || !*next) return 0;
    UserState &u = userState();
    HHOOK token = *next;
    // Only a filter that is still installed is called.
    if (std::find(u.messageFilters.begin(), u.messageFilters.end(), token) == u.messageFilters.end()) return 0;
    return u.hookProcs[token - 1](code, wParam, lParam);
}

// Only the newest filter is called directly; older ones run if it passes the message on. TRUE
// means the message was used up and the caller must not process it, as trackMove does by skipping
// it.
BOOL WINAPI CallMsgFilter(LPMSG msg, int code)
{
    UserState &u = userState();
    if (u.messageFilters.empty()) return FALSE;
    HHOOK top = u.messageFilters.front();
    return u.hookProcs[top - 1](code, 0, reinterpret_cast<LPARAM>(msg)) != 0;
}

void WINAPI MessageBeep(UINT)
{
}

} // extern "C"

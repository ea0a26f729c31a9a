// USER's window functions.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/context.h"
#include "message_queue.h"
#include "window_manager.h"

using namespace platform;

namespace {

// Gives null for a handle that names no window. Callers look the window up again after sending a
// message, since a handler may have destroyed it.
Window *win(HWND h)
{
    return windows().get(h);
}

// The window's extra bytes at a non-negative offset, read or written as a
// value of T; false when the value does not lie wholly inside them.
template <typename T> bool readExtra(const Window &w, int index, T &value)
{
    // The sign is tested before the cast, which would turn a negative index into a huge one. With
    // 4 extra bytes a WORD fits at offset 2 (2 + 2 = 4) but not at 3. Copying by memcpy lets the
    // offset be unaligned.
    if (index < 0 || std::size_t(index) + sizeof(T) > w.extra.size()) return false;
    std::memcpy(&value, w.extra.data() + index, sizeof(T));
    return true;
}

// Takes the same range as readExtra; outside it the bytes are left untouched.
template <typename T> bool writeExtra(Window &w, int index, T value)
{
    if (index < 0 || std::size_t(index) + sizeof(T) > w.extra.size()) return false;
    std::memcpy(w.extra.data() + index, &value, sizeof(T));
    return true;
}

} // namespace

extern "C" {

BOOL WINAPI RegisterClass(const WNDCLASS *wc)
{
    return wc && windows().registerClass(*wc);
}

BOOL WINAPI UnregisterClass(LPCSTR name, HINSTANCE instance)
{
    return windows().unregisterClass(name, instance);
}

HWND WINAPI CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                           int height, HWND parent, HMENU menu, HINSTANCE instance, void *params)
{
    return windows().create(exStyle, className, title, style, x, y, width, height, parent, menu, instance, params);
}

BOOL WINAPI DestroyWindow(HWND h)
{
    return windows().destroy(h);
}

LRESULT WINAPI CallWindowProc(WNDPROC proc, HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    return windows().callProc(proc, 'S', h, m, wp, lp);
}

BOOL WINAPI ShowWindow(HWND h, int command)
{
    return windows().show(h, command);
}

void WINAPI UpdateWindow(HWND h)
{
    Window *w = win(h);
    if (!w || !windows().isVisible(h)) return;
    if (w->nonClientDirty) {
        // Cleared before sending, so that a frame marked dirty during the painting is not
        // forgotten.
        w->nonClientDirty = false;
        windows().send(h, WM_NCPAINT, 1, 0);
    }
    // The window is looked up again because the WM_NCPAINT handler may have destroyed it. With
    // nothing invalid, no WM_PAINT is sent.
    if (win(h) && !win(h)->update.empty()) windows().send(h, WM_PAINT, 0, 0);
}

// repaint=FALSE only spares the immediate update, which this platform never
// makes: the window's new place is always painted at the next idle.
void WINAPI MoveWindow(HWND h, int x, int y, int width, int height, BOOL)
{
    Window *w = win(h);
    if (!w) return;
    if (w->isChild()) {
        // A child's position is given relative to its parent's client area but stored in screen
        // coordinates. With that area at (50, 80), (10, 5) becomes (60, 85).
        Rect pc = windows().clientRect(w->parent);
        x += pc.left;
        y += pc.top;
    }
    // Negative sizes become 0.
    windows().setWindowRect(h, Rect::ofSize(x, y, std::max(0, width), std::max(0, height)));
}

BOOL WINAPI SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window *w = win(h);
    if (!w) return FALSE;
    if (!(flags & SWP_NOZORDER)) windows().setZOrder(h, insertAfter);
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        // The rectangle starts from the present one, so whichever of position and size is flagged
        // as unchanged keeps its value.
        Rect r = w->rect;
        if (w->isChild()) {
            Rect pc = windows().clientRect(w->parent);
            // Goes back to parent coordinates, because MoveWindow adds the parent's origin again:
            // with that origin at (50, 80), a child at (60, 85) becomes (10, 5). Without this step
            // a child that is only resized would also move.
            r = r.offset(-pc.left, -pc.top);
        }
        if (!(flags & SWP_NOMOVE)) r = Rect::ofSize(x, y, r.width(), r.height());
        if (!(flags & SWP_NOSIZE)) r = Rect::ofSize(r.left, r.top, std::max(0, cx), std::max(0, cy));
        MoveWindow(h, r.left, r.top, r.width(), r.height(), !(flags & SWP_NOREDRAW));
    }
    // Showing comes after the stacking and moving, so the window appears at its final place.
    if (flags & SWP_SHOWWINDOW) windows().show(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) windows().show(h, SW_HIDE);
    return TRUE;
}

void WINAPI GetWindowRect(HWND h, LPRECT r)
{
    // A handle that names no window gives an empty rectangle at the origin.
    Window *w = win(h);
    Rect x = w ? w->rect : Rect{};
    if (r) *r = RECT{x.left, x.top, x.right, x.bottom};
}

void WINAPI GetClientRect(HWND h, LPRECT r)
{
    // Only the size is passed on; client coordinates start at (0, 0) by definition.
    Rect c = windows().clientRect(h);
    if (r) *r = RECT{0, 0, c.width(), c.height()};
}

void WINAPI ClientToScreen(HWND h, LPPOINT p)
{
    Rect c = windows().clientRect(h);
    if (p) {
        p->x += c.left;
        p->y += c.top;
    }
}

void WINAPI ScreenToClient(HWND h, LPPOINT p)
{
    Rect c = windows().clientRect(h);
    if (p) {
        p->x -= c.left;
        p->y -= c.top;
    }
}

HWND WINAPI WindowFromPoint(POINT p)
{
    return windows().windowFromPoint(Point{p.x, p.y});
}

void WINAPI SetWindowText(HWND h, LPCSTR text)
{
    // The text travels as a message, so the window's procedure decides how to store it. Null is
    // sent as an empty string to give handlers a valid pointer.
    windows().send(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int WINAPI GetWindowText(HWND h, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    // Terminated in advance, so a procedure that does not answer WM_GETTEXT leaves an empty
    // string, not old bytes.
    buffer[0] = 0;
    // The size is capped to fit a 16-bit WPARAM: 70000 is sent as 65535.
    return int(windows().send(h, WM_GETTEXT, WPARAM(std::min(size, 0xFFFF)), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLength(HWND h)
{
    return int(windows().send(h, WM_GETTEXTLENGTH, 0, 0));
}

HWND WINAPI SetFocus(HWND h)
{
    return windows().setFocus(h);
}

HWND WINAPI GetFocus(void)
{
    return windows().focusWindow();
}

BOOL WINAPI EnableWindow(HWND h, BOOL enable)
{
    Window *w = win(h);
    if (!w) return FALSE;
    // Read before the change, as the return value is the earlier state: TRUE if the window was
    // disabled.
    BOOL wasDisabled = !w->enabledFlag();
    windows().enable(h, enable != 0);
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND h)
{
    return windows().isEnabled(h);
}

BOOL WINAPI IsWindowVisible(HWND h)
{
    return windows().isVisible(h);
}

BOOL WINAPI IsWindow(HWND h)
{
    return win(h) != nullptr;
}

BOOL WINAPI IsChild(HWND parent, HWND h)
{
    Window *w = win(h);
    // Climbs from parent to parent and stops at the first window that is not a child.
    // Grandchildren count, but owned windows do not, nor does a window count as its own child.
    while (w && w->isChild()) {
        if (w->parent == parent) return TRUE;
        w = win(w->parent);
    }
    return FALSE;
}

HWND WINAPI GetActiveWindow(void)
{
    return windows().activeWindow();
}

HWND WINAPI SetActiveWindow(HWND h)
{
    HWND old = windows().activeWindow();
    // A child or a missing window is ignored, and the active window stays as it is.
    if (win(h) && !win(h)->isChild()) windows().activate(h, false);
    return old;
}

HWND WINAPI GetParent(HWND h)
{
    Window *w = win(h);
    if (!w) return 0;
    // For a top-level window this is its owner, or 0 if it has none.
    return w->isChild() ? w->parent : w->owner;
}

HWND WINAPI GetWindow(HWND h, UINT relation)
{
    Window *w = win(h);
    if (!w) return 0;
    if (relation == GW_OWNER) return w->isChild() ? 0 : w->owner;
    if (relation == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
    // Siblings are the parent's children or, for other windows, the top-level list. Both run
    // topmost first, so GW_HWNDNEXT is the window just below: in A, B, C the next of A is B, and C
    // has none.
    const std::vector<HWND> &list = w->isChild() ? win(w->parent)->children : windows().topLevelWindows();
    auto it = std::find(list.begin(), list.end(), h);
    switch (relation) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return it + 1 < list.end() ? *(it + 1) : 0;
    case GW_HWNDPREV: return it > list.begin() ? *(it - 1) : 0;
    default: return 0;
    }
}

HWND WINAPI GetTopWindow(HWND h)
{
    // A zero handle stands for the desktop, whose top window is the first in the top-level list.
    if (!h) return windows().topLevelWindows().empty() ? 0 : windows().topLevelWindows().front();
    return GetWindow(h, GW_CHILD);
}

WORD WINAPI GetWindowWord(HWND h, int index)
{
    Window *w = win(h);
    if (!w) return 0;
    // The GWW_ constants are negative, so they cannot clash with the offsets into the extra bytes
    // that the default case takes.
    switch (index) {
    case GWW_HINSTANCE: return w->instance;
    case GWW_HWNDPARENT: return w->isChild() ? w->parent : w->owner;
    case GWW_ID: return w->id;
    default: {
        // Stays 0 when the offset is out of range, as the result of readExtra is not used.
        WORD v = 0;
        readExtra(*w, index, v);
        return v;
    }
    }
}

WORD WINAPI SetWindowWord(HWND h, int index, WORD value)
{
    Window *w = win(h);
    if (!w) return 0;
    // Fetched before the switch overwrites it.
    WORD old = GetWindowWord(h, index);
    switch (index) {
    case GWW_HINSTANCE: w->instance = value; break;
    case GWW_ID: w->id = value; break;
    case GWW_HWNDPARENT:
        // A child's parent is not changed through this slot; only the owner of a top-level window
        // is.
        if (!w->isChild()) w->owner = value;
        break;
    default:
        // A failed write returns 0, the same as a successful one over an old value of 0.
        if (!writeExtra(*w, index, value)) return 0;
    }
    return old;
}

LONG WINAPI GetWindowLong(HWND h, int index)
{
    Window *w = win(h);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE: return LONG(w->style);
    case GWL_EXSTYLE: return LONG(w->exStyle);
    default: {
        LONG v = 0;
        readExtra(*w, index, v);
        return v;
    }
    }
}

LONG WINAPI SetWindowLong(HWND h, int index, LONG value)
{
    Window *w = win(h);
    if (!w) return 0;
    LONG old = GetWindowLong(h, index);
    switch (index) {
    case GWL_STYLE:
        w->style = DWORD(value);
        // Comes after the style is stored, so that clips worked out again see the new bits;
        // WS_VISIBLE, for one, may have changed.
        windows().layoutChanged();
        break;
    case GWL_EXSTYLE:
        w->exStyle = DWORD(value);
        windows().layoutChanged();
        break;
    default:
        if (!writeExtra(*w, index, value)) return 0;
    }
    return old;
}

int WINAPI GetClassName(HWND h, LPSTR buffer, int size)
{
    Window *w = win(h);
    if (!w || !buffer || size <= 0) return 0;
    // One byte is kept for the terminator: "Button" into a buffer of 4 gives "But" and returns 3.
    std::size_t n = std::min<std::size_t>(w->windowClass->name.size(), std::size_t(size - 1));
    std::memcpy(buffer, w->windowClass->name.data(), n);
    buffer[n] = 0;
    return int(n);
}

HWND WINAPI SetCapture(HWND h)
{
    HWND old = windows().captureWindow();
    // A handle that names no window releases the capture instead of storing a dead handle.
    windows().setCapture(win(h) ? h : 0);
    return old;
}

void WINAPI ReleaseCapture(void)
{
    windows().setCapture(0);
}

HWND WINAPI GetCapture(void)
{
    return windows().captureWindow();
}

// The result is negative while the key is held, which is the sign trackMove tests for the left
// button.
int WINAPI GetKeyState(int key)
{
    return queue().keyState(key);
}

} // extern "C"

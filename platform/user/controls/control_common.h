// What the built-in controls share: their per-window state base, the colours
// they ask their parent for, their notifications and a few drawing helpers.
#pragma once

#include <windows.h>

#include "user/window.h"
#include "user/window_manager.h"

namespace platform::controls {

// Every control's state hangs off its window; this part is common to all.
class Control : public WindowExtension {
public:
    HFONT font = 0; // from WM_SETFONT; 0 draws in the System font
};

using platform::stateOf; // controls::stateOf, as the controls' API functions say

// Makes the window's state on WM_NCCREATE; false when it cannot.
template <typename T> T *attachState(HWND h)
{
    Window *w = windows().get(h);
    if (!w) return nullptr;
    w->extension = std::make_unique<T>();
    return static_cast<T *>(w->extension.get());
}

// The window procedure of control class T: its state is made on WM_NCCREATE,
// WM_PAINT goes to T::paint (which covers the whole control, so there is no
// separate erasing) and every other message to T::handle.  A class whose text must never reach
// the window title (an edit, which may hold a password) stops WM_NCCREATE here.
template <typename T, bool textInTitle = true>
LRESULT CALLBACK controlProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        if (!attachState<T>(h)) return FALSE;
        if (!textInTitle) return TRUE;
    }
    T *c = stateOf<T>(h);
    if (!c) return DefWindowProc(h, message, wParam, lParam);
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        c->paint(h, dc);
        EndPaint(h, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return c->handle(h, message, wParam, lParam);
}

// Registers a built-in control class.
inline void registerControlClass(LPCSTR name, WNDPROC proc, LPCSTR cursor)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursor(0, cursor);
    wc.lpszClassName = name;
    windows().registerClass(wc, true);
}

inline DWORD styleOf(HWND h)
{
    Window *w = windows().get(h);
    return w ? w->style : 0;
}

// The parent's answer to WM_CTLCOLOR(dc, MAKELONG(control, kind)): it sets the
// DC's colours and gives the background brush (the white stock brush when
// there is no parent or no answer).
HBRUSH askColours(HWND control, HDC dc, int kind);

// WM_COMMAND(id, MAKELONG(control, code)) to the parent.
void notifyParent(HWND control, WORD code);

// WM_SETFONT, WM_GETFONT: the messages every control answers alike; false for others.
bool handleFontMessage(HWND, Control &, UINT, WPARAM, LPARAM, LRESULT &result);

// Draws the window at once through a DC of its own, when it can be seen.
template <typename Paint> void redrawNow(HWND h, Paint paint)
{
    if (!IsWindowVisible(h)) return;
    HDC dc = GetDC(h);
    if (!dc) return;
    paint(dc);
    ReleaseDC(h, dc);
}

// Selects the control's font for the life of the object.
class FontSelection {
public:
    FontSelection(HDC dc, HFONT font);
    ~FontSelection();
    FontSelection(const FontSelection &) = delete;
    FontSelection &operator=(const FontSelection &) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// An icon's size in pixels; 0 x 0 for a handle that is not an icon.
SIZE iconSize(HICON);
// Gives the window this size, keeping its position.
void resizeTo(HWND, SIZE);

void fillSolid(HDC, const RECT &, COLORREF);
void fillSystem(HDC, const RECT &, int colourIndex);
// A one-pixel line from (x, y), horizontal when width > 0 or vertical when height > 0.
void hLine(HDC, int x, int y, int width, COLORREF);
void vLine(HDC, int x, int y, int height, COLORREF);
// The raised edge inside r: `light` pixels of white at the top and left,
// `dark` pixels of button shadow at the bottom and right, each band one pixel
// shorter than the one outside it.
void raisedEdge(HDC, const RECT &r, int light, int dark);
// A push button's face inside its frame: button face colour, raised, or
// with a one-pixel shadow at the top and left while pushed.
void buttonFace(HDC, const RECT &face, bool pushed);
// r's frame of one black pixel, with its four corner pixels left out.
void roundedFrame(HDC, const RECT &r);

} // namespace platform::controls

/*
 * Links a control to its parent and supplies the fills and lines its face is drawn with. Colour
 * requests and notifications go up through the window manager, and stock colours step in when no
 * parent answers. Drawing is layered: frames and edges are built from lines, and a line is a
 * one-pixel-thick rectangle handed to fillSolid, so the check for empty rectangles there covers
 * them too.
 */
#include "control_common.h"

#include "core/context.h"
#include "gdi/font.h"
#include "gdi/icon.h"

namespace platform::controls {

HBRUSH askColours(HWND control, HDC dc, int kind)
{
    Window *w = windows().get(control);
    HBRUSH brush = 0;
    if (w && w->isChild() && windows().get(w->parent))
        brush = HBRUSH(windows().send(w->parent, WM_CTLCOLOR, dc, MAKELPARAM(control, kind)));
    // A parent that returns a brush keeps the DC colours it chose; they are set here only when
    // there is no brush.
    if (!brush) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        brush = HBRUSH(GetStockObject(WHITE_BRUSH));
    }
    return brush;
}

void notifyParent(HWND control, WORD code)
{
    Window *w = windows().get(control);
    if (!w || !w->isChild()) return;
    windows().send(w->parent, WM_COMMAND, w->id, MAKELPARAM(control, code));
}

bool handleFontMessage(HWND h, Control &c, UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result)
{
    if (message == WM_GETFONT) {
        result = c.font;
        return true;
    }
    if (message != WM_SETFONT) return false;
    c.font = HFONT(wParam);
    // The low word of lParam asks for a repaint; without it the new font shows at the next paint.
    if (LOWORD(lParam)) InvalidateRect(h, nullptr, TRUE);
    result = 0;
    return true;
}

FontSelection::FontSelection(HDC dc, HFONT font)
    : dc_(dc), previous_(SelectObject(dc, font ? font : systemFontHandle()))
{
}

FontSelection::~FontSelection()
{
    if (previous_) SelectObject(dc_, previous_);
}

SIZE iconSize(HICON icon)
{
    const Icon *i = context().handles.getAs<Icon>(icon, ObjectKind::Icon);
    return i ? SIZE{i->width(), i->height()} : SIZE{0, 0};
}

void resizeTo(HWND h, SIZE size)
{
    SetWindowPos(h, 0, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void fillSolid(HDC dc, const RECT &r, COLORREF colour)
{
    // Lets callers pass sizes that shrink to nothing: roundedFrame on a 2-pixel-wide rectangle
    // asks for lines of width 0, and these draw nothing.
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void fillSystem(HDC dc, const RECT &r, int colourIndex)
{
    fillSolid(dc, r, GetSysColor(colourIndex));
}

void hLine(HDC dc, int x, int y, int width, COLORREF colour)
{
    fillSolid(dc, RECT{x, y, x + width, y + 1}, colour);
}

void vLine(HDC dc, int x, int y, int height, COLORREF colour)
{
    fillSolid(dc, RECT{x, y, x + 1, y + height}, colour);
}

// With light 1 and dark 2 on a 10 x 10 rectangle at the origin, white covers 0 to 8 of the top row
// and left column; shadow covers 1 to 9 of row and column 9, then 2 to 8 of row and column 8. The
// top right and bottom left pixels keep what was there.
void raisedEdge(HDC dc, const RECT &r, int light, int dark)
{
    const COLORREF white = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    const int w = r.right - r.left, h = r.bottom - r.top;
    for (int i = 0; i < light; ++i) {
        hLine(dc, r.left + i, r.top + i, w - 2 * i - 1, white);
        vLine(dc, r.left + i, r.top + i, h - 2 * i - 1, white);
    }
    for (int i = 0; i < dark; ++i) {
        hLine(dc, r.left + i + 1, r.bottom - 1 - i, w - 2 * i - 1, shadow);
        vLine(dc, r.right - 1 - i, r.top + i + 1, h - 2 * i - 1, shadow);
    }
}

void buttonFace(HDC dc, const RECT &face, bool pushed)
{
    fillSystem(dc, face, COLOR_BTNFACE);
    if (pushed) {
        hLine(dc, face.left, face.top, face.right - face.left, GetSysColor(COLOR_BTNSHADOW));
        vLine(dc, face.left, face.top, face.bottom - face.top, GetSysColor(COLOR_BTNSHADOW));
    } else {
        raisedEdge(dc, face, 1, 2);
    }
}

void roundedFrame(HDC dc, const RECT &r)
{
    const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    const int w = r.right - r.left, h = r.bottom - r.top;
    hLine(dc, r.left + 1, r.top, w - 2, black);
    hLine(dc, r.left + 1, r.bottom - 1, w - 2, black);
    vLine(dc, r.left, r.top + 1, h - 2, black);
    vLine(dc, r.right - 1, r.top + 1, h - 2, black);
}

} // namespace platform::controls

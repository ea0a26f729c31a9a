// The STATIC class: text, filled rectangles, frames and icons.
#include <windows.h>

#include <algorithm>

#include "control_common.h"
#include "controls.h"
#include "controls_internal.h"

namespace platform::controls {

namespace {

// Holds only the icon itself; the text and the style are read from the window at each use, so a
// change to them needs no more than a repaint.
class Static : public Control {
public:
    HICON icon = 0;

    LRESULT handle(HWND, UINT, WPARAM, LPARAM);

private:
public:
    void paint(HWND, HDC); // called by the class's window procedure
    RECT textExtent(HWND);

private:
    void setIcon(HWND, HICON);
};

DWORD kindOf(HWND h)
{
    // The low four bits are a number, not flags, so a kind is compared with == and never tested
    // with &.
    return styleOf(h) & 0x0F;
}

// Paint and textExtent both take their format from here, so that the measured text breaks into the
// same lines as the drawn text. Only SS_LEFTNOWORDWRAP and SS_SIMPLE do without word breaks.
UINT textFormat(DWORD style)
{
    UINT f = 0;
    switch (style & 0x0F) {
    case SS_CENTER: f = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS; break;
    case SS_RIGHT: f = DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS; break;
    case SS_LEFTNOWORDWRAP: f = DT_LEFT | DT_EXPANDTABS; break;
    case SS_SIMPLE: f = DT_LEFT | DT_SINGLELINE; break;
    default: f = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS; break;
    }
    // Without DT_NOPREFIX, DrawText takes a single '&' as the mark of a mnemonic and underlines
    // the next character.
    if (style & SS_NOPREFIX) f |= DT_NOPREFIX;
    return f;
}

bool isText(DWORD kind)
{
    return kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT || kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP;
}

// The box a static's text is laid out and drawn in: its client area, less
// what reaches past its parent's right edge, where no word of it would show.
RECT textBox(HWND h)
{
    RECT box;
    GetClientRect(h, &box);
    HWND parent = GetParent(h);
    if (parent && (styleOf(h) & WS_CHILD)) {
        RECT shown;
        GetClientRect(parent, &shown);
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        ScreenToClient(parent, &origin);
        // The origin is now in the parent's client coordinates. A static 100 wide at x = 150 in a
        // parent 200 wide gets min(100, 200 - 150) = 50 as its right edge. The max keeps the box
        // from turning inside out when the static starts beyond the parent's edge.
        box.right = std::max<LONG>(box.left, std::min<LONG>(box.right, shown.right - origin.x));
    }
    return box;
}

// The colour of the rectangle and frame kinds: black, the desktop's, white.
int shapeColour(DWORD kind)
{
    switch (kind) {
    case SS_BLACKRECT:
    case SS_BLACKFRAME: return COLOR_WINDOWFRAME;
    case SS_GRAYRECT:
    case SS_GRAYFRAME: return COLOR_BACKGROUND;
    default: return COLOR_WINDOW;
    }
}

void Static::paint(HWND h, HDC dc)
{
    Window *w = windows().get(h);
    if (!w) return;
    RECT client;
    GetClientRect(h, &client);
    const DWORD kind = kindOf(h);
    switch (kind) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT: fillSystem(dc, client, shapeColour(kind)); return;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: {
        HBRUSH b = CreateSolidBrush(GetSysColor(shapeColour(kind)));
        FrameRect(dc, &client, b);
        DeleteObject(b);
        return;
    }
    default: break;
    }
    // The shape kinds have returned by now: they use fixed system colours and their parent is not
    // asked.
    HBRUSH background = askColours(h, dc, CTLCOLOR_STATIC);
    if (kind == SS_ICON) {
        FillRect(dc, &client, background);
        if (icon) DrawIcon(dc, 0, 0, icon);
        return;
    }
    if (!isText(kind)) return;
    FillRect(dc, &client, background);
    FontSelection f(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // This has to follow askColours, so that the grey of a disabled static wins over a text colour
    // set there.
    if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT box = textBox(h);
    DrawText(dc, w->text.c_str(), -1, &box, textFormat(w->style));
}

RECT Static::textExtent(HWND h)
{
    RECT extent{};
    Window *w = windows().get(h);
    // Kinds without text, and a window that is gone, give an empty rectangle.
    if (!w || !isText(kindOf(h))) return extent;
    const RECT box = textBox(h);
    extent = box;
    HDC dc = GetDC(h);
    {
        // The inner block ends the font selection before ReleaseDC gives the device context back.
        FontSelection f(dc, font);
        // DT_CALCRECT draws nothing and fits the rectangle to the text, starting from the box's
        // left edge whatever the alignment.
        DrawText(dc, w->text.c_str(), -1, &extent, textFormat(w->style) | DT_CALCRECT);
    }
    ReleaseDC(h, dc);
    // Centred and right-aligned lines sit in the box as paint puts them.
    const int width = extent.right - extent.left;
    // In a box from 0 to 100, text 40 wide runs from 30 to 70 when centred and from 60 to 100 when
    // right-aligned.
    if (textFormat(w->style) & DT_CENTER) extent.left = box.left + (box.right - box.left - width) / 2;
    else if (textFormat(w->style) & DT_RIGHT) extent.left = box.right - width;
    extent.right = extent.left + width;
    return extent;
}

void Static::setIcon(HWND h, HICON i)
{
    // Only the handle is replaced and the old icon is not destroyed, so STM_SETICON can hand it
    // back to its sender. A null icon leaves the window's size alone.
    icon = i;
    // An icon control takes the icon's size, whatever its template said.
    if (i) resizeTo(h, iconSize(i));
    InvalidateRect(h, nullptr, TRUE);
}

LRESULT Static::handle(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    if (handleFontMessage(h, *this, message, wParam, lParam, r)) return r;
    switch (message) {
    case WM_CREATE: {
        Window *w = windows().get(h);
        // For an icon control the window text is the name of the icon resource, and paint never
        // draws it as text.
        if (w && kindOf(h) == SS_ICON && !w->text.empty()) setIcon(h, LoadIcon(w->instance, w->text.c_str()));
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETTEXT:
        // The default processing stores the new text, so it comes before the repaint is asked for.
        DefWindowProc(h, message, wParam, lParam);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case STM_SETICON: {
        HICON old = icon;
        setIcon(h, HICON(wParam));
        return old;
    }
    case STM_GETICON: return icon;
    default: return DefWindowProc(h, message, wParam, lParam);
    }
}


} // namespace

void registerStaticClass()
{
    registerControlClass("STATIC", controlProc<Static>, IDC_ARROW);
}

} // namespace platform::controls

RECT platform::staticTextExtent(HWND h)
{
    // A window without this class's state gives an empty rectangle, as a static without text does.
    controls::Static *s = controls::stateOf<controls::Static>(h);
    return s ? s->textExtent(h) : RECT{};
}

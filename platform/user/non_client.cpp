/*
 * Draws everything of a window outside its client area and carries out the system commands that
 * the caption and its boxes give rise to. Painting starts in paintNonClient, which takes the frame
 * insets from the window's styles, opens a window DC with its origin at the window's top left
 * corner, and draws the band first and the caption inside it. The helpers share no state beyond
 * that DC, and colours are looked up at each call. Commands take a separate path, which ends in a
 * message, a menu or the move loop.
 */
#include "non_client.h"

#include <algorithm>

#include "core/context.h"
#include "frame_metrics.h"
#include "gdi/font.h"
#include "user/menus/menu.h"
#include "window_manager.h"

namespace platform {

namespace {

// Empty or inverted rectangles draw nothing, so callers may pass boxes that a small window has
// squeezed away.
void fill(HDC dc, const RECT &r, COLORREF colour)
{
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void frame(HDC dc, const RECT &r, COLORREF colour)
{
    HBRUSH b = CreateSolidBrush(colour);
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

// The frame band: an outer black line, `frameWidth - 2` pixels of colour and
// an inner black line.  A sizing frame also has the notches that mark where
// its corners begin.
void paintBand(HDC dc, const RECT &r, int frameWidth, COLORREF colour, bool notches)
{
    const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    frame(dc, r, black);
    if (frameWidth < 2) return;
    // With frameWidth 5 the black lines lie at insets 0 and 4 and the colour at 1, 2 and 3.
    for (int i = 1; i < frameWidth - 1; ++i) frame(dc, RECT{r.left + i, r.top + i, r.right - i, r.bottom - i}, colour);
    frame(dc, RECT{r.left + frameWidth - 1, r.top + frameWidth - 1, r.right - frameWidth + 1, r.bottom - frameWidth + 1},
          black);
    if (!notches) return;
    // Notches are placed from 0, not from r.left and r.top, so r must start at the origin. With a
    // caption of 20 and a band of 4, at is 23; in a window 200 wide the notches fall at x = 23 and
    // x = 176, each 23 pixels from its edge.
    const int at = metrics::captionHeight + frameWidth - 1;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // In a smaller window the notches of opposite corners would cross, so none are drawn.
    if (w <= 2 * at || h <= 2 * at) return;
    for (int x : {at, w - 1 - at}) {
        fill(dc, RECT{x, 0, x + 1, frameWidth}, black);
        fill(dc, RECT{x, h - frameWidth, x + 1, h}, black);
    }
    for (int y : {at, h - 1 - at}) {
        fill(dc, RECT{0, y, frameWidth, y + 1}, black);
        fill(dc, RECT{w - frameWidth, y, w, y + 1}, black);
    }
}

// The system-menu box: grey, with the space bar (the key that opens it with Alt).
void paintSystemBox(HDC dc, const RECT &box)
{
    fill(dc, box, GetSysColor(COLOR_BTNFACE));
    const int cx = box.left + (box.right - box.left - 13) / 2;
    const int cy = box.top + (box.bottom - box.top - 4) / 2;
    // The shadow goes first, one pixel right and down. The bar then covers all of it but its last
    // column and last row.
    fill(dc, RECT{cx + 1, cy + 1, cx + 14, cy + 5}, GetSysColor(COLOR_BTNSHADOW));
    frame(dc, RECT{cx, cy, cx + 13, cy + 4}, GetSysColor(COLOR_WINDOWFRAME));
    fill(dc, RECT{cx + 1, cy + 1, cx + 12, cy + 3}, GetSysColor(COLOR_BTNHIGHLIGHT));
}

// A minimize or maximize box: a raised grey button with a black triangle.
void paintSizeBox(HDC dc, const RECT &box, bool up)
{
    fill(dc, box, GetSysColor(COLOR_BTNFACE));
    const COLORREF white = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    fill(dc, RECT{box.left, box.top, box.right - 1, box.top + 1}, white);
    fill(dc, RECT{box.left, box.top, box.left + 1, box.bottom - 1}, white);
    fill(dc, RECT{box.left + 1, box.bottom - 2, box.right, box.bottom}, shadow);
    fill(dc, RECT{box.right - 2, box.top + 1, box.right, box.bottom}, shadow);
    const int cx = (box.left + box.right - 1) / 2, cy = (box.top + box.bottom) / 2;
    const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    // The rows are 1, 3, 5 and 7 pixels wide. Both directions fill rows cy - 2 to cy + 1: the
    // upward triangle has its tip in the top row, the downward one in the bottom row.
    for (int i = 0; i < 4; ++i) {
        const int y = up ? cy - 2 + i : cy + 1 - i;
        fill(dc, RECT{cx - i, y, cx + i + 1, y + 1}, black);
    }
}

// Each box drawn takes its width off the text rectangle, so the title is centred in the room left
// between the boxes.
void paintCaption(HDC dc, Window &w, const RECT &caption, bool active)
{
    const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    fill(dc, caption, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    // This row lies just below the caption rectangle; paintNonClient leaves it free by ending the
    // caption at in.top - 1.
    fill(dc, RECT{caption.left, caption.bottom, caption.right, caption.bottom + 1}, black);
    RECT text = caption;
    const int button = metrics::captionButton;
    if (w.style & WS_SYSMENU) {
        paintSystemBox(dc, RECT{caption.left, caption.top, caption.left + button - 1, caption.bottom});
        fill(dc, RECT{caption.left + button - 1, caption.top, caption.left + button, caption.bottom}, black);
        text.left += button;
    }
    if (!w.isChild() && (w.style & WS_SYSMENU) && !hasModalFrame(w.style, w.exStyle)) {
        // Boxes are taken from the right edge inwards. Without a maximize box, the minimize box
        // moves into the corner.
        if (w.style & WS_MAXIMIZEBOX) {
            text.right -= button;
            paintSizeBox(dc, RECT{text.right + 1, caption.top, text.right + button, caption.bottom}, true);
            fill(dc, RECT{text.right, caption.top, text.right + 1, caption.bottom}, black);
        }
        if (w.style & WS_MINIMIZEBOX) {
            text.right -= button;
            paintSizeBox(dc, RECT{text.right + 1, caption.top, text.right + button, caption.bottom}, false);
            fill(dc, RECT{text.right, caption.top, text.right + 1, caption.bottom}, black);
        }
    }
    if (w.text.empty()) return;
    HGDIOBJ old = SelectObject(dc, systemFontHandle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // DT_NOPREFIX shows an ampersand in a title as it is instead of underlining the next letter.
    DrawText(dc, w.text.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

} // namespace

// Does nothing for a window that is gone, not visible or without a frame, so callers need not
// check first.
void paintNonClient(HWND h, bool active)
{
    WindowManager &wm = windows();
    Window *w = wm.get(h);
    if (!w || !wm.isVisible(h)) return;
    const FrameInsets in = frameInsets(w->style, w->exStyle);
    if (!in.left && !in.top) return;
    HDC dc = GetWindowDC(h);
    const RECT r{0, 0, w->rect.width(), w->rect.height()};
    const bool modal = hasModalFrame(w->style, w->exStyle);
    const bool sizing = !modal && (w->style & WS_THICKFRAME);
    // A dialog's frame takes the colour of its caption; a sizing frame, the border colour.
    COLORREF band = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    if (sizing) band = GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
    paintBand(dc, r, in.left, band, sizing);
    if (hasCaption(w->style)) {
        const int f = in.left;
        paintCaption(dc, *w, RECT{f, f, r.right - f, in.top - 1}, active);
    }
    ReleaseDC(h, dc);
}

// The menu commands read the window's style at once, so h must name an existing window.
LRESULT defaultSystemCommand(HWND h, WORD command, WPARAM wParam, LPARAM lParam)
{
    switch (command) {
    case SC_CLOSE:
        windows().send(h, WM_CLOSE, 0, 0);
        return 0;
    case SC_KEYMENU:
        // Alt+Space opens the system menu; other Alt+letters would open a menu bar, which no window here has.
        if (lParam == ' ' && (windows().get(h)->style & WS_SYSMENU))
            controls::trackSystemMenu(h, false, POINT{0, 0});
        return 0;
    case SC_MOUSEMENU:
        if (windows().get(h)->style & WS_SYSMENU)
            controls::trackSystemMenu(h, true, POINT{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))});
        return 0;
    case SC_MOVE:
        // The low four bits, already cleared in command, tell how the move began, so wParam itself
        // is tested: 0xF012 (SC_MOVE + HTCAPTION) is a mouse drag, 0xF010 a keyboard move.
        controls::trackMove(h, (wParam & 0x000F) == HTCAPTION);
        return 0;
    default:
        return 0;
    }
}

} // namespace platform

// DefWindowProc: what a window does with the messages its procedure leaves alone.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/context.h"
#include "gdi/gdi_state.h"
#include "frame_metrics.h"
#include "non_client.h"
#include "user_state.h"
#include "window_manager.h"

using namespace platform;

namespace {

// Takes screen coordinates and works inwards by elimination: outside the window, client area,
// caption, and what is left is border. The caller has already checked that the window exists.
LRESULT hitTest(HWND h, Point p)
{
    WindowManager &wm = windows();
    Window *w = wm.get(h);
    if (!w->rect.contains(p)) return HTNOWHERE;
    Rect client = wm.clientRect(h);
    if (client.contains(p)) return HTCLIENT;
    if (hasCaption(w->style)) {
        FrameInsets in = frameInsets(w->style, w->exStyle);
        // The caption starts below the top border, whose thickness is taken from the left inset
        // because the top inset covers the caption too. It ends where the client area begins.
        Rect caption{w->rect.left + in.left, w->rect.top + in.left, w->rect.right - in.right, client.top};
        if (caption.contains(p)) {
            // The system menu's box lies within the caption, so it is tested before HTCAPTION is
            // returned.
            if ((w->style & WS_SYSMENU) && p.x < caption.left + metrics::captionButton) return HTSYSMENU;
            return HTCAPTION;
        }
    }
    return HTBORDER;
}

void brushFill(HDC dc, HWND h, HBRUSH background)
{
    if (!background) return;
    HBRUSH brush = background;
    bool temporary = false;
    // A real brush handle comes first; only a value that is no brush is read as a colour.
    // COLOR_WINDOW is 5, so a class names it as 6 and the 1 is taken off again. Zero can thus mean
    // no background.
    if (!gdiState().brush(background) && background <= COLOR_BTNHIGHLIGHT + 1) {
        // A system colour index + 1, as classes may name their background.
        brush = CreateSolidBrush(GetSysColor(background - 1));
        temporary = true;
    }
    RECT r;
    GetClientRect(h, &r);
    FillRect(dc, &r, brush);
    // Only the brush made here is deleted; the class goes on using its own.
    if (temporary) DeleteObject(brush);
}

} // namespace

extern "C" LRESULT WINAPI DefWindowProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowManager &wm = windows();
    Window *w = wm.get(h);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE: {
        auto *cs = reinterpret_cast<const CREATESTRUCT *>(lParam);
        // A resource ordinal is a number in a pointer's place and must not be read as a string.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE:
        return 0;
    case WM_NCPAINT:
        // A child counts as active when its top-level window is, but only while the application
        // itself is active.
        paintNonClient(h, wm.activeWindow() == wm.topLevelOf(h) && wm.applicationActive());
        return 0;
    case WM_NCACTIVATE:
        if (hasCaption(w->style)) paintNonClient(h, wParam != 0);
        return TRUE;
    case WM_NCHITTEST:
        // The halves are signed, as a window may lie left of or above the screen's origin: 0xFFF6
        // is -10, not 65526.
        return hitTest(h, Point{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))});
    case WM_ERASEBKGND:
        // Zero tells the sender that the background has not been erased.
        if (!w->windowClass || !w->windowClass->background) return 0;
        brushFill(HDC(wParam), h, w->windowClass->background);
        return 1;
    case WM_PAINT: {
        // The empty pair marks the window as painted; without it WM_PAINT would keep coming.
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(h);
        return 0;
    case WM_SETCURSOR: {
        // The parent is asked first, and through its own default processing its parent in turn.
        // TRUE from above ends the matter; FALSE lets this window set its class's cursor.
        if (w->isChild() && wm.send(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        WORD hit = LOWORD(lParam);
        if (hit == HTCLIENT) {
            if (w->windowClass && w->windowClass->cursor) {
                SetCursor(w->windowClass->cursor);
                return TRUE;
            }
            return FALSE;
        }
        if (hit != HTNOWHERE) SetCursor(LoadCursor(0, IDC_ARROW));
        return FALSE;
    }
    case WM_MOUSEACTIVATE:
        if (w->isChild()) {
            // A parent's answer other than zero decides whether the click activates; zero leaves
            // it to the default below.
            LRESULT r = wm.send(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !w->isChild()) SetFocus(h);
        return 0;
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (hasCaption(w->style) && wm.isVisible(h)) w->nonClientDirty = true;
        return TRUE;
    case WM_GETTEXT: {
        // The size counts the closing zero: with room for 5, "Notepad" is copied as "Note" and 4
        // is returned. A size of zero has to leave here, or the subtraction below would wrap
        // round.
        if (wParam == 0 || !lParam) return 0;
        auto *buffer = reinterpret_cast<char *>(lParam);
        std::size_t n = std::min<std::size_t>(w->text.size(), std::size_t(wParam) - 1);
        std::memcpy(buffer, w->text.data(), n);
        buffer[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(w->text.size());
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window, whichever of its children has the focus.
        if (wParam == VK_F4 && (DWORD(lParam) & (1u << 29))) wm.send(wm.topLevelOf(h), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCHAR:
        // Bit 29 is set while Alt is held. The character travels in lParam, and the cast to
        // uint8_t keeps codes above 127 from turning negative.
        if (wParam == ' ' || (DWORD(lParam) & (1u << 29)))
            wm.send(wm.topLevelOf(h), WM_SYSCOMMAND, SC_KEYMENU, LPARAM(uint8_t(wParam)));
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTSYSMENU) wm.send(h, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
        if (wParam == HTCAPTION) wm.send(h, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command may carry a hit code, as SC_MOVE + HTCAPTION does:
        // 0xF012 is masked to 0xF010. The full wParam goes along for code that needs those bits.
        return defaultSystemCommand(h, WORD(wParam & 0xFFF0), wParam, lParam);
    case WM_CTLCOLOR: {
        // The text colours are set in the sender's device context, while the brush is the return
        // value. It is a stock brush, so the sender need not delete it.
        HDC dc = HDC(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        // Scroll bar tracks are light grey (COLOR_SCROLLBAR), everything else white.
        return GetStockObject(HIWORD(lParam) == CTLCOLOR_SCROLLBAR ? LTGRAY_BRUSH : WHITE_BRUSH);
    }
    default:
        return 0;
    }
}

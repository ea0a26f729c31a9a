/* The saver window's default handling: the hidden cursor, the refused
 * deactivation and system commands, and the rules that end the saver. */
#include "frame/frima.h"
#include "password/password.h"

// Decides which input may end the saver and swallows what would end or cover it otherwise. Keys
// and clicks go straight to the confirmation, while mouse moves and deactivation must first pass a
// distance test. The three statics carry the pointer's origin and the running check from one
// message to the next.
static WORD originRecorded;
static POINT cursorOrigin;
static WORD closeCheckBusy;

static LRESULT DismissalAttempt(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Input arriving while the confirmation runs must not start a second one. After a yes the flag
    // stays set, so WM_CLOSE is posted once.
    if (closeCheckBusy) return 0;
    closeCheckBusy = 1;
    if (ConfirmSaverClose(saverWindow)) {
        PostMessage(window, WM_CLOSE, 0, 0);
    } else {
        closeCheckBusy = 0;
        SetFocus(window);
        // Forget the origin, so the next move measures from where the pointer is now instead of
        // asking again at once.
        if (message == WM_MOUSEMOVE) originRecorded = 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

static LRESULT MouseRule(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    POINT now;
    short dx, dy;

    // The first message only records the position, so a saver that has just started does not end
    // by itself.
    if (!originRecorded) {
        GetCursorPos(&cursorOrigin);
        originRecorded = 1;
        return DefWindowProc(window, message, wParam, lParam);
    }
    GetCursorPos(&now);
    dx = (short)(now.x - cursorOrigin.x);
    dy = (short)(now.y - cursorOrigin.y);
    if (dx < 0) dx = (short)-dx;
    if (dy < 0) dy = (short)-dy;
    // Horizontal and vertical distances are added: 2 and 1 make 3 and are ignored, 2 and 2 make 4
    // and count.
    if ((short)(dx + dy) <= 3) return DefWindowProc(window, message, wParam, lParam);
    return DismissalAttempt(window, message, wParam, lParam);
}

static void NudgeCursor(void)
{
    POINT at, moved;
    int x;

    GetCursorPos(&at);
    // From (100, 100) the pointer goes to (101, 101) and then to (101, 99).
    SetCursorPos(at.x + 1, at.y + 1);
    GetCursorPos(&moved);
    /* Where neither coordinate could grow (the bottom-right corner) go left instead. */
    x = (moved.x != at.x + 1 && moved.y != at.y + 1) ? at.x - 1 : at.x + 1;
    SetCursorPos(x, at.y - 1);
}

LRESULT SaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        break;

    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        if (wParam == 0) return MouseRule(window, message, wParam, lParam);
        break;

    case WM_SETCURSOR:
        SetCursor(0); /* no cursor at all */
        break;

    case WM_NCACTIVATE:
        // Refuse to look inactive, except during the confirmation, when activation may have to
        // pass to another window.
        if (wParam == 0 && !closeCheckBusy) return 0;
        break;

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return DismissalAttempt(window, message, wParam, lParam);

    case WM_SYSCOMMAND:
        if (GET_WM_SYSCOMMAND_CMD(wParam, lParam) == SC_SCREENSAVE || GET_WM_SYSCOMMAND_CMD(wParam, lParam) == SC_CLOSE)
            return 0;
        break;

    case WM_MOUSEMOVE:
        return MouseRule(window, message, wParam, lParam);

    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        NudgeCursor();
        return DismissalAttempt(window, message, wParam, lParam);
    }
    return DefWindowProc(window, message, wParam, lParam);
}

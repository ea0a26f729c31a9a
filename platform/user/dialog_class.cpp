// The dialog class ("#32770"): its window procedure, which gives the dialog
// procedure the first word, and the default processing (DefDlgProc) for what
// it leaves.
#include "dialog_class.h"

#include <windows.h>

#include "dialog_manager.h"
#include "window_manager.h"

using namespace platform;

namespace {

// Default processing of the dialog class, for what the dialog procedure leaves.
LRESULT defaultDialogProcessing(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive while the window is still being created, since createDialog
    // attaches the state afterwards.
    DialogState *s = dialogState(dialog);
    switch (message) {
    case WM_ACTIVATE:
        if (!s) break;
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND f = GetFocus();
            // Remembered on deactivation so that the next activation can return to the same
            // control.
            if (f && IsChild(dialog, f)) s->savedFocus = f;
        } else {
            // The remembered control may have been destroyed in the meantime, or belong elsewhere;
            // then the first tab stop takes the focus.
            HWND f = IsWindow(s->savedFocus) && IsChild(dialog, s->savedFocus) ? s->savedFocus
                                                                              : GetNextDlgTabItem(dialog, 0, FALSE);
            if (f) SetFocus(f);
        }
        return 0;
    case WM_SETFOCUS: {
        HWND f = s && IsWindow(s->savedFocus) ? s->savedFocus : GetNextDlgTabItem(dialog, 0, FALSE);
        if (f) SetFocus(f);
        return 0;
    }
    case WM_CLOSE:
        // Closing is turned into the Cancel command, so the dialog procedure decides whether the
        // dialog ends. The window is not destroyed here.
        SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(dialog, IDCANCEL), 0));
        return 0;
    case DM_GETDEFID:
        // The id is in the low word and DC_HASDEFID in the high word, so a caller must take the
        // word it wants.
        return s ? LRESULT(MAKELONG(s->defaultId, DC_HASDEFID)) : 0;
    case DM_SETDEFID:
        if (s) s->defaultId = WORD(wParam);
        showDefaultButton(dialog);
        return TRUE;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(dialog, &r);
        // The question goes to the dialog itself, so its procedure can answer with a brush of its
        // own; white stands in when no brush comes back.
        HBRUSH b = HBRUSH(SendMessage(dialog, WM_CTLCOLOR, WPARAM(wParam), MAKELPARAM(dialog, CTLCOLOR_DLG)));
        FillRect(HDC(wParam), &r, b ? b : HBRUSH(GetStockObject(WHITE_BRUSH)));
        return 1;
    }
    case WM_GETFONT:
        return s ? s->font : 0;
    }
    return DefWindowProc(dialog, message, wParam, lParam);
}

LRESULT CALLBACK dialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState *s = dialogState(dialog);
    if (s && s->proc) {
        // Cleared for each message, so that a result left by an earlier one is not returned for
        // this one.
        s->msgResult = 0;
        INT_PTR handled = s->proc(dialog, message, wParam, lParam);
        // The procedure may have destroyed the dialog and its state with it, so the old pointer
        // must not be used again.
        s = dialogState(dialog);
        if (handled) {
            // A few messages return the procedure's own value; the rest return DWL_MSGRESULT.
            if (message == WM_INITDIALOG || message == WM_CTLCOLOR) return handled;
            return s ? s->msgResult : 0;
        }
    }
    // Reached when the procedure returns zero, and also when there is no state or no procedure
    // yet.
    return defaultDialogProcessing(dialog, message, wParam, lParam);
}

} // namespace

namespace platform {

void registerDialogClass()
{
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = dialogWindowProc;
    wc.cbWndExtra = 30; // DLGWINDOWEXTRA
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "#32770";
    windows().registerClass(wc, true);
}

} // namespace platform

extern "C" {

LRESULT WINAPI DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // This skips dialogWindowProc, so a procedure that passes a message on from here does not get
    // that same message again.
    return defaultDialogProcessing(dialog, message, wParam, lParam);
}

} // extern "C"

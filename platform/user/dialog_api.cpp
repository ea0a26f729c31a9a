// Dialog boxes: DialogBox and EndDialog, dialog items, and the dialog class's
// default processing.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/context.h"
#include "dialog_manager.h"
#include "window_manager.h"

using namespace platform;

namespace {

std::string templateTraceName(LPCSTR name)
{
    return IS_INTRESOURCE(name) ? "dialog" + std::to_string(uintptr_t(name)) : std::string("dialog:") + name;
}

// Default processing of the dialog class, for what the dialog procedure leaves.
LRESULT defaultDialogProcessing(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState *s = dialogState(dialog);
    switch (message) {
    case WM_ACTIVATE:
        if (!s) break;
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsChild(dialog, f)) s->savedFocus = f;
        } else {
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
        SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(dialog, IDCANCEL), 0));
        return 0;
    case DM_GETDEFID:
        return s ? LRESULT(MAKELONG(s->defaultId, DC_HASDEFID)) : 0;
    case DM_SETDEFID:
        if (s) s->defaultId = WORD(wParam);
        showDefaultButton(dialog);
        return TRUE;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(dialog, &r);
        HBRUSH b = HBRUSH(SendMessage(dialog, WM_CTLCOLOR, WPARAM(wParam), MAKELPARAM(dialog, CTLCOLOR_DLG)));
        FillRect(HDC(wParam), &r, b ? b : HBRUSH(GetStockObject(WHITE_BRUSH)));
        return 1;
    }
    case WM_GETFONT:
        return s ? s->font : 0;
    }
    return DefWindowProc(dialog, message, wParam, lParam);
}

} // namespace

namespace platform {

LRESULT CALLBACK dialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState *s = dialogState(dialog);
    if (s && s->proc) {
        s->msgResult = 0;
        INT_PTR handled = s->proc(dialog, message, wParam, lParam);
        s = dialogState(dialog);
        if (handled) {
            // A few messages return the procedure's own value; the rest return DWL_MSGRESULT.
            if (message == WM_INITDIALOG || message == WM_CTLCOLOR) return handled;
            return s ? s->msgResult : 0;
        }
    }
    return defaultDialogProcessing(dialog, message, wParam, lParam);
}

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

int WINAPI DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    std::optional<DialogTemplate> t = loadDialogTemplate(instance, name);
    if (!t) return -1;
    return runModalDialog(*t, instance, owner, proc, param, templateTraceName(name));
}

int WINAPI DialogBox(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc)
{
    return DialogBoxParam(instance, name, owner, proc, 0);
}

void WINAPI EndDialog(HWND dialog, int result)
{
    DialogState *s = dialogState(dialog);
    if (!s) return;
    s->ended = true;
    s->result = result;
}

LRESULT WINAPI DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return defaultDialogProcessing(dialog, message, wParam, lParam);
}

HWND WINAPI GetDlgItem(HWND dialog, int id)
{
    Window *w = windows().get(dialog);
    if (!w) return 0;
    for (HWND c : w->children)
        if (Window *cw = windows().get(c); cw && cw->id == WORD(id)) return c;
    return 0;
}

int WINAPI GetDlgCtrlID(HWND h)
{
    Window *w = windows().get(h);
    return w && w->isChild() ? int(w->id) : 0;
}

int WINAPI GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size)
{
    return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

void WINAPI SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    SetWindowText(GetDlgItem(dialog, id), text);
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL *translated, BOOL isSigned)
{
    char text[32];
    if (translated) *translated = FALSE;
    if (!GetDlgItemText(dialog, id, text, sizeof text) && !GetDlgItem(dialog, id)) return 0;
    const char *p = text;
    while (*p == ' ') ++p;
    bool negative = false;
    if (isSigned && *p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9') return 0;
    long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > 65535) return 0;
    }
    while (*p == ' ') ++p;
    if (*p) return 0;
    if (negative) value = -value;
    if (isSigned ? (value < -32768 || value > 32767) : value > 65535) return 0;
    if (translated) *translated = TRUE;
    return UINT(WORD(value));
}

void WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    char text[16];
    std::snprintf(text, sizeof text, isSigned ? "%d" : "%u", isSigned ? int(int16_t(value)) : unsigned(WORD(value)));
    SetDlgItemText(dialog, id, text);
}

void WINAPI CheckDlgButton(HWND dialog, int id, UINT check)
{
    SendMessage(GetDlgItem(dialog, id), BM_SETCHECK, WPARAM(check), 0);
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id)
{
    return UINT(SendMessage(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0));
}

LRESULT WINAPI SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

void WINAPI MapDialogRect(HWND, LPRECT r)
{
    if (!r) return;
    r->left = dialogUnitsToPixelsX(r->left);
    r->right = dialogUnitsToPixelsX(r->right);
    r->top = dialogUnitsToPixelsY(r->top);
    r->bottom = dialogUnitsToPixelsY(r->bottom);
}

} // extern "C"

// Dialog boxes: DialogBox and EndDialog, and the dialog items.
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
    // Ordinal 101 gives "dialog101" and the name ABOUT gives "dialog:ABOUT", so a number and a
    // name cannot be confused.
    return IS_INTRESOURCE(name) ? "dialog" + std::to_string(uintptr_t(name)) : std::string("dialog:") + name;
}

} // namespace

extern "C" {

int WINAPI DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    std::optional<DialogTemplate> t = loadDialogTemplate(instance, name);
    // A template that cannot be loaded gives -1, the same value runModalDialog returns when the
    // dialog cannot be created.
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
    // Nothing is destroyed here. The loop in runModalDialog sees the flag once the current message
    // is done, so the dialog procedure can still use its controls after this call.
    s->ended = true;
    s->result = result;
}

HWND WINAPI GetDlgItem(HWND dialog, int id)
{
    Window *w = windows().get(dialog);
    if (!w) return 0;
    // Only direct children are searched, and the first match wins when an id occurs twice. Ids
    // compare as 16 bits, so -1 finds 65535.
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
    // An empty text and a missing control both give length zero. The second lookup tells them
    // apart, so that the buffer is not read when nothing was written to it.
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
        // Testing after each digit keeps value at or below 655359, so a long row of digits cannot
        // overflow it.
        if (value > 65535) return 0;
    }
    while (*p == ' ') ++p;
    // Only spaces may follow the number: "12 " is accepted and "12a" is not.
    if (*p) return 0;
    if (negative) value = -value;
    if (isSigned ? (value < -32768 || value > 32767) : value > 65535) return 0;
    // Set only after every test has passed, which lets a caller tell a real 0 from a failure.
    if (translated) *translated = TRUE;
    // The result is a 16-bit pattern: a signed "-5" comes back as 65531, and the caller casts it
    // to a 16-bit signed type.
    return UINT(WORD(value));
}

void WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    char text[16];
    // Only the low 16 bits count: 65535 is written as "-1" when signed and as "65535" otherwise.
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
    // The rectangle is converted in place, each edge on its own as a distance from zero.
    r->left = dialogUnitsToPixelsX(r->left);
    r->right = dialogUnitsToPixelsX(r->right);
    r->top = dialogUnitsToPixelsY(r->top);
    r->bottom = dialogUnitsToPixelsY(r->bottom);
}

} // extern "C"

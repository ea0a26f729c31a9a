// The dialog box keyboard interface: Tab and Shift+Tab over the tab stops,
// arrow keys inside a group, Enter for the default button, Esc for Cancel and
// the mnemonics of control texts.
#include <windows.h>

#include <vector>

#include "dialog_manager.h"
#include "kernel/ansi.h"
#include "window_manager.h"

using namespace platform;

namespace {

bool usable(HWND h)
{
    return IsWindowVisible(h) && IsWindowEnabled(h);
}

const std::vector<HWND> &controlsOf(HWND dialog)
{
    static const std::vector<HWND> none;
    Window *w = windows().get(dialog);
    return w ? w->children : none;
}

DWORD styleOf(HWND h)
{
    return DWORD(GetWindowLong(h, GWL_STYLE));
}

// The mnemonic of a control's text: the character after a single '&'.  Edits
// have none (and their text, a password perhaps, is not copied out for it).
char mnemonicOf(HWND h)
{
    if (hasClass(h, "EDIT")) return 0;
    char text[256];
    GetWindowText(h, text, sizeof text);
    for (const char *p = text; *p; ++p)
        if (*p == '&') {
            if (p[1] == '&') {
                ++p;
                continue;
            }
            return p[1];
        }
    return 0;
}

// Focus moves to a control; an edit's text is selected as a whole, and a push
// button that gets the focus shows itself as the default while it has it.
void focusControl(HWND control)
{
    if (!control) return;
    SetFocus(control);
    if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, -1));
}

void pressButton(HWND button)
{
    SendMessage(button, WM_KEYDOWN, VK_SPACE, 0);
    SendMessage(button, WM_KEYUP, VK_SPACE, LPARAM(0xC0000001));
}

bool handleMnemonic(HWND dialog, char c)
{
    const std::vector<HWND> controls = controlsOf(dialog);
    const char wanted = ansiUpper(c);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        HWND h = controls[i];
        char m = mnemonicOf(h);
        if (!m || ansiUpper(m) != wanted || !IsWindowVisible(h)) continue;
        if (hasClass(h, "STATIC")) {
            // A label hands its mnemonic to the control after it.
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                HWND next = controls[j];
                if (usable(next) && (styleOf(next) & WS_TABSTOP)) {
                    focusControl(next);
                    return true;
                }
            }
            return true;
        }
        if (!IsWindowEnabled(h)) return true;
        if (isPushButton(h)) {
            SendMessage(dialog, WM_COMMAND, WPARAM(GetDlgCtrlID(h)), MAKELPARAM(h, BN_CLICKED));
        } else {
            SetFocus(h);
            pressButton(h);
        }
        return true;
    }
    return false;
}

// The arrow keys pass over statics, group boxes included: they take no input
// and show no focus, so the focus would seem lost on them.  Later Windows
// versions skip them so; the focus stays where it is when the group holds
// nothing else.
HWND nextInGroupForArrows(HWND dialog, HWND from, bool previous)
{
    HWND next = from;
    for (std::size_t k = 0; k < controlsOf(dialog).size(); ++k) {
        next = GetNextDlgGroupItem(dialog, next, previous);
        if (!next || next == from || !(SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) return next;
    }
    return from;
}

void pressDefault(HWND dialog)
{
    HWND focus = GetFocus();
    WORD id;
    if (focus && IsChild(dialog, focus) && isPushButton(focus))
        id = WORD(GetDlgCtrlID(focus));
    else
        id = LOWORD(SendMessage(dialog, DM_GETDEFID, 0, 0));
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessage(dialog, WM_COMMAND, id, MAKELPARAM(button, BN_CLICKED));
}

} // namespace

extern "C" {

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    const std::vector<HWND> &c = controlsOf(dialog);
    if (c.empty()) return 0;
    int n = int(c.size());
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (c[std::size_t(i)] == control) start = i;
    if (start < 0) start = previous ? 0 : n - 1;
    for (int k = 1; k <= n; ++k) {
        int i = ((start + (previous ? -k : k)) % n + n) % n;
        HWND h = c[std::size_t(i)];
        if (usable(h) && (styleOf(h) & WS_TABSTOP)) return h;
    }
    return 0;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    const std::vector<HWND> &c = controlsOf(dialog);
    int n = int(c.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (c[std::size_t(i)] == control) at = i;
    if (at < 0) return 0;
    // The group runs from a control with WS_GROUP up to the next one that has it.
    int first = at;
    while (first > 0 && !(styleOf(c[std::size_t(first)]) & WS_GROUP)) --first;
    int last = at + 1;
    while (last < n && !(styleOf(c[std::size_t(last)]) & WS_GROUP)) ++last;
    int size = last - first;
    for (int k = 1; k < size; ++k) {
        int i = first + ((at - first + (previous ? -k : k)) % size + size) % size;
        if (usable(c[std::size_t(i)])) return c[std::size_t(i)];
    }
    return control;
}

BOOL WINAPI IsDialogMessage(HWND dialog, LPMSG msg)
{
    if (!msg || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;

    LRESULT code = msg->hwnd ? SendMessage(msg->hwnd, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(msg)) : 0;
    if (msg->message == WM_KEYDOWN && !(code & DLGC_WANTMESSAGE)) {
        HWND focus = GetFocus();
        switch (msg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) break;
            focusControl(GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0));
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (code & DLGC_WANTARROWS) break;
            if (focus && IsChild(dialog, focus)) {
                HWND next = nextInGroupForArrows(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
                if (next && next != focus) {
                    focusControl(next);
                    if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) pressButton(next);
                }
            }
            return TRUE;
        case VK_RETURN:
            pressDefault(dialog);
            return TRUE;
        case VK_ESCAPE:
            SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(dialog, IDCANCEL), 0));
            return TRUE;
        default:
            break;
        }
    }
    if (msg->message == WM_SYSCHAR && msg->wParam != ' ' && handleMnemonic(dialog, char(msg->wParam))) return TRUE;
    if (msg->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) && msg->wParam > ' ' &&
        handleMnemonic(dialog, char(msg->wParam)))
        return TRUE;

    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

} // extern "C"

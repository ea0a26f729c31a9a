// MessageBox: a modal dialog made in memory, laid out around its text like
// Windows 3.1's, in the System font, run by the dialog manager.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "gdi/font.h"
#include "user/dialog_manager.h"
#include "user/frame_metrics.h"

namespace platform {

namespace {

constexpr WORD iconId = 20, textId = 0xFFFF;

struct ButtonKind {
    int id;
    const char *label;
};

// MessageBox fills one on its stack and passes its address through the dialog manager to
// messageBoxProc. The buttons stand in the order they appear, left to right.
struct Box {
    UINT type = 0;
    std::vector<ButtonKind> buttons;
    std::size_t defaultButton = 0;
    LPCSTR icon = nullptr;
};

// Unlisted types get OK alone, so the list is never empty; MessageBox counts on that when it takes
// size() - 1 as the highest default.
std::vector<ButtonKind> buttonsFor(UINT type)
{
    const ButtonKind ok{IDOK, "OK"}, cancel{IDCANCEL, "Cancel"}, abort{IDABORT, "&Abort"}, retry{IDRETRY, "&Retry"},
        ignore{IDIGNORE, "&Ignore"}, yes{IDYES, "&Yes"}, no{IDNO, "&No"};
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {ok, cancel};
    case MB_ABORTRETRYIGNORE: return {abort, retry, ignore};
    case MB_YESNOCANCEL: return {yes, no, cancel};
    case MB_YESNO: return {yes, no};
    case MB_RETRYCANCEL: return {retry, cancel};
    default: return {ok};
    }
}

// Null stands for no icon: templateFor then leaves out the icon control and layOut keeps no room
// for it.
LPCSTR iconFor(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

bool hasButton(const Box &box, int id)
{
    return std::any_of(box.buttons.begin(), box.buttons.end(), [id](const ButtonKind &b) { return b.id == id; });
}

DialogTemplate templateFor(const Box &box, LPCSTR text, LPCSTR caption)
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    if (box.type & MB_SYSTEMMODAL) t.style |= DS_SYSMODAL;
    t.caption = caption ? caption : "Error";
    // Sizes and places are worked out in pixels when the box opens.
    auto item = [](const char *cls, DWORD style, WORD id, const char *label) {
        DialogItemTemplate i;
        i.className = cls;
        i.style = WS_CHILD | WS_VISIBLE | style;
        i.id = id;
        i.text.text = label ? label : "";
        return i;
    };
    if (box.icon) t.items.push_back(item("STATIC", SS_ICON, iconId, nullptr));
    // SS_NOPREFIX shows an & in the text as it is. layOut measures with DT_NOPREFIX to match, or
    // the width would come out wrong.
    t.items.push_back(item("STATIC", (box.icon ? SS_LEFT : SS_CENTER) | SS_NOPREFIX | WS_GROUP, textId, text));
    for (std::size_t i = 0; i < box.buttons.size(); ++i) {
        // WS_GROUP on the first button ends the text's group and starts one for the buttons, so
        // the arrow keys move among the buttons.
        DWORD style = (i == box.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | (i == 0 ? WS_GROUP : 0);
        t.items.push_back(item("BUTTON", style, WORD(box.buttons[i].id), box.buttons[i].label));
    }
    return t;
}

void place(HWND control, int x, int y, int w, int h)
{
    MoveWindow(control, x, y, w, h, FALSE);
}

// Sizes the box to its text: the icon at the left, the text beside it broken
// into lines no wider than about five eighths of the screen, the buttons
// centred below; the whole centred on the screen.
void layOut(HWND dialog, const Box &box)
{
    const HFONT font = systemFontHandle();
    // The controls get the same font that is selected for measuring below, so that the sizes fit
    // what they draw.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) SendMessage(c, WM_SETFONT, font, FALSE);

    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    const int cx = tm.tmAveCharWidth, cy = tm.tmHeight;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);

    const int iconSpace = box.icon ? metrics::icon + 2 * cx : 0;
    const int textLeft = 2 * cx + iconSpace;
    // On a 640-pixel screen with cx 8 and no icon this is 400 - 16 - 16 = 368. The floor of eight
    // characters keeps the width positive on a narrow screen.
    const int widest = std::max(screenWidth * 5 / 8 - textLeft - 2 * cx, 8 * cx);
    char text[1024];
    GetDlgItemText(dialog, textId, text, sizeof text);
    RECT tr{0, 0, widest, 0};
    DrawText(dc, text, -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    const int textWidth = tr.right, textHeight = std::max(int(tr.bottom), cy);

    int labelWidth = 0;
    for (const ButtonKind &b : box.buttons) {
        RECT r{0, 0, 0, 0};
        // No DT_NOPREFIX here: the & of "&Yes" marks the underlined letter and takes no width.
        DrawText(dc, b.label, -1, &r, DT_CALCRECT | DT_SINGLELINE);
        labelWidth = std::max(labelWidth, int(r.right));
    }
    char caption[256];
    GetWindowText(dialog, caption, sizeof caption);
    const int captionWidth = LOWORD(GetTextExtent(dc, caption, lstrlen(caption))) + metrics::captionButton + 2 * cx;
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);

    const int buttonWidth = std::max(labelWidth + 2 * cx, 9 * cx);
    // With cy 16 this is 228 / 8 = 28; adding 4 rounds to the nearest pixel.
    const int buttonHeight = (cy * 14 + 4) / 8; // fourteen dialog units, as dialogs' buttons are
    const int gap = 3 * cx;
    const int n = int(box.buttons.size());
    // Gaps stand only between buttons: three of 72 with gaps of 24 take 216 + 48 = 264.
    const int rowWidth = n * buttonWidth + (n - 1) * gap;

    const int contentHeight = std::max(textHeight, box.icon ? metrics::icon : 0);
    // The widest of text, button row and title decides, each with its margins.
    const int clientWidth = std::max({textLeft + textWidth + 2 * cx, rowWidth + 4 * cx, captionWidth});
    const int buttonTop = cy + contentHeight + cy;
    const int clientHeight = buttonTop + buttonHeight + 3 * cy / 4;

    // The icon and the text are each centred on the height of the taller one, so a single line
    // sits beside the icon's middle.
    if (box.icon) place(GetDlgItem(dialog, iconId), 2 * cx, cy + (contentHeight - metrics::icon) / 2, 0, 0);
    const int textX = box.icon ? textLeft : (clientWidth - textWidth) / 2;
    place(GetDlgItem(dialog, textId), textX, cy + (contentHeight - textHeight) / 2, textWidth, textHeight);
    int x = (clientWidth - rowWidth) / 2;
    for (const ButtonKind &b : box.buttons) {
        place(GetDlgItem(dialog, b.id), x, buttonTop, buttonWidth, buttonHeight);
        x += buttonWidth + gap;
    }
    if (box.icon) SendDlgItemMessage(dialog, iconId, STM_SETICON, LoadIcon(0, box.icon), 0);

    // MoveWindow takes the outer size, so the frame and caption are added to the client size.
    const FrameInsets in = frameInsets(DWORD(GetWindowLong(dialog, GWL_STYLE)), DWORD(GetWindowLong(dialog, GWL_EXSTYLE)));
    const int w = clientWidth + in.left + in.right, h = clientHeight + in.top + in.bottom;
    // The floor of 0 keeps the top left corner on the screen when the box is larger than the
    // screen.
    MoveWindow(dialog, std::max(0, (screenWidth - w) / 2), std::max(0, (screenHeight - h) / 2), w, h, FALSE);
}

INT_PTR CALLBACK messageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // The pointer stays good because MessageBox is still inside runModalDialog while this
        // runs.
        const Box &box = *reinterpret_cast<const Box *>(lParam);
        layOut(dialog, box);
        // Without a Cancel button only a plain OK box may be closed from its menu.
        if (!hasButton(box, IDCANCEL) && (box.type & MB_TYPEMASK) != MB_OK)
            EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        MessageBeep(box.type & MB_ICONMASK);
        // The FALSE returned below tells the dialog manager that the focus is already set; TRUE
        // would let it choose a control itself.
        SetFocus(GetDlgItem(dialog, box.buttons[box.defaultButton].id));
        return FALSE;
    }
    case WM_COMMAND: {
        // The box's buttons are its only controls with these ids.
        int id = int(wParam);
        if (id == IDCANCEL && !GetDlgItem(dialog, IDCANCEL)) {
            // Esc (and Close) mean Cancel; a box without one takes them as OK
            // when OK is its only button, and ignores them otherwise.
            if (!GetDlgItem(dialog, IDOK)) return TRUE;
            id = IDOK;
        }
        // The ids IDOK to IDNO run from 1 to 7. The GetDlgItem test keeps an id that has no button
        // here from ending the box and becoming its result.
        if (id >= IDOK && id <= IDNO && GetDlgItem(dialog, id)) EndDialog(dialog, id);
        return TRUE;
    }
    default: return FALSE;
    }
}

} // namespace

} // namespace platform

extern "C" int WINAPI MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    using namespace platform;
    Box box;
    box.type = type;
    box.buttons = buttonsFor(type);
    // MB_DEFBUTTON2 is 0x100 and gives index 1. MB_DEFBUTTON3 on a two-button box gives 2, which
    // is brought down to 1.
    box.defaultButton = std::min<std::size_t>((type & MB_DEFMASK) >> 8, box.buttons.size() - 1);
    box.icon = iconFor(type);
    const DialogTemplate t = templateFor(box, text ? text : "", caption);
    const HINSTANCE instance = owner ? HINSTANCE(GetWindowWord(owner, GWW_HINSTANCE)) : 0;
    const int result = runModalDialog(t, instance, owner, messageBoxProc, reinterpret_cast<LPARAM>(&box), "messagebox");
    // A negative result from the dialog manager becomes 0, the value by which MessageBox reports
    // failure.
    return result < 0 ? 0 : result;
}

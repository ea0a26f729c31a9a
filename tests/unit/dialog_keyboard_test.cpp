// The dialog manager's keyboard interface on a dialog of the test's own: Tab
// and Shift+Tab over the tab stops, arrow keys inside a group, mnemonics of
// buttons and labels, Enter for the default button and Esc for Cancel, each
// key given in the dialog's own modal loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "control_test_support.h"
#include "user/dialog_manager.h"
#include "user/dialog_template.h"

using namespace platform;
using platform::testing::ControlBench;
using platform::testing::Heard;

namespace {

enum : uint16_t { idLabel = 10, idName = 11, idRed = 20, idGreen = 21, idBlue = 22, idLoud = 30, idHelp = 40 };

DialogItemTemplate item(const char *cls, uint16_t id, const char *text, uint32_t style, int y, int x = 8)
{
    DialogItemTemplate i;
    i.className = cls;
    i.id = id;
    i.text.text = text;
    i.style = WS_CHILD | WS_VISIBLE | style;
    i.x = x;
    i.y = y;
    i.cx = 50;
    i.cy = 12;
    return i;
}

// A label and its edit, a group of three radio buttons, a check box, and the
// push buttons (Help disabled).  Tab stops: Name, Red, Loud, OK, Cancel.
DialogTemplate keyboardDialog()
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.x = 10;
    t.y = 10;
    t.cx = 150;
    t.cy = 110;
    t.caption = "Keys";
    t.items = {
        item("STATIC", idLabel, "&Name:", SS_LEFT, 6),
        item("EDIT", idName, "", WS_BORDER | WS_TABSTOP, 6, 60),
        item("BUTTON", idRed, "&Red", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 22),
        item("BUTTON", idGreen, "&Green", BS_AUTORADIOBUTTON, 34),
        item("BUTTON", idBlue, "Bl&ue", BS_AUTORADIOBUTTON, 46),
        item("BUTTON", idLoud, "&Loud", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 60),
        item("BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 80),
        item("BUTTON", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 80, 60),
        item("BUTTON", idHelp, "&Help", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 94),
    };
    return t;
}

// One key as the keyboard gives it: "Tab", "Shift+Tab", "Down", "Up",
// "Enter", "Esc", a letter typed ("g"), or a letter with Alt ("Alt+g").
std::vector<InputEvent> keystrokes(const std::string &key)
{
    auto down = [](int vk, char ch = 0) { return InputEvent{InputEvent::Kind::KeyDown, {}, 0, vk, ch}; };
    auto up = [](int vk) { return InputEvent{InputEvent::Kind::KeyUp, {}, 0, vk, 0}; };
    auto press = [&](int vk, char ch = 0) { return std::vector<InputEvent>{down(vk, ch), up(vk)}; };
    if (key == "Tab") return press(VK_TAB, '\t');
    if (key == "Shift+Tab") return {down(VK_SHIFT), down(VK_TAB, '\t'), up(VK_TAB), up(VK_SHIFT)};
    if (key == "Down") return press(VK_DOWN);
    if (key == "Up") return press(VK_UP);
    if (key == "Enter") return press(VK_RETURN, '\r');
    if (key == "Esc") return press(VK_ESCAPE, 0x1B);
    if (key.rfind("Alt+", 0) == 0) {
        char c = key[4];
        int vk = c - 'a' + 'A';
        return {down(VK_MENU), down(vk, c), up(vk), up(VK_MENU)};
    }
    return press(key[0] - 'a' + 'A', key[0]);
}

std::vector<WORD> *commands = nullptr;

INT_PTR CALLBACK recordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && HIWORD(lParam) == BN_CLICKED && commands) commands->push_back(LOWORD(wParam));
    return message == WM_INITDIALOG || message == WM_COMMAND;
}

struct KeyboardCase {
    const char *name;
    std::vector<std::string> keys;
    std::vector<int> focusAfter;    // the control with the focus after each key
    std::vector<WORD> clicked;      // the buttons the dialog procedure was told of (BN_CLICKED), in order
    std::vector<int> checked = {};  // the buttons checked at the end
};

const KeyboardCase kCases[] = {
    {"Tab visits the tab stops in order, skipping the disabled one, and wraps",
     {"Tab", "Tab", "Tab", "Tab", "Tab"}, {idRed, idLoud, IDOK, IDCANCEL, idName}, {}},
    {"Shift+Tab goes back and wraps", {"Shift+Tab", "Shift+Tab"}, {IDCANCEL, IDOK}, {}},
    {"arrows move inside the group, wrapping, and check the radio button",
     {"Tab", "Down", "Down", "Down", "Up"}, {idRed, idGreen, idBlue, idRed, idBlue}, {idGreen, idBlue, idRed, idBlue},
     {idBlue}},
    {"arrows stay in a group of one", {"Tab", "Tab", "Down"}, {idRed, idLoud, idLoud}, {}},
    {"arrows in the edit are its own", {"Down"}, {idName}, {}},
    {"a letter in the edit is typed, Alt with it is a mnemonic", {"g", "Alt+g"}, {idName, idGreen}, {idGreen}, {idGreen}},
    {"a button's mnemonic presses it", {"Tab", "u", "l"}, {idRed, idBlue, idLoud}, {idBlue, idLoud}, {idBlue, idLoud}},
    {"a label's mnemonic focuses the control after it", {"Tab", "n"}, {idRed, idName}, {}},
    {"a disabled button's mnemonic does nothing", {"Tab", "h"}, {idRed, idRed}, {}},
    {"Enter presses the default button", {"Enter"}, {idName}, {IDOK}},
    {"Enter on a push button presses that one", {"Shift+Tab", "Enter"}, {IDCANCEL, IDCANCEL}, {IDCANCEL}},
    {"Esc is Cancel", {"Tab", "Esc"}, {idRed, idRed}, {IDCANCEL}},
};

TEST(DialogManagerKeyboard, KeysMoveTheFocusAndPressButtonsAsTheirTableSays)
{
    for (const KeyboardCase &c : kCases) {
        SCOPED_TRACE(c.name);
        ControlBench bench;
        std::vector<WORD> seen;
        commands = &seen;
        std::vector<int> focus;
        std::vector<int> checked;
        std::size_t next = 0;
        // Each time the dialog's loop runs dry, note the focus and give it the next key.
        bench.react = [&](const Heard &h) {
            if (h.message != WM_ENTERIDLE) return;
            HWND dialog = HWND(h.lParam);
            if (next > 0) focus.push_back(GetDlgCtrlID(GetFocus()));
            if (next == c.keys.size()) {
                for (int id : {idRed, idGreen, idBlue, idLoud})
                    if (IsDlgButtonChecked(dialog, id)) checked.push_back(id);
                EndDialog(dialog, 1);
                return;
            }
            for (const InputEvent &e : keystrokes(c.keys[next++])) bench.ctx.queue->pushInput(e);
        };
        EXPECT_EQ(runModalDialog(keyboardDialog(), 0, bench.host, recordingDialogProc, 0), 1);
        commands = nullptr;
        EXPECT_EQ(focus, c.focusAfter);
        EXPECT_EQ(seen, c.clicked);
        EXPECT_EQ(checked, c.checked);
    }
}

} // namespace

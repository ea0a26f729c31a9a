// MessageBox: the buttons of each type and which keys end the box how, the
// icon, the caption, the layout around the text, and the owner's disabling.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "control_test_support.h"
#include "user/menus/menu.h"

using namespace platform;
using platform::testing::ControlBench;

namespace {

// Looks at the open box once, from the message filter its modal loop calls.
std::function<void(HWND)> inspect;
// Codes passed to the filter since the fixture was built; the constructor empties the list because
// it outlives each test.
std::vector<int> filterCodes;

LRESULT CALLBACK boxFilter(int code, WPARAM, LPARAM lParam)
{
    filterCodes.push_back(code);
    const MSG *m = reinterpret_cast<const MSG *>(lParam);
    // A test sets inspect just before opening a box; the first message the modal loop filters then
    // runs it, while the box is the active window.
    if (inspect && m) {
        HWND box = GetActiveWindow();
        auto once = std::move(inspect);
        // A moved-from std::function is not guaranteed to be empty, so it is cleared explicitly.
        // This happens before the call so that messages handled inside the callback cannot run it
        // a second time.
        inspect = nullptr;
        once(box);
    }
    // Zero lets the message go on to the box; a nonzero result would swallow the queued keys that
    // are meant to end it.
    return 0;
}

class MessageBoxTest : public ::testing::Test {
protected:
    MessageBoxTest()
    {
        filterCodes.clear();
        inspect = nullptr;
        SetWindowsHook(WH_MSGFILTER, boxFilter);
    }
    ~MessageBoxTest() override { UnhookWindowsHook(WH_MSGFILTER, boxFilter); }

    // Keys have to be queued before MessageBox is called, because it does not return until the box
    // ends. The character travels with the key down only.
    void queueKey(int vk, char ch = 0)
    {
        bench.ctx.queue->pushInput({InputEvent::Kind::KeyDown, {}, 0, vk, ch});
        bench.ctx.queue->pushInput({InputEvent::Kind::KeyUp, {}, 0, vk, 0});
    }
    // Walks the box's children in sibling order and keeps only the buttons, passing over the icon
    // and text. Captions keep their "&", so the expected lists spell it out.
    static std::vector<std::string> buttonsOf(HWND box)
    {
        std::vector<std::string> out;
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char cls[16], text[64];
            GetClassName(c, cls, sizeof cls);
            GetWindowText(c, text, sizeof text);
            if (std::string(cls) == "BUTTON") out.push_back(text);
        }
        return out;
    }

    // Built before the constructor body and destroyed after the destructor body, so the hook is
    // set and removed while the bench exists.
    ControlBench bench{640, 480};
};

TEST_F(MessageBoxTest, EachTypeHasItsButtonsAndKeys)
{
    struct Case {
        const char *name;
        UINT type;
        std::vector<std::string> buttons;
        std::vector<std::pair<int, char>> keys; // pressed in turn until the box ends
        int result;
    };
    // Where two keys are listed, the first must leave the box open. Esc on Yes/No is ignored and N
    // then gives IDNO; in the Retry/Cancel case Tab moves the focus from Retry to Cancel and Space
    // presses it, giving IDCANCEL.
    const Case cases[] = {
        {"ok, enter", MB_OK, {"OK"}, {{VK_RETURN, '\r'}}, IDOK},
        {"ok, esc", MB_OK, {"OK"}, {{VK_ESCAPE, 0x1B}}, IDOK},
        {"ok-cancel, esc", MB_OKCANCEL, {"OK", "Cancel"}, {{VK_ESCAPE, 0x1B}}, IDCANCEL},
        {"ok-cancel, enter", MB_OKCANCEL, {"OK", "Cancel"}, {{VK_RETURN, '\r'}}, IDOK},
        {"yes-no, esc does nothing", MB_YESNO, {"&Yes", "&No"}, {{VK_ESCAPE, 0x1B}, {'N', 'n'}}, IDNO},
        {"yes-no-cancel, second default", MB_YESNOCANCEL | MB_DEFBUTTON2, {"&Yes", "&No", "Cancel"}, {{VK_RETURN, '\r'}}, IDNO},
        {"abort-retry-ignore", MB_ABORTRETRYIGNORE, {"&Abort", "&Retry", "&Ignore"}, {{'I', 'i'}}, IDIGNORE},
        {"retry-cancel, tab", MB_RETRYCANCEL, {"&Retry", "Cancel"}, {{VK_TAB, '\t'}, {VK_SPACE, ' '}}, IDCANCEL},
    };
    for (const Case &c : cases) {
        for (auto [vk, ch] : c.keys) queueKey(vk, ch);
        std::vector<std::string> seen;
        inspect = [&](HWND box) { seen = buttonsOf(box); };
        EXPECT_EQ(MessageBox(0, "Text", "Caption", c.type), c.result) << c.name;
        EXPECT_EQ(seen, c.buttons) << c.name;
    }
    // Every message filtered during the boxes must have been reported as coming from a dialog's
    // loop, not a menu's.
    for (int code : filterCodes) EXPECT_EQ(code, MSGF_DIALOGBOX);
}

TEST_F(MessageBoxTest, IconsCaptionAndTheCloseItem)
{
    struct Case {
        UINT type;
        bool icon;
        bool closeGrey;
    };
    // Close is grey just where Esc has no answer to give: Yes/No and Abort/Retry/Ignore have no
    // Cancel, while a lone OK accepts Esc as IDOK.
    const Case cases[] = {{MB_OK, false, false},
                          {MB_ICONHAND, true, false},
                          {MB_ICONEXCLAMATION | MB_OKCANCEL, true, false},
                          {MB_ICONASTERISK | MB_YESNO, true, true},
                          {MB_ICONQUESTION | MB_ABORTRETRYIGNORE, true, true}};
    for (const Case &c : cases) {
        // Enter presses the default button, which ends every type in the table.
        queueKey(VK_RETURN, '\r');
        bool hasIcon = false, grey = false;
        std::string caption;
        inspect = [&](HWND box) {
            char text[64];
            GetWindowText(box, text, sizeof text);
            caption = text;
            HWND icon = GetDlgItem(box, 20);
            hasIcon = icon && SendMessage(icon, STM_GETICON, 0, 0) != 0;
            HMENU m = GetSystemMenu(box, FALSE);
            // EnableMenuItem returns the item's previous state, so greying the item is a way to
            // read it; the call below puts that state back.
            const UINT state = UINT(EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED));
            grey = state & MF_GRAYED;
            EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | state);
        };
        // Bit 0x10 is set in MB_ICONHAND (0x10) and in MB_ICONEXCLAMATION (0x30), so those two
        // cases pass no caption and must show "Error".
        MessageBox(0, "Text", c.type & 0x10 ? nullptr : "Caption", c.type);
        EXPECT_EQ(hasIcon, c.icon) << c.type;
        EXPECT_EQ(grey, c.closeGrey) << c.type;
        EXPECT_EQ(caption, c.type & 0x10 ? "Error" : "Caption") << c.type;
    }
}

TEST_F(MessageBoxTest, TheBoxFitsItsTextAndIsCentred)
{
    const char *text = "The values for New Password and Retype New Password do not match.\n\nTry again.";
    RECT box{}, label{}, ok{};
    queueKey(VK_RETURN, '\r');
    // The rectangles are taken while the box is open, as its windows are gone once MessageBox
    // returns.
    inspect = [&](HWND b) {
        GetWindowRect(b, &box);
        GetWindowRect(GetDlgItem(b, 0xFFFF), &label);
        GetWindowRect(GetDlgItem(b, IDOK), &ok);
    };
    MessageBox(bench.host, text, "Change Password", MB_ICONHAND);
    // Centred on the screen, narrower than it, the text wrapped into more lines than it has.
    EXPECT_LE(std::abs((box.left + box.right) - 640), 1);
    // The sum of two edges is twice the centre, so it is compared with the full screen size, 480
    // here. The allowance of 1 covers a box with an odd height.
    EXPECT_LE(std::abs((box.top + box.bottom) - 480), 1);
    // Works out to 400 + 40 = 440 pixels at most on the 640 pixel screen.
    EXPECT_LE(box.right - box.left, 640 * 5 / 8 + 40);
    EXPECT_GT(label.bottom - label.top, 3 * 16); // more than its three lines
    EXPECT_GE(label.left, box.left + 32);         // right of the icon
    EXPECT_LE(std::abs((ok.left + ok.right) - (box.left + box.right)), 1);
    EXPECT_GT(ok.top, label.bottom);
    EXPECT_TRUE(IsWindowEnabled(bench.host)); // the owner is enabled again afterwards
}

TEST_F(MessageBoxTest, TheOwnerIsDisabledWhileTheBoxIsUp)
{
    queueKey(VK_RETURN, '\r');
    // Starts as true so that the check below also fails if the callback never runs.
    bool ownerEnabled = true;
    inspect = [&](HWND) { ownerEnabled = IsWindowEnabled(bench.host); };
    EXPECT_EQ(MessageBox(bench.host, "Text", "Caption", MB_OK), IDOK);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(bench.host));
}

} // namespace

// The system menu: the default items of dialogs and overlapped windows,
// EnableMenuItem and reverting, and the popup opened with Alt+Space or a
// click on the system-menu box, with its keys, its filter calls and its commands.
#include <gtest/gtest.h>

#include <vector>

#include "control_test_support.h"
#include "user/menus/menu.h"

using namespace platform;
using platform::controls::Menu;
using platform::controls::menuOf;
using platform::testing::ControlBench;
using platform::testing::Heard;

namespace {

// Plays keys and clicks into the input queue and judges the system menu by the messages the host
// window heard and by where the window ends up. Nothing happens when input is queued: pumping the
// bench opens the menu or starts a move, and those loops take the rest of the events from the same
// queue. A whole exchange, including the key that ends it, must therefore be queued before the
// pump. This vector is shared by the tests and emptied for each one.
std::vector<int> filterCodes; // what the message filter was called with

// A hook is a plain function with no argument for the fixture, hence the vector at file level.
// Returning 0 lets the message go on to the menu.
LRESULT CALLBACK recordFilter(int code, WPARAM, LPARAM)
{
    filterCodes.push_back(code);
    return 0;
}

class SystemMenuTest : public ::testing::Test {
protected:
    SystemMenuTest()
    {
        filterCodes.clear();
        dialog = CreateWindow("ControlHost", "Box", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
                              40, 30, 200, 120, 0, 0, 0, nullptr);
        SetFocus(dialog);
        bench.pump();
        // Messages from creating and focusing the dialog are dropped, so the tests see only what
        // they cause.
        bench.heard.clear();
    }
    std::vector<WPARAM> commands() const
    {
        std::vector<WPARAM> out;
        for (const Heard &h : bench.heardOf(WM_SYSCOMMAND))
            if (h.wParam != SC_KEYMENU && h.wParam != SC_MOUSEMENU) out.push_back(h.wParam);
        return out;
    }
    void altSpace()
    {
        // Alt goes down first and comes up last, so that Space arrives while it is held.
        bench.ctx.queue->pushInput({InputEvent::Kind::KeyDown, {}, 0, VK_MENU, 0});
        bench.ctx.queue->pushInput({InputEvent::Kind::KeyDown, {}, 0, VK_SPACE, ' '});
        bench.ctx.queue->pushInput({InputEvent::Kind::KeyUp, {}, 0, VK_SPACE, 0});
        bench.ctx.queue->pushInput({InputEvent::Kind::KeyUp, {}, 0, VK_MENU, 0});
    }
    void queueKey(int vk, char ch = 0)
    {
        // The character travels with the key press only. Mnemonics need it; arrow keys leave it 0.
        bench.ctx.queue->pushInput({InputEvent::Kind::KeyDown, {}, 0, vk, ch});
        bench.ctx.queue->pushInput({InputEvent::Kind::KeyUp, {}, 0, vk, 0});
    }

    ControlBench bench;
    HWND dialog = 0;
};

TEST_F(SystemMenuTest, DialogsAndOverlappedWindowsHaveTheirOwnDefaults)
{
    Menu *m = menuOf(GetSystemMenu(dialog, FALSE));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->items.size(), 3u);
    EXPECT_EQ(m->items[0].id, UINT(SC_MOVE));
    EXPECT_EQ(m->items[0].text, "&Move");
    EXPECT_TRUE(m->items[1].separator);
    EXPECT_EQ(m->items[2].id, UINT(SC_CLOSE));
    EXPECT_EQ(m->items[2].text, "&Close\tAlt+F4");

    // This window has a minimize box but no maximize box, which is why Maximize is expected grey
    // below. Restore is grey because the window is in its normal state.
    HWND main = CreateWindow("ControlHost", "Main", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX,
                             0, 0, 200, 100, 0, 0, 0, nullptr);
    Menu *o = menuOf(GetSystemMenu(main, FALSE));
    ASSERT_NE(o, nullptr);
    struct Expect {
        UINT id;
        bool grey;
    };
    // An id of 0 stands for a separator in this table. Separators count as positions, so the nine
    // rows must match the menu index by index.
    const Expect items[] = {{SC_RESTORE, true},  {SC_MOVE, false}, {SC_SIZE, false}, {SC_MINIMIZE, false},
                            {SC_MAXIMIZE, true}, {0, false},       {SC_CLOSE, false}, {0, false},
                            {SC_TASKLIST, false}};
    ASSERT_EQ(o->items.size(), std::size(items));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        EXPECT_EQ(o->items[i].separator, items[i].id == 0) << i;
        if (items[i].id) {
            EXPECT_EQ(o->items[i].id, items[i].id) << i;
        }
        EXPECT_EQ((o->items[i].state & MF_GRAYED) != 0, items[i].grey) << i;
    }
    EXPECT_NE(GetSystemMenu(main, FALSE), GetSystemMenu(dialog, FALSE));
    // Asking again gives the same handle, so changes made through one call are seen by the next.
    EXPECT_EQ(GetSystemMenu(dialog, FALSE), GetSystemMenu(dialog, FALSE));
    EXPECT_EQ(GetSystemMenu(0, FALSE), 0);
}

TEST_F(SystemMenuTest, EnableMenuItemGivesThePreviousStateAndRevertUndoesIt)
{
    HMENU m = GetSystemMenu(dialog, FALSE);
    EXPECT_EQ(EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED), MF_ENABLED);
    // The reply describes the state before the call: this one reports the two flags set by the
    // line above, although it sets only one itself.
    EXPECT_EQ(EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), MF_GRAYED | MF_DISABLED);
    EXPECT_EQ(EnableMenuItem(m, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED); // Move, by position
    EXPECT_EQ(EnableMenuItem(m, SC_SIZE, MF_BYCOMMAND), -1);              // not in a dialog's menu
    EXPECT_EQ(EnableMenuItem(m, 7, MF_BYPOSITION), -1);
    EXPECT_EQ(EnableMenuItem(0, SC_CLOSE, MF_BYCOMMAND), -1);

    // Reverting returns no menu, so the handle has to be fetched again. Close and Move were both
    // greyed above and must both come back enabled.
    EXPECT_EQ(GetSystemMenu(dialog, TRUE), 0);
    HMENU fresh = GetSystemMenu(dialog, FALSE);
    EXPECT_EQ(EnableMenuItem(fresh, SC_CLOSE, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(fresh, SC_MOVE, MF_BYCOMMAND), MF_ENABLED);
}

TEST_F(SystemMenuTest, AltSpaceOpensItAndEnterChooses)
{
    // The hook is set before the pump, as the menu's loop runs and ends inside it.
    SetWindowsHook(WH_MSGFILTER, recordFilter);
    altSpace();
    queueKey(VK_DOWN);
    queueKey(VK_RETURN, '\r');
    bench.pump();
    EXPECT_EQ(commands(), std::vector<WPARAM>{SC_CLOSE});
    EXPECT_FALSE(IsWindow(dialog)); // the host's default handling closed it
    ASSERT_FALSE(bench.heardOf(WM_INITMENU).empty());
    EXPECT_EQ(HIWORD(bench.heardOf(WM_INITMENUPOPUP)[0].lParam), TRUE); // the system menu
    std::vector<WPARAM> lit;
    for (const Heard &h : bench.heardOf(WM_MENUSELECT)) lit.push_back(h.wParam);
    // The menu opens with Move lit, Down passes over the separator to Close, and the final 0
    // reports that the menu has closed.
    EXPECT_EQ(lit, (std::vector<WPARAM>{SC_MOVE, SC_CLOSE, 0}));
    EXPECT_FALSE(filterCodes.empty());
    for (int code : filterCodes) EXPECT_EQ(code, MSGF_MENU);
    UnhookWindowsHook(WH_MSGFILTER, recordFilter);
}

TEST_F(SystemMenuTest, GreyItemsCannotBeChosenAndEscDismisses)
{
    EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    altSpace();
    // A grey item can be lit but not chosen, so Return and the mnemonic leave the menu open until
    // Esc ends it.
    queueKey(VK_UP); // round to the last item, Close
    queueKey(VK_RETURN, '\r');
    queueKey('C', 'c'); // its mnemonic does nothing either
    queueKey(VK_ESCAPE, 0x1B);
    bench.pump();
    EXPECT_TRUE(commands().empty());
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(GetCapture(), 0);
    // The mnemonic of a usable item chooses it.
    altSpace();
    queueKey('M', 'm');
    queueKey(VK_ESCAPE, 0x1B); // ends the move loop that Move starts
    bench.pump();
    // The list was not cleared after the first round, so this also confirms that the grey item
    // sent nothing.
    EXPECT_EQ(commands(), std::vector<WPARAM>{SC_MOVE});
}

TEST_F(SystemMenuTest, AClickOnTheBoxOpensItAndAClickOnAnItemChooses)
{
    const Rect r = bench.screenRect(dialog);
    // With the dialog at (40, 30) this is (52, 42), and the point on Close below is (60, 90).
    const Point box{r.left + 4 + 8, r.top + 4 + 8};
    bench.ctx.queue->pushInput({InputEvent::Kind::ButtonDown, box, 0});
    bench.ctx.queue->pushInput({InputEvent::Kind::ButtonUp, box, 0}); // let go on the box: it stays open
    // The menu hangs from the caption's bottom line; Close is its third row.
    const Point close{r.left + 20, r.top + 23 + 1 + 19 + 9 + 8};
    bench.ctx.queue->pushInput({InputEvent::Kind::ButtonDown, close, 0});
    bench.ctx.queue->pushInput({InputEvent::Kind::ButtonUp, close, 0});
    bench.pump();
    EXPECT_EQ(commands(), std::vector<WPARAM>{SC_CLOSE});

    // The first dialog was closed by its command. A second one in the same place keeps the box
    // point valid.
    HWND other = CreateWindow("ControlHost", "Box", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE, 40,
                              30, 200, 120, 0, 0, 0, nullptr);
    bench.pump();
    bench.heard.clear();
    bench.ctx.queue->pushInput({InputEvent::Kind::ButtonDown, box, 0});
    bench.ctx.queue->pushInput({InputEvent::Kind::ButtonUp, box, 0});
    // The window covers 40..240 by 30..150, so this point is outside it.
    bench.ctx.queue->pushInput({InputEvent::Kind::ButtonDown, {300, 200}, 0}); // elsewhere: closes it
    bench.ctx.queue->pushInput({InputEvent::Kind::ButtonUp, {300, 200}, 0});
    bench.pump();
    EXPECT_TRUE(commands().empty());
    EXPECT_TRUE(IsWindow(other));
}

TEST_F(SystemMenuTest, TheMoveLoopFollowsTheArrowKeys)
{
    const Rect before = bench.screenRect(dialog);
    // The keys are queued ahead of the posted command and still have to steer the move, so the
    // test relies on posted messages being taken before input.
    queueKey(VK_RIGHT);
    queueKey(VK_RIGHT);
    queueKey(VK_DOWN);
    queueKey(VK_RETURN, '\r');
    PostMessage(dialog, WM_SYSCOMMAND, SC_MOVE, 0);
    bench.pump();
    // An arrow key moves the window 8 pixels: two to the right give 16, one down gives 8.
    EXPECT_EQ(bench.screenRect(dialog), before.offset(16, 8));

    queueKey(VK_LEFT);
    queueKey(VK_ESCAPE, 0x1B); // cancelled: the window stays
    PostMessage(dialog, WM_SYSCOMMAND, SC_MOVE, 0);
    bench.pump();
    // The step to the left is undone by Esc, so the place reached by the first move is kept.
    EXPECT_EQ(bench.screenRect(dialog), before.offset(16, 8));
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(SystemMenuTest, DraggingTheCaptionMovesTheWindow)
{
    const Rect before = bench.screenRect(dialog);
    // The point is in the caption, clear of the system-menu box. The window must move by the
    // pointer's own distance, 30 and 20, wherever it was grabbed.
    const Point grab{before.left + 100, before.top + 10};
    bench.ctx.queue->pushInput({InputEvent::Kind::ButtonDown, grab, 0});
    bench.ctx.queue->pushInput({InputEvent::Kind::MouseMove, {grab.x + 30, grab.y + 20}});
    bench.ctx.queue->pushInput({InputEvent::Kind::ButtonUp, {grab.x + 30, grab.y + 20}, 0});
    bench.pump();
    EXPECT_EQ(bench.screenRect(dialog), before.offset(30, 20));
}

} // namespace

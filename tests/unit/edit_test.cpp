// The single-line EDIT class: typing and editing keys, selection, limits by
// count and by width, masked fields, notifications and the caret.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_test_support.h"

using namespace platform;
using platform::testing::ControlBench;
using platform::testing::Heard;

namespace {

constexpr uint32_t black = 0x000000;

// Each test gets a fresh fixture, and so its own screen, windows and message record. Edits made
// within one test share the bench and the same top left corner, so a later one covers an earlier
// one on the screen.
class EditTest : public ::testing::Test {
protected:
    // Gives the edit the focus, so typed characters go to it, then forgets what the host has
    // heard. A test therefore sees no EN_SETFOCUS from this set-up, nor anything an earlier edit
    // sent. Read an earlier edit's notifications before making the next one.
    HWND make(DWORD style = WS_BORDER, int width = 120, const char *text = "")
    {
        HWND e = bench.make("EDIT", text, style | WS_TABSTOP, 10, 10, width, 22, 107);
        SetFocus(e);
        bench.pump();
        bench.heard.clear();
        return e;
    }
    std::string textOf(HWND e)
    {
        char buffer[256];
        GetWindowText(e, buffer, sizeof buffer);
        return buffer;
    }
    // Uses the Win16 packing of WM_COMMAND: the control id in wParam, the window in the low word
    // of lParam and the notification code in its high word. A command from any other control since
    // the last clear fails the checks.
    std::vector<WORD> notifications(HWND e) const
    {
        std::vector<WORD> out;
        for (const Heard &h : bench.heardOf(WM_COMMAND)) {
            EXPECT_EQ(h.wParam, 107);
            EXPECT_EQ(LOWORD(h.lParam), e);
            out.push_back(HIWORD(h.lParam));
        }
        return out;
    }
    std::pair<int, int> selection(HWND e)
    {
        LRESULT r = SendMessage(e, EM_GETSEL, 0, 0);
        return {LOWORD(r), HIWORD(r)};
    }
    // Client-area pixels of the control holding black.
    std::vector<Point> ink(HWND e) const
    {
        // The rectangle is used as screen coordinates, since pixel() reads the screen. Points are
        // stored relative to its corner and row by row, so the results for two edits can be
        // compared directly.
        Rect r = windows().clientRect(e);
        std::vector<Point> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (bench.pixel(x, y) == black) out.push_back({x - r.left, y - r.top});
        return out;
    }

    ControlBench bench;
};

TEST_F(EditTest, TypingInsertsAtTheCaretAndNotifiesEachChange)
{
    HWND e = make();
    bench.type("ace");
    EXPECT_EQ(textOf(e), "ace");
    EXPECT_EQ(notifications(e), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    // From the end of "ace", Left puts the caret at 2 and "d" gives "acde". Home and Right then
    // put it at 1, where "b" gives "abcde".
    bench.key(VK_LEFT);
    bench.type("d");
    bench.key(VK_HOME);
    bench.key(VK_RIGHT);
    bench.type("b");
    EXPECT_EQ(textOf(e), "abcde");
    EXPECT_EQ(GetWindowTextLength(e), 5);
    bench.heard.clear();
    bench.type("\r\x1B\t"); // control characters are left to the dialog
    EXPECT_EQ(textOf(e), "abcde");
    EXPECT_TRUE(notifications(e).empty());
}

TEST_F(EditTest, EditingKeysAndSelections)
{
    struct Step {
        int key;     // a virtual key, or 0 to type `text`
        bool shift;
        const char *text;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        const char *result;
        std::pair<int, int> selection;
    };
    // Every case starts from "hello" with the caret at 5. In "shift+home selects", Left moves the
    // caret to 4 and Shift+Home extends from there to 0, giving {0, 4}.
    const Case cases[] = {
        {"backspace", {{0, false, "abc\b"}}, "helloab", {7, 7}},
        {"backspace at the start", {{VK_HOME, false, ""}, {0, false, "\b"}}, "hello", {0, 0}},
        {"delete", {{VK_HOME, false, ""}, {VK_DELETE, false, ""}}, "ello", {0, 0}},
        {"delete at the end", {{VK_DELETE, false, ""}}, "hello", {5, 5}},
        {"shift+home selects", {{VK_LEFT, false, ""}, {VK_HOME, true, ""}}, "hello", {0, 4}},
        {"typing replaces the selection", {{VK_HOME, false, ""}, {VK_RIGHT, true, ""}, {VK_RIGHT, true, ""}, {0, false, "J"}},
         "Jllo", {1, 1}},
        {"backspace removes the selection", {{VK_LEFT, true, ""}, {VK_LEFT, true, ""}, {0, false, "\b"}}, "hel", {3, 3}},
        {"delete removes the selection", {{VK_HOME, true, ""}, {VK_DELETE, false, ""}}, "", {0, 0}},
        {"left collapses to the start", {{VK_LEFT, true, ""}, {VK_LEFT, true, ""}, {VK_LEFT, false, ""}}, "hello", {3, 3}},
        {"right collapses to the end", {{VK_HOME, false, ""}, {VK_END, true, ""}, {VK_RIGHT, false, ""}}, "hello", {5, 5}},
        {"shift+end from the middle", {{VK_HOME, false, ""}, {VK_RIGHT, false, ""}, {VK_END, true, ""}}, "hello", {1, 5}},
    };
    for (const Case &c : cases) {
        HWND e = make();
        bench.type("hello");
        for (const Step &s : c.steps) {
            // Shift goes down and up around each step, so two shifted steps in a row also show
            // that releasing Shift keeps the selection and its anchor: two Shift+Lefts from 5
            // select {3, 5}.
            if (s.shift) bench.keyDown(VK_SHIFT);
            if (s.key)
                bench.key(s.key);
            else
                bench.type(s.text);
            if (s.shift) bench.keyUp(VK_SHIFT);
        }
        EXPECT_EQ(textOf(e), c.result) << c.name;
        EXPECT_EQ(selection(e), c.selection) << c.name;
        DestroyWindow(e);
    }
}

TEST_F(EditTest, SetSelTakesTheWin16Range)
{
    HWND e = make(WS_BORDER, 120, "password");
    struct Case {
        WORD start, end;
        std::pair<int, int> selection;
    };
    // The text has 8 characters, so the ends 0xFFFF and 0x7FFF are both cut to 8. A range given
    // backwards, 5 to 2, reads back in order as {2, 5}.
    const Case cases[] = {{0, 0xFFFF, {0, 8}}, {0, 0x7FFF, {0, 8}}, {2, 5, {2, 5}}, {5, 2, {2, 5}}, {3, 3, {3, 3}}};
    for (const Case &c : cases) {
        EXPECT_TRUE(SendMessage(e, EM_SETSEL, 0, MAKELPARAM(c.start, c.end)));
        EXPECT_EQ(selection(e), c.selection) << c.start << "," << c.end;
    }
    // As a WORD, -1 is 0xFFFF, so this selects the whole text.
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, -1));
    bench.type("x"); // typing over a whole selection replaces it
    EXPECT_EQ(textOf(e), "x");
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(5, 2)); // the caret end moves, the anchor stays
    bench.keyDown(VK_SHIFT);
    bench.key(VK_END);
    bench.keyUp(VK_SHIFT);
    // The text is now "x", so 5 and 2 were both cut to 1, and Shift+End has nowhere further to go.
    EXPECT_EQ(selection(e), (std::pair<int, int>{1, 1}));
}

TEST_F(EditTest, TheLimitRefusesTypingButNotSetText)
{
    HWND e = make();
    SendMessage(e, EM_LIMITTEXT, 3, 0);
    bench.type("abcd");
    EXPECT_EQ(textOf(e), "abc");
    std::vector<WORD> n = notifications(e);
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.back(), WORD(EN_MAXTEXT));
    // Three characters were accepted with a change each; the refused "d" adds EN_MAXTEXT but no
    // EN_CHANGE.
    EXPECT_EQ(std::count(n.begin(), n.end(), WORD(EN_CHANGE)), 3);
    SetWindowText(e, "longer than three");
    EXPECT_EQ(textOf(e), "longer than three");
    bench.heard.clear();
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, -1));
    bench.type("z"); // replacing a selection may shrink the text below the limit
    EXPECT_EQ(textOf(e), "z");
}

TEST_F(EditTest, WithoutAutoScrollTheTextMustFitTheBox)
{
    HWND narrow = make(WS_BORDER, 40);
    bench.type("WWWWWWWW");
    const std::string fitted = textOf(narrow);
    // Bounds rather than an exact count, as how many fit depends on the font's width for "W".
    EXPECT_LT(fitted.size(), 8u);
    EXPECT_GT(fitted.size(), 1u);
    EXPECT_EQ(notifications(narrow).back(), WORD(EN_MAXTEXT));

    HWND scrolling = make(WS_BORDER | ES_AUTOHSCROLL, 40);
    bench.type("WWWWWWWW");
    EXPECT_EQ(textOf(scrolling), "WWWWWWWW");
    // The caret stays in sight: the end of the text is drawn, its start scrolled away.
    std::vector<Point> shown = ink(scrolling);
    ASSERT_FALSE(shown.empty());
}

TEST_F(EditTest, APasswordFieldShowsOnlyItsMask)
{
    HWND plain = make(WS_BORDER, 120);
    bench.type("***");
    // Taking the focus away hides the caret, which would otherwise count as ink. The reference
    // must be read now, before the second edit is drawn over the same place.
    SetFocus(bench.host);
    const std::vector<Point> stars = ink(plain);

    HWND secret = make(WS_BORDER | ES_PASSWORD, 120);
    EXPECT_EQ(SendMessage(secret, EM_GETPASSWORDCHAR, 0, 0), '*');
    bench.type("abc");
    SetFocus(bench.host);
    EXPECT_EQ(textOf(secret), "abc");
    EXPECT_EQ(ink(secret), stars);
    // The window's title never holds it.
    EXPECT_TRUE(windows().get(secret)->text.empty());
    SetWindowText(secret, "other");
    EXPECT_TRUE(windows().get(secret)->text.empty());

    SendMessage(secret, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_EQ(SendMessage(secret, EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_NE(ink(secret), stars);
}

TEST_F(EditTest, FocusShowsTheCaretAndIsNotified)
{
    HWND e = make(WS_BORDER, 120, "");
    std::vector<Point> withCaret = ink(e);
    // With no text, the caret is the only black in the client area.
    ASSERT_EQ(withCaret.size(), 13u); // one column, the font's height
    for (const Point &p : withCaret) EXPECT_EQ(p.x, 2);
    SetFocus(bench.host);
    EXPECT_TRUE(ink(e).empty());
    SetFocus(e);
    EXPECT_EQ(notifications(e), (std::vector<WORD>{EN_KILLFOCUS, EN_SETFOCUS}));
    EnableWindow(e, FALSE);
    bench.pump();
    EXPECT_TRUE(ink(e).empty());
    // Asking for arrows but not for Tab lets the dialog manager keep Tab for moving the focus.
    EXPECT_EQ(SendMessage(e, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(EditTest, ClickingPlacesTheCaretAndDraggingSelects)
{
    HWND e = make(WS_BORDER, 120, "hello");
    Rect c = windows().clientRect(e);
    // A click well past the last letter puts the caret at the end of the text, 5.
    bench.click(c.right - 3, c.top + 5);
    EXPECT_EQ(selection(e), (std::pair<int, int>{5, 5}));
    bench.mouseDown(c.left + 1, c.top + 5);
    // The press alone moves the caret to 0 and drops any selection; that position is the anchor
    // the drag then extends from.
    EXPECT_EQ(selection(e), (std::pair<int, int>{0, 0}));
    bench.mouseMove(c.right - 3, c.top + 5);
    bench.mouseUp(c.right - 3, c.top + 5);
    EXPECT_EQ(selection(e), (std::pair<int, int>{0, 5}));
}

} // namespace

// The BUTTON class: what clicks and the space bar do to each kind, the check
// states, the dialog codes, default-button switching and the drawing.
#include <gtest/gtest.h>

#include "control_test_support.h"

using namespace platform;
using platform::testing::ControlBench;
using platform::testing::Heard;

namespace {

// All four are greys with equal channels, so comparing them with a screen pixel gives the same
// answer in RGB or BGR order.
constexpr uint32_t black = 0x000000, white = 0xFFFFFF, face = 0xC0C0C0, shadow = 0x808080;

// Every test gets its own bench, so no recorded message or window carries over from another test.
// Mouse and key helpers queue the input and pump until it is handled, so an expectation can follow
// directly. SendMessage skips the queue and calls the control at once.
class ButtonTest : public ::testing::Test {
protected:
    HWND make(DWORD style, const char *text = "Button", int w = 60, int h = 22)
    {
        // The id 7 must stay the one that clicks() looks for, or every count becomes zero.
        return bench.make("BUTTON", text, style | WS_TABSTOP, 20, 30, w, h, 7);
    }
    // Screen position of a point in the button.
    Point at(HWND b, int x, int y) const { return {bench.screenRect(b).left + x, bench.screenRect(b).top + y}; }
    void click(HWND b, int x = 10, int y = 10)
    {
        Point p = at(b, x, y);
        bench.click(p.x, p.y);
    }
    // The count is cumulative since bench.heard was last cleared, which is why a second click is
    // expected to give 2 rather than 1.
    int clicks(HWND b) const
    {
        int n = 0;
        // Comparing the whole lParam ties the message to this button's handle and to BN_CLICKED,
        // so other notifications from it are not counted.
        for (const Heard &h : bench.heardOf(WM_COMMAND))
            n += h.wParam == 7 && h.lParam == MAKELPARAM(b, BN_CLICKED);
        return n;
    }
    uint32_t pixel(HWND b, int x, int y) const
    {
        Point p = at(b, x, y);
        return bench.pixel(p.x, p.y);
    }

    ControlBench bench;
};

// The host only records WM_COMMAND, so a kind that leaves its check to the parent stays at 0. The
// automatic kinds step on by themselves: the 3-state one goes 0, 1, 2, while a radio button
// clicked again stays at 1.
TEST_F(ButtonTest, AClickNotifiesAndAutomaticKindsSetTheirCheck)
{
    struct Case {
        const char *name;
        DWORD style;
        WPARAM afterOne, afterTwo;
    };
    const Case cases[] = {
        {"push", BS_PUSHBUTTON, 0, 0},          {"default push", BS_DEFPUSHBUTTON, 0, 0},
        {"check box", BS_CHECKBOX, 0, 0},       {"auto check box", BS_AUTOCHECKBOX, 1, 0},
        {"3-state", BS_3STATE, 0, 0},           {"auto 3-state", BS_AUTO3STATE, 1, 2},
        {"radio", BS_RADIOBUTTON, 0, 0},        {"auto radio", BS_AUTORADIOBUTTON, 1, 1},
    };
    for (const Case &c : cases) {
        HWND b = make(c.style);
        ASSERT_NE(b, 0) << c.name;
        bench.heard.clear();
        click(b);
        EXPECT_EQ(clicks(b), 1) << c.name;
        EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), LRESULT(c.afterOne)) << c.name;
        EXPECT_EQ(GetFocus(), b) << c.name; // a click takes the focus
        click(b);
        EXPECT_EQ(clicks(b), 2) << c.name;
        EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), LRESULT(c.afterTwo)) << c.name;
        // Each case puts its button in the same place, so the old one has to go before the next is
        // clicked.
        DestroyWindow(b);
    }
}

TEST_F(ButtonTest, ReleasingOutsideDoesNotClick)
{
    HWND b = make(BS_PUSHBUTTON);
    // The button is 60 wide, so x = 80 is 20 pixels past its right edge at an unchanged height.
    Point in = at(b, 10, 10), out = at(b, 80, 10);
    bench.mouseDown(in.x, in.y);
    // Without the capture, the moves outside would go to the host and the button could not follow
    // the pointer.
    EXPECT_EQ(GetCapture(), b);
    EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & 0x4);
    bench.mouseMove(out.x, out.y);
    EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & 0x4); // comes up while the pointer is off it
    bench.mouseMove(in.x, in.y);
    EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & 0x4);
    bench.mouseMove(out.x, out.y);
    bench.mouseUp(out.x, out.y);
    EXPECT_EQ(clicks(b), 0);
    // The capture has to be given up even when the release makes no click, or later mouse input
    // would still go to the button.
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(ButtonTest, TheSpaceBarClicksOnRelease)
{
    HWND b = make(BS_AUTOCHECKBOX);
    SetFocus(b);
    bench.keyDown(VK_SPACE, ' ');
    EXPECT_EQ(clicks(b), 0);
    EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & 0x4);
    bench.keyUp(VK_SPACE);
    EXPECT_EQ(clicks(b), 1);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 1);
    // Losing the focus between down and up cancels the click.
    bench.keyDown(VK_SPACE, ' ');
    SetFocus(bench.host);
    bench.keyUp(VK_SPACE);
    // Still the one click from the first press: the second key-up arrived after the focus had
    // moved to the host.
    EXPECT_EQ(clicks(b), 1);
    // A key-up without its key-down does nothing.
    SendMessage(b, WM_KEYUP, VK_SPACE, LPARAM(0xC0000001));
    EXPECT_EQ(clicks(b), 1);
}

TEST_F(ButtonTest, GroupBoxesTakeNoInput)
{
    HWND g = bench.make("BUTTON", "Group", BS_GROUPBOX, 10, 10, 100, 50, 7);
    click(g);
    // Keyboard input goes to the window with the focus, which the group box never gets, so the
    // keys are sent to it directly.
    SendMessage(g, WM_KEYDOWN, VK_SPACE, 0);
    SendMessage(g, WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(clicks(g), 0);
    EXPECT_NE(GetFocus(), g);
}

TEST_F(ButtonTest, DialogCodesTellTheKinds)
{
    struct Case {
        DWORD style;
        LRESULT code;
    };
    const Case cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON}, {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_CHECKBOX, DLGC_BUTTON},                           {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},     {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const Case &c : cases) {
        HWND b = make(c.style);
        EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), c.code) << c.style;
        DestroyWindow(b);
    }
}

TEST_F(ButtonTest, SetStyleSwitchesTheDefaultFrame)
{
    HWND b = make(BS_PUSHBUTTON);
    EXPECT_EQ(pixel(b, 1, 1), white); // the highlight, right inside the one-pixel frame
    SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    // The low four bits of the style hold the button kind.
    EXPECT_EQ(GetWindowLong(b, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    // Nothing is pumped after BM_SETSTYLE, so this also requires that its TRUE redraws the button
    // before returning.
    EXPECT_EQ(pixel(b, 1, 1), black); // the second black line
    EXPECT_EQ(pixel(b, 2, 2), white);
    SendMessage(b, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_EQ(pixel(b, 1, 1), white);
    EXPECT_TRUE(GetWindowLong(b, GWL_STYLE) & WS_TABSTOP); // the other style bits stay
}

// At 40 by 20 the last column is 39 and the last row 19. The shadow takes columns 37 and 38 and
// rows 17 and 18, its inner line starting one pixel later than the outer. The empty text keeps
// (20, 10) plain face.
TEST_F(ButtonTest, PushButtonsHaveRoundedCornersABevelAndAGreyFace)
{
    HWND b = make(BS_PUSHBUTTON, "", 40, 20);
    struct Expect {
        int x, y;
        uint32_t colour;
    };
    const Expect pixels[] = {
        {0, 0, white},   {39, 0, white},  {0, 19, white},  {39, 19, white}, // corners: the host's white
        {1, 0, black},   {0, 1, black},   {38, 19, black}, {39, 18, black}, // the frame
        {1, 1, white},   {1, 17, white},  {37, 1, white},                   // highlight, top and left
        {38, 2, shadow}, {37, 3, shadow}, {2, 18, shadow}, {3, 17, shadow}, // two-pixel shadow
        {20, 10, face},
    };
    for (const Expect &e : pixels) EXPECT_EQ(pixel(b, e.x, e.y), e.colour) << e.x << "," << e.y;

    SendMessage(b, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(pixel(b, 1, 1), shadow); // pressed: a shadow line top and left, no highlight
    EXPECT_EQ(pixel(b, 38, 2), face);
    SendMessage(b, BM_SETSTATE, FALSE, 0);
    EXPECT_EQ(pixel(b, 1, 1), white);
}

TEST_F(ButtonTest, DisabledTextIsGreyAndFocusDrawsADottedFrame)
{
    HWND b = make(BS_PUSHBUTTON, "OK");
    // Columns 3 to 56 and rows 3 to 18 of the 60 by 22 button leave out the frame and bevel, so
    // their black and shadow pixels are not mistaken for text.
    auto count = [&](uint32_t colour) {
        int n = 0;
        for (int y = 3; y < 19; ++y)
            for (int x = 3; x < 57; ++x) n += pixel(b, x, y) == colour;
        return n;
    };
    const int ink = count(black);
    EXPECT_GT(ink, 10);
    EnableWindow(b, FALSE);
    bench.pump();
    EXPECT_EQ(count(black), 0);
    EXPECT_GE(count(shadow), ink);
    EnableWindow(b, TRUE);
    bench.pump();
    EXPECT_EQ(count(black), ink);
    SetFocus(b);
    // Inverting the face gives this value: 0xFF - 0xC0 = 0x3F in each channel.
    EXPECT_GT(count(0x3F3F3F), 10); // the inverted dots on the grey face
    SetFocus(bench.host);
    EXPECT_EQ(count(0x3F3F3F), 0);
}

// States above the kind's highest are cut down to it, 2 for the 3-state kinds and 1 for the rest.
// The value 256 has a zero low byte, so it would read as unchecked if only that byte were kept.
TEST_F(ButtonTest, CheckBoxesTakeAnyNonzeroStateAsTheirHighest)
{
    struct Case {
        DWORD style;
        WPARAM state;
        LRESULT reported;
        uint32_t centre; // the middle of the box
    };
    const Case cases[] = {
        {BS_CHECKBOX, 0, 0, white},     {BS_CHECKBOX, 1, 1, black},     {BS_CHECKBOX, 2, 1, black},
        {BS_CHECKBOX, 256, 1, black},   {BS_3STATE, 1, 1, black},       {BS_3STATE, 2, 2, face},
        {BS_AUTO3STATE, 256, 2, face},  {BS_AUTOCHECKBOX, 3, 1, black}, {BS_RADIOBUTTON, 1, 1, black},
        {BS_RADIOBUTTON, 0, 0, white},  {BS_AUTORADIOBUTTON, 2, 1, black},
    };
    for (const Case &c : cases) {
        HWND b = make(c.style, "On", 40, 16);
        SendMessage(b, BM_SETCHECK, c.state, 0);
        EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), c.reported) << c.style << " " << c.state;
        EXPECT_EQ(pixel(b, 6, 7), c.centre) << c.style << " " << c.state; // box rows 1..13 of 16
        DestroyWindow(b);
    }
}

// A group runs from a WS_GROUP control to the next one in creation order, so A, B and C belong
// together and D starts its own. Clicking C must therefore clear A but leave D checked.
TEST_F(ButtonTest, AutomaticRadioButtonsClearTheOthersOfTheirGroup)
{
    HWND a = bench.make("BUTTON", "A", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 50, 16, 1);
    HWND b = bench.make("BUTTON", "B", BS_AUTORADIOBUTTON, 10, 30, 50, 16, 2);
    HWND c = bench.make("BUTTON", "C", BS_AUTORADIOBUTTON, 10, 50, 50, 16, 3);
    HWND other = bench.make("BUTTON", "D", BS_AUTORADIOBUTTON | WS_GROUP, 10, 70, 50, 16, 4);
    SendMessage(a, BM_SETCHECK, 1, 0);
    SendMessage(other, BM_SETCHECK, 1, 0);
    Rect r = bench.screenRect(c);
    bench.click(r.left + 3, r.top + 5);
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), 1);
}

TEST_F(ButtonTest, GroupBoxLineRunsThroughTheTextLine)
{
    HWND g = bench.make("BUTTON", "Group", BS_GROUPBOX, 10, 10, 100, 50, 7);
    // Integer division gives row 6.
    const int mid = 13 / 2; // half the dialog font's height
    EXPECT_EQ(pixel(g, 0, mid), black);
    EXPECT_EQ(pixel(g, 2, mid), black);
    EXPECT_EQ(pixel(g, 99, mid), black);
    EXPECT_EQ(pixel(g, 0, 49), black);
    EXPECT_EQ(pixel(g, 50, 49), black);
    EXPECT_EQ(pixel(g, 50, 30), white); // the inside is left alone
    bool textCrossesTheLine = false;
    // One pixel that isn't black is enough: it shows that the caption interrupts the line here.
    for (int x = 8; x < 40; ++x) textCrossesTheLine |= pixel(g, x, mid) != black;
    EXPECT_TRUE(textCrossesTheLine);
    bool asked = false;
    // The request comes while the box is painted, which already happened in make(), so bench.heard
    // must not be cleared before this.
    for (const Heard &h : bench.heardOf(WM_CTLCOLOR)) asked |= h.lParam == MAKELPARAM(g, CTLCOLOR_BTN);
    EXPECT_TRUE(asked);
}

} // namespace

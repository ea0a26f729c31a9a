// The STATIC class: the rectangle and frame kinds, text alignment and
// wrapping, disabled text, icons and how an icon control takes its size.
#include <gtest/gtest.h>

#include "control_test_support.h"
#include "gdi/font_data.h"
#include "gdi/icon.h"

using namespace platform;
using platform::testing::ControlBench;
using platform::testing::Heard;

namespace {

// Creates STATIC controls on a test bench and checks what they leave on the screen, pixel by
// pixel, along with a few message replies. Two helpers translate between a control's own
// coordinates and the screen's, so expectations do not depend on where a control stands. Text
// limits come from the dialog font's measurements. After changing a live control, the tests pump
// the bench before they look at its pixels again.
constexpr uint32_t black = 0x000000, white = 0xFFFFFF, grey = 0x808080, teal = 0x008080;

class StaticTest : public ::testing::Test {
protected:
    uint32_t pixel(HWND s, int x, int y) const
    {
        Rect r = bench.screenRect(s);
        return bench.pixel(r.left + x, r.top + y);
    }
    // The columns (x) and rows (y) of the control holding this colour.
    Rect extentOf(HWND s, uint32_t colour) const
    {
        // The result starts empty and grows by one-pixel rectangles, so right and bottom are
        // exclusive: a single hit at (3, 4) gives {3, 4, 4, 5}. A colour that does not occur
        // leaves it empty.
        Rect r = bench.screenRect(s), found;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (bench.pixel(x, y) == colour) found = found.unite(Rect{x - r.left, y - r.top, x - r.left + 1, y - r.top + 1});
        return found;
    }

    ControlBench bench;
};

TEST_F(StaticTest, RectanglesAndFramesTakeTheirSystemColours)
{
    struct Case {
        DWORD style;
        uint32_t inside, edge;
    };
    // The grey kinds are expected in teal, the screen background's colour here, not in the grey
    // constant that disabled text uses.
    const Case cases[] = {
        {SS_BLACKRECT, black, black}, {SS_GRAYRECT, teal, teal},   {SS_WHITERECT, white, white},
        {SS_BLACKFRAME, white, black}, {SS_GRAYFRAME, white, teal},
    };
    for (const Case &c : cases) {
        HWND s = bench.make("STATIC", "", c.style, 10, 10, 30, 20);
        // The middle tells filled kinds from frames; the two corners, with (29, 19) the last pixel
        // of 30 x 20, show that the edge is reached on both sides.
        EXPECT_EQ(pixel(s, 15, 10), c.inside) << c.style;
        EXPECT_EQ(pixel(s, 0, 0), c.edge) << c.style;
        EXPECT_EQ(pixel(s, 29, 19), c.edge) << c.style;
        EXPECT_EQ(SendMessage(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
        DestroyWindow(s);
        bench.pump();
    }
}

TEST_F(StaticTest, TextIsAlignedAndWrappedByStyle)
{
    const BitmapFont &f = dialogFont();
    const int w = f.textWidth("30", 2);
    struct Case {
        DWORD style;
        const char *text;
        int width;
        int left;  // where the ink may start at the earliest...
        int right; // ...and must end at the latest
        int lines;
    };
    // The wrapping width is two pixels more than "Check your", so those words share a line and
    // "screen" and "saver" take one each. The last two kinds must stay on one line although 40
    // pixels are too few.
    const Case cases[] = {
        {SS_LEFT, "30", 60, 0, w, 1},
        {SS_CENTER, "30", 60, (60 - w) / 2, (60 - w) / 2 + w, 1},
        {SS_RIGHT, "30", 60, 60 - w, 60, 1},
        {SS_LEFT, "Check your screen saver", f.textWidth("Check your", 10) + 2, 0, 60, 3},
        {SS_LEFTNOWORDWRAP, "Check your screen saver", 40, 0, 40, 1},
        {SS_SIMPLE, "Check your screen saver", 40, 0, 40, 1},
    };
    for (const Case &c : cases) {
        HWND s = bench.make("STATIC", c.text, c.style, 10, 10, c.width, 60);
        Rect ink = extentOf(s, black);
        EXPECT_GE(ink.left, c.left) << c.style << " " << c.text;
        EXPECT_LE(ink.right, c.right) << c.style << " " << c.text;
        EXPECT_GT(ink.top, 0) << c.style;
        // A line is 13 pixels high, so the ink's end gives the line count: 1..13 for one line,
        // 27..39 for three.
        EXPECT_LE(ink.bottom, 13 * c.lines) << c.style << " " << c.text;
        EXPECT_GT(ink.bottom, 13 * (c.lines - 1)) << c.style << " " << c.text;
        DestroyWindow(s);
        bench.pump();
    }
}

TEST_F(StaticTest, SetTextRepaintsAndDisabledTextIsGrey)
{
    HWND s = bench.make("STATIC", "1", SS_CENTER, 10, 10, 40, 13);
    const Rect one = extentOf(s, black);
    SetWindowText(s, "30");
    bench.pump();
    EXPECT_GT(extentOf(s, black).width(), one.width());
    EnableWindow(s, FALSE);
    bench.pump();
    // No black may remain: the text has to be redrawn in grey, not painted over in part.
    EXPECT_TRUE(extentOf(s, black).empty());
    EXPECT_FALSE(extentOf(s, grey).empty());
    bool asked = false;
    // The low word names the control and the high word the kind of colour asked for. One matching
    // message is enough, as the host may be asked on behalf of others.
    for (const Heard &h : bench.heardOf(WM_CTLCOLOR)) asked |= h.lParam == MAKELPARAM(s, CTLCOLOR_STATIC);
    EXPECT_TRUE(asked);
}

TEST_F(StaticTest, PrefixesUnderlineUnlessTurnedOff)
{
    HWND with = bench.make("STATIC", "&Old", SS_LEFT, 10, 10, 60, 14);
    HWND without = bench.make("STATIC", "&Old", SS_LEFT | SS_NOPREFIX, 10, 40, 60, 14);
    const int underline = dialogFont().ascent() + 1;
    EXPECT_EQ(pixel(with, 1, underline), black);
    EXPECT_NE(extentOf(without, black).right, extentOf(with, black).right); // the '&' is drawn
}

TEST_F(StaticTest, AnIconControlTakesTheIconsSize)
{
    // Made without a size, so the 32 x 32 found later can only come from the icon.
    HWND s = bench.make("STATIC", "", SS_ICON, 10, 10, 0, 0);
    EXPECT_EQ(bench.screenRect(s).width(), 0);
    HICON icon = LoadIcon(0, IDI_EXCLAMATION);
    ASSERT_NE(icon, 0);
    // The reply is the icon held before, 0 the first time; the later call with the hand must give
    // this one back.
    EXPECT_EQ(SendMessage(s, STM_SETICON, icon, 0), 0);
    bench.pump();
    EXPECT_EQ(bench.screenRect(s), Rect::ofSize(10, 10, 32, 32));
    EXPECT_EQ(SendMessage(s, STM_GETICON, 0, 0), icon);
    // The icon is drawn: every pixel it does not leave transparent has its colour.
    const Icon *i = bench.ctx.handles.getAs<Icon>(icon, ObjectKind::Icon);
    int differences = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (!i->transparent(x, y)) differences += pixel(s, x, y) != i->colour(x, y);
    EXPECT_EQ(differences, 0);

    HICON hand = LoadIcon(0, IDI_HAND);
    EXPECT_EQ(SendMessage(s, STM_SETICON, hand, 0), icon);

    // Taking the icon's size also shrinks a control: 48 x 52 becomes 32 x 32 with the top left
    // corner kept.
    HWND big = bench.make("STATIC", "", SS_ICON, 60, 10, 48, 52);
    SendMessage(big, STM_SETICON, icon, 0);
    EXPECT_EQ(bench.screenRect(big), Rect::ofSize(60, 10, 32, 32));
}

} // namespace

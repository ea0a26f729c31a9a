// The SCROLLBAR class and the scroll-bar functions: range and position, the
// thumb's place, arrows and track with their repeat timing, thumb dragging
// and the keyboard.
#include <gtest/gtest.h>

#include <vector>

#include "control_test_support.h"

using namespace platform;
using platform::testing::ControlBench;
using platform::testing::Heard;

namespace {

constexpr uint32_t black = 0x000000, face = 0xC0C0C0;

class ScrollBarTest : public ::testing::Test {
protected:
    // The configuration dialog's bar: 85 x 16 pixels, range 1..30.
    ScrollBarTest()
    {
        bar = bench.make("SCROLLBAR", "", SBS_HORZ, 20, 40, 85, 16, 101);
        SetScrollRange(bar, SB_CTL, 1, 30, FALSE);
        SetScrollPos(bar, SB_CTL, 1, TRUE);
    }
    // The host moves the thumb the way the configuration dialog does.
    void followScrolling()
    {
        bench.react = [this](const Heard &h) {
            if (h.message != WM_HSCROLL) return;
            int pos = GetScrollPos(bar, SB_CTL);
            switch (h.wParam) {
            case SB_LINELEFT: pos -= 1; break;
            case SB_LINERIGHT: pos += 1; break;
            case SB_PAGELEFT: pos -= 5; break;
            case SB_PAGERIGHT: pos += 5; break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: pos = int16_t(LOWORD(h.lParam)); break;
            default: return;
            }
            SetScrollPos(bar, SB_CTL, pos, TRUE);
        };
    }
    std::vector<WPARAM> codes() const
    {
        std::vector<WPARAM> out;
        for (const Heard &h : bench.heardOf(WM_HSCROLL)) {
            EXPECT_EQ(HIWORD(h.lParam), bar);
            out.push_back(h.wParam);
        }
        return out;
    }
    Point at(int x, int y = 8) const { return {bench.screenRect(bar).left + x, bench.screenRect(bar).top + y}; }
    void down(int x)
    {
        bench.heard.clear();
        bench.mouseDown(at(x).x, at(x).y);
    }
    void up(int x) { bench.mouseUp(at(x).x, at(x).y); }
    uint32_t pixel(int x, int y) const { return bench.pixel(at(x, y).x, at(x, y).y); }

    ControlBench bench;
    HWND bar = 0;
};

TEST_F(ScrollBarTest, RangeAndPositionAreKeptInBounds)
{
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 50, FALSE), 1);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 30);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, -3, FALSE), 30);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 1);
    SetScrollPos(bar, SB_CTL, 20, FALSE);
    SetScrollRange(bar, SB_CTL, 0, 10, FALSE); // a new range pulls the position in
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    int lo = -1, hi = -1;
    GetScrollRange(bar, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 10);

    // Only scroll-bar controls have bars here.
    HWND button = bench.make("BUTTON", "x", BS_PUSHBUTTON, 0, 0, 10, 10);
    EXPECT_EQ(SetScrollPos(button, SB_CTL, 5, FALSE), 0);
    EXPECT_EQ(GetScrollPos(button, SB_CTL), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_HORZ), 0);
    GetScrollRange(bench.host, SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
}

TEST_F(ScrollBarTest, TheThumbShowsThePosition)
{
    // Arrows of 17 pixels at both ends; the thumb, as long as an arrow, travels
    // from the left arrow's inner line (16) to the right one's (68).
    struct Case {
        int pos;
        int thumb;
    };
    const Case cases[] = {{1, 16}, {30, 52}, {15, 16 + 14 * 36 / 29}, {16, 16 + 15 * 36 / 29}};
    for (const Case &c : cases) {
        SetScrollPos(bar, SB_CTL, c.pos, TRUE);
        EXPECT_EQ(pixel(c.thumb, 8), black) << c.pos;
        EXPECT_EQ(pixel(c.thumb + 16, 8), black) << c.pos;
        EXPECT_EQ(pixel(c.thumb + 8, 8), face) << c.pos;
    }
    EXPECT_EQ(pixel(0, 8), black);
    EXPECT_EQ(pixel(84, 8), black);
    EXPECT_EQ(pixel(8, 8), black);  // the left arrow's triangle
    EXPECT_EQ(pixel(76, 8), black); // and the right one's
    SetScrollRange(bar, SB_CTL, 5, 5, TRUE); // an empty range has no thumb: no frame lines in the track
    for (int x = 17; x < 68; ++x) EXPECT_NE(pixel(x, 8), black) << x;
}

TEST_F(ScrollBarTest, HeldArrowsRepeatAfterAPause)
{
    down(8);
    EXPECT_EQ(codes(), std::vector<WPARAM>{SB_LINELEFT});
    bench.advance(390);
    EXPECT_EQ(codes().size(), 1u);
    bench.advance(10);
    EXPECT_EQ(codes().size(), 2u);
    bench.advance(200);
    EXPECT_EQ(codes().size(), 6u); // then every 50 ms
    // Off the arrow it stops, and starts again on coming back.
    bench.mouseMove(at(40).x, at(40).y);
    bench.advance(200);
    EXPECT_EQ(codes().size(), 6u);
    bench.mouseMove(at(8).x, at(8).y);
    bench.advance(50);
    EXPECT_EQ(codes().size(), 7u);
    up(8);
    std::vector<WPARAM> all = codes();
    EXPECT_EQ(all.back(), WPARAM(SB_ENDSCROLL));
    EXPECT_EQ(all.size(), 8u);
    bench.advance(200);
    EXPECT_EQ(codes().size(), 8u); // released: no more

    down(78);
    up(78);
    EXPECT_EQ(codes(), (std::vector<WPARAM>{SB_LINERIGHT, SB_ENDSCROLL}));
}

TEST_F(ScrollBarTest, TheTrackPagesUntilTheThumbReachesThePointer)
{
    followScrolling();
    down(60); // right of the thumb, which is at 16..32
    EXPECT_EQ(codes(), std::vector<WPARAM>{SB_PAGERIGHT});
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 6);
    bench.advance(1000);
    // Pages go on while the pointer is right of the thumb: positions 11, 16, 21, 26.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 26);
    up(60);
    EXPECT_EQ(codes().back(), WPARAM(SB_ENDSCROLL));

    down(20); // left of the thumb, now at 16 + 25 * 36 / 29 = 47
    EXPECT_EQ(codes(), std::vector<WPARAM>{SB_PAGELEFT});
    bench.advance(1000);
    up(20);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 1);
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThenSetsThePosition)
{
    followScrolling();
    down(24); // the thumb's middle
    EXPECT_TRUE(codes().empty());
    bench.mouseMove(at(42).x, at(42).y); // 18 pixels on: 1 + 18 * 29 / 36 = 15.5, rounded up
    EXPECT_EQ(codes(), std::vector<WPARAM>{SB_THUMBTRACK});
    EXPECT_EQ(LOWORD(bench.heardOf(WM_HSCROLL).back().lParam), 16);
    EXPECT_EQ(pixel(16 + 18, 8), black); // the thumb follows the pointer
    bench.mouseMove(at(84, 12).x, at(84, 12).y);
    EXPECT_EQ(LOWORD(bench.heardOf(WM_HSCROLL).back().lParam), 30);
    bench.mouseMove(at(85, 12).x, at(85, 12).y); // the same position: nothing more
    const std::size_t tracked = codes().size();
    up(85);
    std::vector<WPARAM> all = codes();
    ASSERT_EQ(all.size(), tracked + 2);
    EXPECT_EQ(all[tracked], WPARAM(SB_THUMBPOSITION));
    EXPECT_EQ(LOWORD(bench.heardOf(WM_HSCROLL)[tracked].lParam), 30);
    EXPECT_EQ(all[tracked + 1], WPARAM(SB_ENDSCROLL));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 30);
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(ScrollBarTest, KeysScrollWhenTheBarHasTheFocus)
{
    SetFocus(bar);
    EXPECT_EQ(SendMessage(bar, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
    struct Case {
        int key;
        WPARAM code;
    };
    const Case cases[] = {{VK_LEFT, SB_LINELEFT},   {VK_RIGHT, SB_LINERIGHT}, {VK_UP, SB_LINEUP},
                          {VK_DOWN, SB_LINEDOWN},   {VK_PRIOR, SB_PAGEUP},    {VK_NEXT, SB_PAGEDOWN},
                          {VK_HOME, SB_TOP},        {VK_END, SB_BOTTOM}};
    for (const Case &c : cases) {
        bench.heard.clear();
        bench.key(c.key);
        EXPECT_EQ(codes(), (std::vector<WPARAM>{c.code, SB_ENDSCROLL})) << c.key;
    }
    bench.heard.clear();
    bench.key(VK_TAB);
    EXPECT_TRUE(codes().empty());
}

TEST_F(ScrollBarTest, VerticalBarsSendVerticalScrolling)
{
    HWND v = bench.make("SCROLLBAR", "", SBS_VERT, 200, 20, 16, 100, 102);
    SetScrollRange(v, SB_CTL, 0, 10, TRUE);
    bench.heard.clear();
    Rect r = bench.screenRect(v);
    bench.click(r.left + 8, r.bottom - 5);
    ASSERT_EQ(bench.heardOf(WM_VSCROLL).size(), 2u);
    EXPECT_EQ(bench.heardOf(WM_VSCROLL)[0].wParam, WPARAM(SB_LINEDOWN));
    EXPECT_EQ(HIWORD(bench.heardOf(WM_VSCROLL)[0].lParam), v);
    EXPECT_TRUE(bench.heardOf(WM_HSCROLL).empty());
}

} // namespace

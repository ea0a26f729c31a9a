// Window frames and captions: the modal dialog frame and its caption in
// active and inactive colours, the system-menu box, and that the client area
// starts right under the caption's line.
#include <gtest/gtest.h>

#include "control_test_support.h"
#include "user/frame_metrics.h"

using namespace platform;
using platform::testing::ControlBench;

namespace {

constexpr uint32_t black = 0x000000, white = 0xFFFFFF, blue = 0x000080, grey = 0xC0C0C0, shadow = 0x808080;

class NonClientTest : public ::testing::Test {
protected:
    HWND make(DWORD style, const char *title = "")
    {
        HWND h = CreateWindow("ControlHost", title, style | WS_VISIBLE, 20, 20, 200, 100, 0, 0, 0, nullptr);
        bench.pump();
        return h;
    }
    uint32_t at(HWND h, int x, int y) const
    {
        const Rect r = bench.screenRect(h);
        return bench.pixel(r.left + x, r.top + y);
    }

    ControlBench bench;
};

TEST_F(NonClientTest, ADialogFrameHasItsBandAndCaption)
{
    HWND d = make(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, "Title");
    ASSERT_EQ(GetActiveWindow(), d);
    const FrameInsets in = frameInsets(DWORD(GetWindowLong(d, GWL_STYLE)), 0);
    ASSERT_EQ(in.left, 4);
    ASSERT_EQ(in.top, 4 + 19);
    // Down the middle column: the outer line, the band, the inner line, the
    // caption, its bottom line, then the client area.
    struct Row {
        int y;
        uint32_t colour;
    };
    const Row rows[] = {{0, black}, {1, blue}, {2, blue}, {3, black}, {4, blue}, {21, blue}, {22, black}, {23, white}};
    for (const Row &r : rows) EXPECT_EQ(at(d, 150, r.y), r.colour) << r.y;
    EXPECT_EQ(at(d, 0, 50), black);
    EXPECT_EQ(at(d, 1, 50), blue);
    EXPECT_EQ(at(d, 3, 50), black);
    EXPECT_EQ(at(d, 4, 50), white);
    EXPECT_EQ(at(d, 199, 99), black);
    RECT c;
    GetClientRect(d, &c);
    EXPECT_EQ(c.right, 200 - 8);
    EXPECT_EQ(c.bottom, 100 - 8 - 19);

    // The system-menu box: grey with its bar, a black line to its right.
    EXPECT_EQ(at(d, 4, 4), grey);
    EXPECT_EQ(at(d, 4 + metrics::captionButton - 1, 10), black);
    int bar = 0, barShadow = 0;
    for (int y = 4; y < 22; ++y)
        for (int x = 4; x < 4 + metrics::captionButton - 1; ++x) {
            bar += at(d, x, y) == white;
            barShadow += at(d, x, y) == shadow;
        }
    EXPECT_GT(bar, 10);
    EXPECT_GT(barShadow, 10);

    // The title: white text on the caption, centred right of the box.
    Rect text;
    for (int y = 4; y < 22; ++y)
        for (int x = 22; x < 196; ++x)
            if (at(d, x, y) == white) text = text.unite(Rect{x, y, x + 1, y + 1});
    ASSERT_FALSE(text.empty());
    EXPECT_LE(std::abs((text.left + text.right) - (22 + 196)), 4);
}

TEST_F(NonClientTest, AnInactiveDialogTurnsWhiteWithBlackText)
{
    HWND d = make(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, "Title");
    HWND other = make(WS_POPUP | WS_CAPTION | DS_MODALFRAME, "Other");
    SetWindowPos(other, 0, 20, 200, 200, 30, SWP_NOZORDER); // out of the way
    bench.pump();
    ASSERT_EQ(GetActiveWindow(), other);
    EXPECT_EQ(at(d, 150, 1), white);
    EXPECT_EQ(at(d, 150, 3), black);
    int ink = 0;
    for (int y = 4; y < 22; ++y)
        for (int x = 22; x < 196; ++x) ink += at(d, x, y) == black;
    EXPECT_GT(ink, 20);
    SetActiveWindow(d);
    bench.pump();
    EXPECT_EQ(at(d, 150, 1), blue);
}

TEST_F(NonClientTest, BordersAndSizingFrames)
{
    HWND bordered = make(WS_POPUP | WS_BORDER);
    EXPECT_EQ(at(bordered, 0, 0), black);
    EXPECT_EQ(at(bordered, 1, 1), white);
    HWND captioned = make(WS_POPUP | WS_CAPTION, "Plain");
    EXPECT_EQ(at(captioned, 0, 0), black);
    EXPECT_EQ(at(captioned, 100, 1), blue);
    EXPECT_EQ(at(captioned, 100, 19), black);
    EXPECT_EQ(at(captioned, 100, 20), white);
    HWND sizing = make(WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, "Sizing");
    EXPECT_EQ(at(sizing, 100, 0), black);
    EXPECT_EQ(at(sizing, 100, 1), grey); // the border colour, not the caption's
    EXPECT_EQ(at(sizing, 100, 3), black);
    EXPECT_EQ(at(sizing, 100, 4), blue);
}

} // namespace

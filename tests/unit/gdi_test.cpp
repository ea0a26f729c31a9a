// GDI objects and the simple drawing calls: stock objects, bitmaps and their
// selection, DC attributes, device capabilities, rectangles, lines, pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/context.h"
#include "gdi/bitmap.h"
#include "gdi/device_context.h"
#include "startup/platform_builder.h"

using namespace platform;

namespace {

// Pixel values as the bitmap gives them, with red in the highest of the three bytes. A COLORREF
// has red in the lowest, yet RGB(1, 2, 3) is read from the screen as 0x010203.
constexpr uint32_t white = 0xFFFFFF, black = 0x000000;
// Returned by the colour calls on failure. RGB() fills only 24 bits, so no colour it makes can
// equal this value.
constexpr COLORREF invalidColour = 0xFFFFFFFF;

// Gives each test a 64 by 48 screen and a window DC that draws on it. screenDc is just a handle;
// the DC itself belongs to the handle table in ctx. Drawing tests look at the bitmap through
// screenAt and whitePixels, so they do not depend on GetPixel.
class GdiTest : public ::testing::Test {
protected:
    GdiTest()
    {
        PlatformBuilder(ctx).screen(64, 48).gdi();
        auto dc = std::make_unique<DeviceContext>(DeviceContext::Type::Window);
        Bitmap *screen = ctx.screen.get();
        // Tells the DC where to draw and how far. No window exists here, so the target is the
        // whole screen. The raw pointer is captured, so the screen bitmap in ctx must stay the
        // same object while the DC is used.
        dc->resolveWindowTarget = [screen] {
            DrawTarget t;
            t.bitmap = screen;
            t.clip = Region(Rect{0, 0, 64, 48});
            return t;
        };
        screenDc = ctx.handles.add(std::move(dc));
    }

    // A bad handle fails the check but still returns a zeroed BITMAP, so the caller's own checks
    // go on.
    BITMAP infoOf(HBITMAP b)
    {
        BITMAP bm{};
        EXPECT_EQ(GetObject(b, sizeof bm, &bm), int(sizeof bm));
        return bm;
    }
    uint32_t screenAt(int x, int y) const { return ctx.screen->pixel(x, y); }
    // The screen pixels that are white, as (x, y) pairs, row by row.
    std::vector<Point> whitePixels() const
    {
        std::vector<Point> found;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (screenAt(x, y) == white) found.push_back({x, y});
        return found;
    }

    Context ctx;
    HDC screenDc = 0;
};

TEST_F(GdiTest, StockObjectsHaveTheirColoursAndSurviveDeleteObject)
{
    struct Case {
        int index;
        UINT style;
        COLORREF colour;
    };
    const Case brushes[] = {{WHITE_BRUSH, 0, RGB(255, 255, 255)}, {LTGRAY_BRUSH, 0, RGB(192, 192, 192)},
                            {GRAY_BRUSH, 0, RGB(128, 128, 128)},  {DKGRAY_BRUSH, 0, RGB(64, 64, 64)},
                            {BLACK_BRUSH, 0, RGB(0, 0, 0)},       {NULL_BRUSH, 1, 0}};
    // Takes the place of the structure GetObject fills for a brush. Its size is checked against
    // the call's result, so the fields must keep this order and these types.
    struct LogBrush {
        UINT style;
        COLORREF colour;
        int hatch;
    };
    std::vector<HGDIOBJ> seen;
    for (const Case &c : brushes) {
        HGDIOBJ h = GetStockObject(c.index);
        ASSERT_NE(h, 0) << c.index;
        // Deleting a stock object reports success and does nothing; the GetObject that follows
        // would fail if the handle had gone.
        EXPECT_TRUE(DeleteObject(h));
        LogBrush lb{};
        EXPECT_EQ(GetObject(h, sizeof lb, &lb), int(sizeof lb)) << c.index;
        EXPECT_EQ(lb.style, c.style) << c.index;
        EXPECT_EQ(lb.colour, c.colour) << c.index;
        seen.push_back(h);
    }
    struct LogPen {
        UINT style;
        POINT width;
        COLORREF colour;
    };
    const Case pens[] = {{WHITE_PEN, 0, RGB(255, 255, 255)}, {BLACK_PEN, 0, 0}, {NULL_PEN, 5, 0}};
    for (const Case &c : pens) {
        HGDIOBJ h = GetStockObject(c.index);
        ASSERT_NE(h, 0) << c.index;
        EXPECT_TRUE(DeleteObject(h));
        LogPen lp{};
        EXPECT_EQ(GetObject(h, sizeof lp, &lp), int(sizeof lp)) << c.index;
        EXPECT_EQ(lp.style, c.style) << c.index;
        EXPECT_EQ(lp.colour, c.colour) << c.index;
        seen.push_back(h);
    }
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]);
    EXPECT_EQ(GetStockObject(-1), 0);
    EXPECT_EQ(GetStockObject(99), 0);
}

TEST_F(GdiTest, GetObjectDescribesBitmaps)
{
    struct Case {
        int width, height;
        UINT bitsPixel;
        int widthBytes;
    };
    // Rows are padded to whole 16-bit words: 17 pixels of 1 bit take 2 words, or 4 bytes; 98
    // pixels of 4 bits are 49 bytes and take 50; 3 pixels of 24 bits are 9 bytes and take 10.
    const Case cases[] = {
        {56, 59, 1, 8}, {59, 65, 1, 8}, {16, 1, 1, 2}, {17, 1, 1, 4}, {98, 66, 4, 50}, {3, 2, 24, 10}, {1, 1, 4, 2},
    };
    for (const Case &c : cases) {
        HBITMAP b = CreateBitmap(c.width, c.height, 1, c.bitsPixel, nullptr);
        ASSERT_NE(b, 0);
        BITMAP bm = infoOf(b);
        EXPECT_EQ(bm.bmType, 0);
        EXPECT_EQ(bm.bmWidth, c.width);
        EXPECT_EQ(bm.bmHeight, c.height);
        EXPECT_EQ(bm.bmWidthBytes, c.widthBytes) << c.width << "x" << c.bitsPixel;
        EXPECT_EQ(bm.bmPlanes, 1);
        EXPECT_EQ(bm.bmBitsPixel, c.bitsPixel);
        EXPECT_EQ(bm.bmBits, nullptr);
    }

    HBITMAP b = CreateBitmap(8, 8, 1, 1, nullptr);
    EXPECT_EQ(GetObject(b, 0, nullptr), int(sizeof(BITMAP))); // the size it needs
    BITMAP part{};
    // A marker for what must stay untouched: 8 bytes cover bmType and bmWidth, and bmHeight comes
    // right after them.
    part.bmHeight = -7;
    EXPECT_EQ(GetObject(b, 8, &part), 8); // only what fits
    EXPECT_EQ(part.bmWidth, 8);
    EXPECT_EQ(part.bmHeight, -7);
    EXPECT_EQ(GetObject(0, sizeof part, &part), 0);
    EXPECT_EQ(GetObject(screenDc, sizeof part, &part), 0);
}

TEST_F(GdiTest, CreateBitmapAcceptsOnlyItsFormats)
{
    EXPECT_EQ(CreateBitmap(8, 8, 2, 1, nullptr), 0);
    EXPECT_EQ(CreateBitmap(8, 8, 1, 8, nullptr), 0);
    EXPECT_EQ(CreateBitmap(0, 8, 1, 1, nullptr), 0);
    EXPECT_EQ(CreateBitmap(8, -1, 1, 1, nullptr), 0);
    EXPECT_NE(CreateBitmap(8, 8, 1, 24, nullptr), 0);

    // The fault strikes the second of the three calls below and no other, so creation has to work
    // again right after a failure.
    ctx.faults.add("CreateBitmap", 2);
    EXPECT_NE(CreateBitmap(8, 8, 1, 1, nullptr), 0);
    EXPECT_EQ(CreateBitmap(8, 8, 1, 1, nullptr), 0);
    EXPECT_NE(CreateBitmap(8, 8, 1, 1, nullptr), 0);
}

TEST_F(GdiTest, CreateBitmapReadsDeviceDependentBits)
{
    HDC dc = CreateCompatibleDC(screenDc);

    // 10 pixels: two bytes a row, the leftmost pixel in the high bit.
    const uint8_t mono[] = {0x80, 0x40, 0xFF, 0xC0};
    // In row 0 the byte 0x80 sets x = 0, and 0x40 sets the second pixel of the next byte, x = 8 +
    // 1 = 9. A set bit reads as white.
    HBITMAP m = CreateBitmap(10, 2, 1, 1, mono);
    SelectObject(dc, m);
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(GetPixel(dc, x, 0), x == 0 || x == 9 ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x;
        EXPECT_EQ(GetPixel(dc, x, 1), RGB(255, 255, 255)) << x;
    }

    // 3 pixels of 4 bits: the leftmost in the high nibble, rows padded to two bytes.
    const uint8_t sixteen[] = {0x9F, 0x20, 0x0C, 0xE0};
    // The nibbles are colour numbers: 9, F, 2 in row 0 and 0, C, E in row 1. The low nibble left
    // over in each row's second byte is padding.
    HBITMAP c = CreateBitmap(3, 2, 1, 4, sixteen);
    SelectObject(dc, c);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 255, 255));

    // 24 bits: blue, green, red bytes; 6 bytes of pixels padded to 6.
    const uint8_t rgb[] = {0x30, 0x20, 0x10, 0x03, 0x02, 0x01};
    HBITMAP t = CreateBitmap(2, 1, 1, 24, rgb);
    SelectObject(dc, t);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0x01, 0x02, 0x03));
}

TEST_F(GdiTest, CompatibleBitmapsFollowTheDc)
{
    HDC memory = CreateCompatibleDC(screenDc);
    struct Case {
        const char *name;
        UINT selected; // bits per pixel of the bitmap selected first, 0 for the default one
        int expected;
    };
    // A 16-colour bitmap still leads to 24 bits: the result is mono for a mono bitmap and 24 bits
    // for the others, not a copy of the selected depth.
    const Case cases[] = {{"default mono", 0, 1}, {"mono", 1, 1}, {"16 colours", 4, 24}, {"24 bits", 24, 24}};
    for (const Case &c : cases) {
        HBITMAP selected = c.selected ? CreateBitmap(4, 4, 1, c.selected, nullptr) : 0;
        HGDIOBJ previous = selected ? SelectObject(memory, selected) : 0;
        EXPECT_EQ(infoOf(CreateCompatibleBitmap(memory, 5, 3)).bmBitsPixel, c.expected) << c.name;
        if (selected) SelectObject(memory, previous);
    }
    BITMAP bm = infoOf(CreateCompatibleBitmap(screenDc, 5, 3));
    EXPECT_EQ(bm.bmBitsPixel, 24);
    EXPECT_EQ(bm.bmWidth, 5);
    EXPECT_EQ(bm.bmHeight, 3);
    EXPECT_EQ(CreateCompatibleBitmap(0, 5, 3), 0);
}

TEST_F(GdiTest, SelectingBitmapsIntoMemoryDcs)
{
    HDC first = CreateCompatibleDC(screenDc);
    HDC second = CreateCompatibleDC(screenDc);
    HBITMAP a = CreateBitmap(4, 4, 1, 1, nullptr);
    HBITMAP b = CreateBitmap(4, 4, 1, 1, nullptr);

    // A new memory DC holds a 1 by 1 mono bitmap. The second DC gives back the same handle below,
    // so the two share it.
    HGDIOBJ defaultBitmap = SelectObject(first, a);
    ASSERT_NE(defaultBitmap, 0);
    EXPECT_EQ(infoOf(defaultBitmap).bmWidth, 1);
    EXPECT_EQ(infoOf(defaultBitmap).bmBitsPixel, 1);
    EXPECT_EQ(SelectObject(first, a), a);   // already there
    EXPECT_EQ(SelectObject(screenDc, b), 0); // bitmaps go only into memory DCs
    // A second DC may hold it too (nested timer ticks share the scene's pictures).
    EXPECT_EQ(SelectObject(second, a), defaultBitmap);
    // The bitmap is in two DCs now. DeleteObject has to refuse until the last of them lets go,
    // which is why it is tried again after each change.
    EXPECT_FALSE(DeleteObject(a));
    EXPECT_EQ(SelectObject(first, b), a);
    EXPECT_FALSE(DeleteObject(a)); // still in the second DC
    EXPECT_EQ(SelectObject(second, defaultBitmap), a);
    EXPECT_EQ(SelectObject(first, defaultBitmap), b); // the default one may be in many DCs
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_EQ(SelectObject(0, a), 0);
    EXPECT_EQ(SelectObject(first, 0x7FF0), 0);
}

TEST_F(GdiTest, DeleteObjectRefusesASelectedBitmap)
{
    HDC dc = CreateCompatibleDC(screenDc);
    HBITMAP b = CreateBitmap(4, 4, 1, 1, nullptr);
    HGDIOBJ previous = SelectObject(dc, b);
    EXPECT_FALSE(DeleteObject(b));
    // The refused delete must leave the bitmap whole. After the real one the handle is dead, so
    // both a second delete and a size query fail.
    EXPECT_EQ(infoOf(b).bmWidth, 4);

    SelectObject(dc, previous);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_EQ(GetObject(b, 0, nullptr), 0);

    // Deleting the DC lets go of its bitmap.
    HBITMAP c = CreateBitmap(4, 4, 1, 1, nullptr);
    SelectObject(dc, c);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    // Succeeds only if DeleteDC released the bitmap, since it was never selected out.
    EXPECT_TRUE(DeleteObject(c));

    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_NE(GetObject(GetStockObject(BLACK_BRUSH), 0, nullptr), 0);
    EXPECT_FALSE(DeleteDC(screenDc)); // window DCs go back with ReleaseDC
    EXPECT_FALSE(DeleteObject(screenDc));
}

TEST_F(GdiTest, BrushesAndPensAreSelectedAndGiveThePreviousOne)
{
    HDC dc = CreateCompatibleDC(screenDc);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    // SelectObject picks the slot by the kind of object and returns what was in that slot, so the
    // pen selected after two brushes gives back the default pen.
    EXPECT_EQ(SelectObject(dc, red), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), red);
    EXPECT_EQ(SelectObject(dc, green), GetStockObject(BLACK_PEN));
    // A window DC starts with the same defaults.
    EXPECT_EQ(SelectObject(screenDc, red), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(screenDc, green), GetStockObject(BLACK_PEN));
    EXPECT_EQ(CreatePen(99, 1, 0), 0);
}

TEST_F(GdiTest, ColoursAndModeGiveThePreviousValue)
{
    HDC dc = CreateCompatibleDC(screenDc);
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(dc), RGB(4, 5, 6));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
    // 7 is neither TRANSPARENT (1) nor OPAQUE (2). The result 0 is no mode, so it can mean
    // failure; as a colour 0 is black, hence invalidColour below.
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(GetBkColor(0), invalidColour);
    EXPECT_EQ(SetTextColor(0, 0), invalidColour);
}

TEST_F(GdiTest, DeviceCapsDescribeTheScreenAndTheBitmap)
{
    HDC mono = CreateCompatibleDC(screenDc);
    HDC colour = CreateCompatibleDC(screenDc);
    // The bitmap is 2 by 2, yet HORZRES and VERTRES stay 64 and 48 in the table: sizes describe
    // the screen, while BITSPIXEL and NUMCOLORS follow the selected bitmap. A 24-bit one still
    // reports 16 colours.
    SelectObject(colour, CreateCompatibleBitmap(screenDc, 2, 2));
    struct Case {
        int index;
        int screen, mono, colour;
    };
    const Case cases[] = {
        {HORZRES, 64, 64, 64}, {VERTRES, 48, 48, 48},   {BITSPIXEL, 24, 1, 24}, {PLANES, 1, 1, 1},
        {NUMCOLORS, 16, 2, 16}, {LOGPIXELSX, 96, 96, 96}, {LOGPIXELSY, 96, 96, 96},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GetDeviceCaps(screenDc, c.index), c.screen) << c.index;
        EXPECT_EQ(GetDeviceCaps(mono, c.index), c.mono) << c.index;
        EXPECT_EQ(GetDeviceCaps(colour, c.index), c.colour) << c.index;
    }
    EXPECT_EQ(GetDeviceCaps(0, HORZRES), 0);
}

TEST_F(GdiTest, PtInRectIncludesTheTopLeftEdgesOnly)
{
    // right and bottom are the first coordinates outside: with {2, 3, 6, 8} the point 5, 7 is the
    // last inside, while 6, 5 and 4, 8 are out. For the same reason an empty rectangle holds no
    // point, not even its own corner.
    const RECT r{2, 3, 6, 8};
    const RECT zero{0, 0, 0, 0};
    struct Case {
        const RECT *rect;
        POINT p;
        BOOL inside;
    };
    const Case cases[] = {
        {&r, {2, 3}, TRUE},  {&r, {5, 7}, TRUE},     {&r, {6, 5}, FALSE},    {&r, {4, 8}, FALSE},
        {&r, {1, 5}, FALSE}, {&r, {4, 2}, FALSE},    {&zero, {0, 0}, FALSE}, {nullptr, {0, 0}, FALSE},
    };
    for (const Case &c : cases) EXPECT_EQ(PtInRect(c.rect, c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST_F(GdiTest, RectangleHelpers)
{
    RECT r;
    SetRect(&r, 1, 2, 5, 7);
    EXPECT_FALSE(IsRectEmpty(&r));
    OffsetRect(&r, 10, -2);
    EXPECT_EQ(r.left, 11);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 15);
    EXPECT_EQ(r.bottom, 5);
    InflateRect(&r, 1, 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, -2);
    EXPECT_EQ(r.right, 16);
    EXPECT_EQ(r.bottom, 7);
    SetRectEmpty(&r);
    EXPECT_TRUE(IsRectEmpty(&r));
    const RECT flat{3, 3, 8, 3};
    EXPECT_TRUE(IsRectEmpty(&flat));

    struct Case {
        RECT a, b;
        BOOL overlap;
        RECT expected;
    };
    // Rectangles that only touch, as at x = 10 in the second case, share no pixel; neither does
    // one without width.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {2, 2, 4, 4}, TRUE, {2, 2, 4, 4}},
        {{0, 0, 10, 10}, {3, 3, 3, 8}, FALSE, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        // Starts with nines to show that a failed intersection writes zeros and does not leave the
        // old values.
        RECT out{9, 9, 9, 9};
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.overlap);
        EXPECT_EQ(out.left, c.expected.left);
        EXPECT_EQ(out.top, c.expected.top);
        EXPECT_EQ(out.right, c.expected.right);
        EXPECT_EQ(out.bottom, c.expected.bottom);
    }
}

TEST_F(GdiTest, FillAndFrameRectUseTheGivenBrush)
{
    const RECT r{2, 2, 6, 5};
    HBRUSH whiteBrush = HBRUSH(GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(FillRect(screenDc, &r, whiteBrush));
    // (6 - 2) * (5 - 2) = 12 pixels, as the right and bottom edges stay out.
    EXPECT_EQ(whitePixels().size(), 12u);
    EXPECT_EQ(screenAt(2, 2), white);
    EXPECT_EQ(screenAt(5, 4), white);
    EXPECT_EQ(screenAt(6, 4), black);

    // Cleared to black so that only the frame is white. Of the 12 pixels the two in the middle, 3,
    // 3 and 4, 3, must stay black.
    PatBlt(screenDc, 0, 0, 64, 48, BLACKNESS);
    EXPECT_TRUE(FrameRect(screenDc, &r, whiteBrush));
    const std::vector<Point> frame = {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {2, 3}, {5, 3}, {2, 4}, {3, 4}, {4, 4}, {5, 4}};
    EXPECT_EQ(whitePixels(), frame);
    EXPECT_FALSE(FillRect(screenDc, &r, 0));
}

TEST_F(GdiTest, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    HPEN whitePen = HPEN(GetStockObject(WHITE_PEN));
    SelectObject(screenDc, whitePen);
    SelectObject(screenDc, GetStockObject(GRAY_BRUSH));
    ASSERT_TRUE(Rectangle(screenDc, 1, 1, 5, 4));
    // The area reaches past the figure on every side, so a pixel drawn outside is noticed. The
    // outline runs along x 1 to 4 and y 1 to 3; the brush gets x 2 to 3 at y = 2.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) {
            bool edge = (x == 1 || x == 4) && y >= 1 && y <= 3;
            edge = edge || ((y == 1 || y == 3) && x >= 1 && x <= 4);
            bool inside = x >= 2 && x <= 3 && y == 2;
            EXPECT_EQ(screenAt(x, y), edge ? white : inside ? 0x808080u : black) << x << "," << y;
        }

    // Without a pen the filled area is a pixel smaller each way.
    PatBlt(screenDc, 0, 0, 64, 48, BLACKNESS);
    SelectObject(screenDc, GetStockObject(NULL_PEN));
    SelectObject(screenDc, GetStockObject(WHITE_BRUSH));
    ASSERT_TRUE(Rectangle(screenDc, 1, 1, 5, 4));
    // The fill covers x 1 to 3 and y 1 to 2: the last column and row are left black though no pen
    // draws them.
    EXPECT_EQ(whitePixels().size(), 3u * 2u);
    EXPECT_EQ(screenAt(3, 2), white);
    EXPECT_EQ(screenAt(4, 2), black);
}

TEST_F(GdiTest, LinesLeaveOutTheirLastPoint)
{
    SelectObject(screenDc, GetStockObject(WHITE_PEN));
    struct Case {
        POINT from, to;
        std::vector<Point> pixels;
    };
    // The start is drawn and the end is not, so direction matters: 2 to 6 lacks 6, while 6 to 2
    // lacks 2. On the slope to 4, 2 a step that falls halfway, such as y = 0.5 at x = 1, stays in
    // the upper row.
    const std::vector<Case> cases = {
        {{2, 3}, {6, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {{6, 3}, {2, 3}, {{3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        {{4, 1}, {4, 4}, {{4, 1}, {4, 2}, {4, 3}}},
        {{1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}},
        {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{5, 5}, {5, 5}, {}},
    };
    for (const Case &c : cases) {
        PatBlt(screenDc, 0, 0, 64, 48, BLACKNESS);
        // PatBlt also counts as a change to the screen, so the record is emptied just before the
        // line; its area must then equal the pixel count.
        ctx.screenChanged.clear();
        MoveTo(screenDc, c.from.x, c.from.y);
        ASSERT_TRUE(LineTo(screenDc, c.to.x, c.to.y));
        EXPECT_EQ(whitePixels(), c.pixels) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
        EXPECT_EQ(ctx.screenChanged.area(), long(c.pixels.size()));
        for (const Point &p : c.pixels) EXPECT_TRUE(ctx.screenChanged.contains(p));
    }
    EXPECT_EQ(MoveTo(screenDc, 9, 8), DWORD(MAKELONG(5, 5))); // the pen stands at the last end point

    // Every direction: one pixel per step along the longer axis, none farther
    // than half a pixel from the true line.
    for (int ty = 0; ty <= 20; ++ty)
        for (int tx = 0; tx <= 20; ++tx) {
            PatBlt(screenDc, 0, 0, 64, 48, BLACKNESS);
            MoveTo(screenDc, 10, 10);
            LineTo(screenDc, tx, ty);
            // The longer axis gives the number of steps, and as the end point is left out, that is
            // also the number of pixels: a line to 20, 13 has 10.
            const int dx = tx - 10, dy = ty - 10, steps = std::max(std::abs(dx), std::abs(dy));
            const std::vector<Point> pixels = whitePixels();
            ASSERT_EQ(int(pixels.size()), steps) << tx << "," << ty;
            for (const Point &p : pixels) {
                const bool xMajor = std::abs(dx) >= std::abs(dy);
                const int along = xMajor ? p.x - 10 : p.y - 10;
                // The true position on the shorter axis at this step. The division is never by 0:
                // the one end point with both differences 0 draws no pixel, so the loop body does
                // not run for it.
                const double ideal = double(along) * (xMajor ? dy : dx) / (xMajor ? dx : dy);
                const int across = xMajor ? p.y - 10 : p.x - 10;
                EXPECT_LE(std::abs(across - ideal), 0.5) << tx << "," << ty << ": " << p.x << "," << p.y;
                EXPECT_NE(p, (Point{tx, ty}));
            }
        }

    // A null pen moves without drawing.
    PatBlt(screenDc, 0, 0, 64, 48, BLACKNESS);
    SelectObject(screenDc, GetStockObject(NULL_PEN));
    // LineTo still reports success and moves the position, which the MoveTo below hands back.
    ASSERT_TRUE(LineTo(screenDc, 20, 8));
    EXPECT_TRUE(whitePixels().empty());
    EXPECT_EQ(MoveTo(screenDc, 0, 0), DWORD(MAKELONG(20, 8)));
}

TEST_F(GdiTest, PixelsTakeTheNearestColourOfTheBitmap)
{
    HDC mono = CreateCompatibleDC(screenDc);
    SelectObject(mono, CreateBitmap(4, 4, 1, 1, nullptr));
    // SetPixel returns the colour really stored, which on a bitmap with few colours is the closest
    // one it has: 250 becomes white, 40 black.
    EXPECT_EQ(SetPixel(mono, 1, 1, RGB(250, 250, 250)), RGB(255, 255, 255));
    EXPECT_EQ(SetPixel(mono, 2, 1, RGB(40, 40, 40)), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mono, 1, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mono, 4, 1), invalidColour);

    HDC sixteen = CreateCompatibleDC(screenDc);
    SelectObject(sixteen, CreateBitmap(4, 4, 1, 4, nullptr));
    EXPECT_EQ(SetPixel(sixteen, 0, 0, RGB(250, 10, 10)), RGB(255, 0, 0));
    EXPECT_EQ(SetPixel(sixteen, 1, 0, RGB(100, 100, 120)), RGB(128, 128, 128));

    ctx.screenChanged.clear();
    EXPECT_EQ(SetPixel(screenDc, 3, 4, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(screenDc, 3, 4), RGB(1, 2, 3));
    EXPECT_EQ(screenAt(3, 4), 0x010203u);
    EXPECT_EQ(SetPixel(screenDc, -1, 4, RGB(1, 2, 3)), invalidColour);
    // One rectangle of one pixel: the refused SetPixel at x = -1 must add nothing.
    EXPECT_EQ(ctx.screenChanged.rects(), std::vector<Rect>{(Rect{3, 4, 4, 5})});
}

} // namespace

// BitBlt and PatBlt: raster operations, the colour rules between monochrome
// and colour surfaces, clipping, and the recording of changed screen area.
#include <gtest/gtest.h>

#include <windows.h>

#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/context.h"
#include "gdi/bitmap.h"
#include "gdi/device_context.h"
#include "gdi/gdi_state.h"
#include "startup/platform_builder.h"

using namespace platform;

namespace {

// Values in the order Bitmap::pixel uses, red in the high byte. The RGB macro puts red in the low
// byte, so these constants must not be passed to SetBkColor or CreateSolidBrush directly.
constexpr uint32_t white = 0xFFFFFF, black = 0x000000, red = 0xFF0000;

// Fixture with a 64 x 48 screen and a DC covering it. Tests draw through the Windows calls and
// then read the bitmaps directly, so a fault in drawing cannot hide behind the same fault in
// reading back. Changed screen area gathers in ctx.screenChanged, which a test clears just before
// the step it wants to measure.
class BlitTest : public ::testing::Test {
protected:
    BlitTest()
    {
        // The builder has to run first: windowDc takes the screen pointer from the context and
        // registers its DC in the context's handle table.
        PlatformBuilder(ctx).screen(64, 48).gdi();
        screenDc = windowDc({0, 0}, Region(Rect{0, 0, 64, 48}));
    }

    // A window DC as USER makes them: drawing lands at origin on the screen and
    // reaches only the visible region (screen coordinates).
    HDC windowDc(Point origin, Region visible)
    {
        auto dc = std::make_unique<DeviceContext>(DeviceContext::Type::Window);
        Bitmap *screen = ctx.screen.get();
        // The lambda keeps its own copies of origin and region, so changing the caller's region
        // later does not alter this DC. The screen is held as a bare pointer and must live as long
        // as the DC is used.
        dc->resolveWindowTarget = [screen, origin, visible] {
            DrawTarget t;
            t.bitmap = screen;
            t.origin = origin;
            t.clip = visible;
            return t;
        };
        return ctx.handles.add(std::move(dc));
    }

    // A memory DC holding a new bitmap.
    HDC memoryDc(int width, int height, int bitsPixel, const void *bits = nullptr)
    {
        HDC dc = CreateCompatibleDC(screenDc);
        HBITMAP b = CreateBitmap(width, height, 1, UINT(bitsPixel), bits);
        // SelectObject returns the object it replaced, so zero means the bitmap was not selected.
        // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
        // value.
        EXPECT_NE(SelectObject(dc, b), 0);
        return dc;
    }

    // Dereferences both lookups unchecked, so the handle must be a live DC with a bitmap selected,
    // such as one from memoryDc.
    Bitmap &bitmapOf(HDC dc) { return *ctx.gdi->bitmap(ctx.gdi->dc(dc)->bitmap); }
    uint32_t screenAt(int x, int y) const { return ctx.screen->pixel(x, y); }

    // Screen pixels from a picture: '#' white, '.' black, 'r' red.
    void paintScreen(int x, int y, const std::vector<std::string> &rows)
    {
        // Writes straight into the screen bitmap, past clipping and raster operations. A character
        // other than '#' or 'r' paints black.
        for (std::size_t j = 0; j < rows.size(); ++j)
            for (std::size_t i = 0; i < rows[j].size(); ++i)
                ctx.screen->setPixel(x + int(i), y + int(j), rows[j][i] == '#' ? white : rows[j][i] == 'r' ? red : black);
    }
    // The reverse of paintScreen. A colour outside the three becomes '?', so an unexpected value
    // shows up in the comparison and does not pass as black.
    std::vector<std::string> screenPicture(int x, int y, int width, int height) const
    {
        std::vector<std::string> rows;
        for (int j = 0; j < height; ++j) {
            std::string row;
            for (int i = 0; i < width; ++i) {
                uint32_t v = screenAt(x + i, y + j);
                row += v == white ? '#' : v == black ? '.' : v == red ? 'r' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

    Context ctx;
    HDC screenDc = 0;
};

// Word-aligned rows of a monochrome picture, '#' for 1.
std::vector<uint8_t> monoBits(const std::vector<std::string> &rows)
{
    // Rounds the row up to whole 16-bit words: width 3 takes 2 bytes and width 17 takes 4. The
    // first row sets the size, so there must be at least one row and none may be longer than it.
    const std::size_t rowBytes = (rows[0].size() + 15) / 16 * 2;
    std::vector<uint8_t> bits(rowBytes * rows.size(), 0);
    // The leftmost pixel is the top bit of its byte: x = 9 lands in byte 1 with mask 0x40.
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#') bits[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    return bits;
}

TEST_F(BlitTest, ColourToMonochromeKeepsOnlyTheSourceBackgroundColour)
{
    struct Case {
        uint32_t pixel;
        uint32_t mono; // with the default white background
    };
    // 0xFFFFFE and 0xFEFFFF differ from white by one step in one channel. They must become 0,
    // which shows that the match is exact and not by brightness.
    const Case cases[] = {{white, 1}, {black, 0}, {0xFFFFFE, 0}, {0xFEFFFF, 0}, {red, 0}, {0xC0C0C0, 0}, {0x808080, 0}};
    const int n = int(std::size(cases));
    for (int i = 0; i < n; ++i) ctx.screen->setPixel(i, 0, cases[i].pixel);

    HDC mono = memoryDc(n, 1, 1);
    ASSERT_TRUE(BitBlt(mono, 0, 0, n, 1, screenDc, 0, 0, SRCCOPY));
    for (int i = 0; i < n; ++i) EXPECT_EQ(bitmapOf(mono).pixel(i, 0), cases[i].mono) << std::hex << cases[i].pixel;

    // Back onto the screen: white stays white, every other colour came back black.
    ASSERT_TRUE(BitBlt(screenDc, 0, 1, n, 1, mono, 0, 0, SRCCOPY));
    // The round trip loses colour: light grey became 0 in the mask, so it returns as the default
    // black text colour.
    for (int i = 0; i < n; ++i) EXPECT_EQ(screenAt(i, 1), cases[i].mono ? white : black) << i;

    // The source DC's background colour picks the colour that becomes 1.
    SetBkColor(screenDc, RGB(255, 0, 0));
    SetTextColor(screenDc, RGB(255, 255, 255)); // not used by this direction
    ASSERT_TRUE(BitBlt(mono, 0, 0, n, 1, screenDc, 0, 0, SRCCOPY));
    // With red as the background, white turns into 0 like the other colours, so the default has no
    // lasting special role.
    for (int i = 0; i < n; ++i) EXPECT_EQ(bitmapOf(mono).pixel(i, 0), cases[i].pixel == red ? 1u : 0u) << i;
}

TEST_F(BlitTest, MonochromeToColourUsesTheDestinationColours)
{
    HDC mono = memoryDc(2, 1, 1);
    // Sets only the left pixel; the test counts on the new bitmap's other pixel being 0.
    bitmapOf(mono).setPixel(0, 0, 1);
    // The source DC's colours do not matter in this direction.
    SetBkColor(mono, RGB(1, 2, 3));
    SetTextColor(mono, RGB(4, 5, 6));

    // Two colours other than the defaults, so that neither a hard-coded white nor a hard-coded
    // black could pass.
    SetBkColor(screenDc, RGB(0, 0, 255));
    SetTextColor(screenDc, RGB(0, 255, 0));
    ASSERT_TRUE(BitBlt(screenDc, 0, 0, 2, 1, mono, 0, 0, SRCCOPY));
    EXPECT_EQ(screenAt(0, 0), 0x0000FFu); // 1: background
    EXPECT_EQ(screenAt(1, 0), 0x00FF00u); // 0: text

    // Into another colour bitmap the same rule holds.
    HDC colour = memoryDc(2, 1, 24);
    SetBkColor(colour, RGB(10, 20, 30));
    SetTextColor(colour, RGB(40, 50, 60));
    ASSERT_TRUE(BitBlt(colour, 0, 0, 2, 1, mono, 0, 0, SRCCOPY));
    // RGB(10, 20, 30) is read back as 0x0A141E, red first, since pixel and COLORREF order the
    // channels differently.
    EXPECT_EQ(bitmapOf(colour).pixel(0, 0), 0x0A141Eu);
    EXPECT_EQ(bitmapOf(colour).pixel(1, 0), 0x28323Cu);
}

TEST_F(BlitTest, SixteenColourBitmapsReadThroughTheStandardPalette)
{
    // Indices 15 (white), 7 (light grey), 9 (red), 0 (black).
    const uint8_t bits[] = {0xF7, 0x90};
    // Two pixels share a byte, the left one in the high half: 0xF7 is 15 then 7, and 0x90 is 9
    // then 0.
    HDC plow = memoryDc(4, 1, 4, bits);
    ASSERT_TRUE(BitBlt(screenDc, 0, 0, 4, 1, plow, 0, 0, SRCCOPY));
    EXPECT_EQ(screenAt(0, 0), white);
    EXPECT_EQ(screenAt(1, 0), 0xC0C0C0u);
    EXPECT_EQ(screenAt(2, 0), red);
    EXPECT_EQ(screenAt(3, 0), black);

    HDC mono = memoryDc(4, 1, 1);
    ASSERT_TRUE(BitBlt(mono, 0, 0, 4, 1, plow, 0, 0, SRCCOPY));
    // Index 15 is first turned into white and then matched with the background colour. Light grey
    // is bright but not equal to it, so it gives 0.
    const uint32_t expected[] = {1, 0, 0, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bitmapOf(mono).pixel(i, 0), expected[i]) << i;
}

TEST_F(BlitTest, SrcInvertOfMonochromeOntoColourInvertsAllColourBits)
{
    const uint32_t before[] = {0x123456, 0x123456, white, black};
    for (int i = 0; i < 4; ++i) ctx.screen->setPixel(i, 0, before[i]);
    // Under the default colours a 1 becomes white and a 0 black before the XOR. White flips the 24
    // bits, 0x123456 to 0xEDCBA9, while black leaves the pixel alone.
    const std::vector<uint8_t> bits = monoBits({"#.##"});
    HDC image = memoryDc(4, 1, 1, bits.data());
    ASSERT_TRUE(BitBlt(screenDc, 0, 0, 4, 1, image, 0, 0, SRCINVERT));
    EXPECT_EQ(screenAt(0, 0), 0xEDCBA9u);
    EXPECT_EQ(screenAt(1, 0), 0x123456u);
    EXPECT_EQ(screenAt(2, 0), black);
    EXPECT_EQ(screenAt(3, 0), white);
}

// Every raster operation on 24-bit pixels, bit for bit, with a 24-bit source
// and a green brush.
TEST_F(BlitTest, RasterOperationsCombinePatternSourceAndDestination)
{
    // The three values are chosen so that, over their 24 bits, each of the eight combinations of
    // pattern, source and destination bit occurs. One pixel therefore checks the whole truth
    // table: p is 0 in the top byte and 1 in the middle one, and in both d and s take all four
    // pairs. Changing a value could lose that.
    const uint32_t d = 0x123456, s = 0x0F0FF0, p = 0x00FF00;
    struct Case {
        const char *name;
        DWORD rop;
        uint32_t expected;
    };
    // The complements are masked because ~ also sets the unused top byte, which a 24-bit pixel
    // does not hold. As a worked case, SRCAND gives 0x123456 & 0x0F0FF0 = 0x020450.
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, s},
        {"SRCINVERT", SRCINVERT, d ^ s},
        {"SRCAND", SRCAND, d & s},
        {"SRCPAINT", SRCPAINT, d | s},
        {"NOTSRCCOPY", NOTSRCCOPY, ~s & 0xFFFFFF},
        {"SRCERASE", SRCERASE, s & ~d},
        {"DSTINVERT", DSTINVERT, ~d & 0xFFFFFF},
        {"BLACKNESS", BLACKNESS, 0},
        {"WHITENESS", WHITENESS, 0xFFFFFF},
        {"PATCOPY", PATCOPY, p},
        {"PATINVERT", PATINVERT, d ^ p},
        {"MERGECOPY", 0x00C000CA, p & s},
        {"NOTSRCERASE", 0x001100A6, ~(s | d) & 0xFFFFFF},
        {"PATPAINT", 0x00FB0A09, (p | ~s | d) & 0xFFFFFF},
        {"DSna", 0x00220326, d & ~s},
    };
    HDC source = memoryDc(1, 1, 24);
    bitmapOf(source).setPixel(0, 0, s);
    HDC dest = memoryDc(1, 1, 24);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    // The pattern comes from the brush of the destination DC, so it is selected there and not in
    // the source.
    SelectObject(dest, green);
    for (const Case &c : cases) {
        // Each operation overwrites the pixel, so the destination value has to be put back before
        // the next one.
        bitmapOf(dest).setPixel(0, 0, d);
        ASSERT_TRUE(BitBlt(dest, 0, 0, 1, 1, source, 0, 0, c.rop)) << c.name;
        EXPECT_EQ(bitmapOf(dest).pixel(0, 0), c.expected) << c.name;
    }
}

TEST_F(BlitTest, MonochromeOperationsStayOneBit)
{
    struct Case {
        DWORD rop;
        // The order matches the pixels built below: the source repeats 0, 1 and the destination is
        // 0, 0, 1, 1. DSTINVERT, which looks only at D, is therefore 1, 1, 0, 0.
        uint32_t expected[4]; // for (D, S) = (0,0), (0,1), (1,0), (1,1)
    };
    const Case cases[] = {
        {SRCCOPY, {0, 1, 0, 1}},    {SRCINVERT, {0, 1, 1, 0}}, {SRCAND, {0, 0, 0, 1}},    {SRCPAINT, {0, 1, 1, 1}},
        {NOTSRCCOPY, {1, 0, 1, 0}}, {DSTINVERT, {1, 1, 0, 0}}, {BLACKNESS, {0, 0, 0, 0}}, {WHITENESS, {1, 1, 1, 1}},
    };
    const std::vector<uint8_t> sourceBits = monoBits({".#.#"});
    HDC source = memoryDc(4, 1, 1, sourceBits.data());
    HDC dest = memoryDc(4, 1, 1);
    for (const Case &c : cases) {
        // Restores the destination half of the truth table, which the previous operation replaced.
        for (int i = 0; i < 4; ++i) bitmapOf(dest).setPixel(i, 0, i >= 2);
        ASSERT_TRUE(BitBlt(dest, 0, 0, 4, 1, source, 0, 0, c.rop));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bitmapOf(dest).pixel(i, 0), c.expected[i]) << std::hex << c.rop << " " << i;
    }
}

// Monochrome blits wherever the rectangles lie (odd widths and offsets),
// within one bitmap or between two, or from colour: each pixel follows the
// operation's truth table; copied into colour, each bit becomes its colour.
TEST_F(BlitTest, MonochromeBlitsAgreeWithAPixelModel)
{
    // The fixed seed makes the rounds repeat from run to run. Adding or reordering a call to
    // random() changes all the rounds that follow it.
    std::mt19937 random(99);
    const DWORD rops[] = {SRCCOPY, SRCINVERT, SRCAND, SRCPAINT, NOTSRCCOPY, SRCERASE, 0x00BB0226 /* MERGEPAINT */, DSTINVERT,
                          BLACKNESS, WHITENESS, PATINVERT, 0x00B8074A /* PSDPxax: all three */};
    // The widths 150 and 133 are not multiples of 16 or 8, so rows end within a byte, and the two
    // bitmaps have different row lengths.
    HDC a = memoryDc(150, 9, 1), b = memoryDc(133, 9, 1), colour = memoryDc(150, 9, 24);
    // The colour bitmap gets only white and red, so each of its pixels stands for one bit, and the
    // model can treat it as monochrome.
    auto scramble = [&](HDC dc) {
        Bitmap &bm = bitmapOf(dc);
        for (int y = 0; y < bm.height(); ++y)
            for (int x = 0; x < bm.width(); ++x)
                bm.setPixel(x, y, bm.isMonochrome() ? random() & 1 : (random() & 1 ? white : red));
    };
    for (int round = 0; round < 300; ++round) {
        scramble(a);
        scramble(b);
        scramble(colour);
        const int kind = int(random() % 4); // mono from another, within one, from colour, into colour
        // Into colour the operations work on colour values: the copy is what converts bits.
        const DWORD rop = kind == 3 ? SRCCOPY : rops[random() % std::size(rops)];
        HDC dest = kind == 3 ? colour : a;
        // Kind 1 takes the destination as its own source, which brings in overlapping rectangles.
        HDC source = kind == 0 ? b : kind == 1 ? a : kind == 2 ? colour : b;
        const bool whiteBrush = random() & 1;
        // White and black brushes act as pattern bits 1 and 0 on a monochrome destination, which
        // is all the model below needs to know of the brush.
        SelectObject(dest, GetStockObject(whiteBrush ? WHITE_BRUSH : BLACK_BRUSH));
        SetBkColor(source, RGB(255, 255, 255)); // white: the colour that becomes 1
        SetBkColor(dest, RGB(255, 255, 255));   // 1 becomes white, 0 the text colour
        // Red as the text colour makes zero bits come out red in a colour destination, the same
        // two colours that scramble uses.
        SetTextColor(dest, RGB(255, 0, 0));
        // The extents run from 1 to 132 and from 1 to 8. The positions are then drawn from what is
        // left of the width and height, so the destination rectangle fits within 150 x 9.
        const int w = 1 + int(random() % 132), h = 1 + int(random() % 8);
        const int x = int(random() % (150 - w + 1)), y = int(random() % (9 - h + 1));
        // Uses 133, the width of the narrowest source, so that the source rectangle fits whichever
        // bitmap is picked. The model has no clipping, so the rectangles must not reach outside.
        const int sx = int(random() % (133 - w + 1)), sy = int(random() % (9 - h + 1));
        auto snapshot = [](const Bitmap &bm) {
            std::vector<uint32_t> v;
            for (int py = 0; py < bm.height(); ++py)
                for (int px = 0; px < bm.width(); ++px) v.push_back(bm.pixel(px, py));
            return v;
        };
        // Both copies are taken before the blit. When source and destination are one bitmap, the
        // expected result depends on the source pixels as they were before writing started.
        const std::vector<uint32_t> before = snapshot(bitmapOf(dest)), sourceBefore = snapshot(bitmapOf(source));
        const int sourceWidth = bitmapOf(source).width();
        const bool monoSource = bitmapOf(source).isMonochrome();
        ASSERT_TRUE(BitBlt(dest, x, y, w, h, source, sx, sy, rop));
        const Bitmap &after = bitmapOf(dest);
        // Bits 16 to 23 of a raster operation code hold its truth table, one result bit for each
        // combination of pattern, source and destination. SRCCOPY, 0x00CC0020, gives 0xCC.
        const uint8_t index = uint8_t(rop >> 16);
        for (int py = 0; py < after.height(); ++py)
            for (int px = 0; px < after.width(); ++px) {
                const bool inside = px >= x && px < x + w && py >= y && py < y + h;
                const uint32_t old = before[std::size_t(py) * after.width() + px];
                // A pixel outside the rectangle keeps its old value. Checking those too catches
                // writes that spill over into neighbouring bits of the same byte.
                uint32_t expected = old;
                if (inside) {
                    uint32_t s = sourceBefore[std::size_t(py - y + sy) * sourceWidth + px - x + sx];
                    // Reduces a colour source to the bit the blit should derive: 1 where it equals
                    // the white background.
                    if (!monoSource) s = s == white;
                    const uint32_t d = after.isMonochrome() ? old : old == white;
                    // The bit number is 4 for the pattern plus 2 for the source plus 1 for the
                    // destination. With a white brush, source 1 and destination 0 it is bit 6,
                    // which is set in 0xCC, so SRCCOPY yields 1.
                    const uint32_t bit = (index >> ((whiteBrush ? 4 : 0) | s << 1 | d)) & 1;
                    expected = after.isMonochrome() ? bit : bit ? white : red;
                }
                ASSERT_EQ(after.pixel(px, py), expected)
                    << "round " << round << " rop " << std::hex << rop << std::dec << " kind " << kind << " at " << px
                    << "," << py << " blit " << w << "x" << h << " at " << x << "," << y << " from " << sx << "," << sy;
            }
    }
}

// Blits between every depth and every way of keeping pixels: 24-bit bitmaps
// with few colours and with more than an index can name, 16-colour and
// monochrome ones, with colours that operations make anew (XOR of two
// colours, inversions), against a model of pixel values.
TEST_F(BlitTest, EveryDepthAndStorageAgreesWithAPixelModel)
{
    // Again a fixed seed, so a failing round number names the same blit on each run.
    std::mt19937 random(7);
    // SRCCOPY stands twice so that the plain copy is drawn twice as often as any other operation.
    const DWORD rops[] = {SRCCOPY, SRCCOPY, SRCINVERT, SRCAND, SRCPAINT, NOTSRCCOPY, SRCERASE, DSTINVERT,
                          BLACKNESS, WHITENESS, PATCOPY, PATINVERT, 0x00B8074A /* PSDPxax */};
    // Mixes standard colours with two that are not, so the conversion to 16 colours has to find a
    // nearest match and not only an exact one. Brushes, backgrounds and text colours are drawn
    // from here too.
    const uint32_t palette[] = {white, black, red, 0xC0C0C0, 0x808080, 0x000080, 0x123456, 0x0F0FF0};
    struct Surface {
        const char *name;
        int bitsPixel;
        bool manyColours; // more colours than an index can name
        HDC dc;
    };
    // Two alike surfaces with few colours allow a blit between separate bitmaps of the same kind,
    // besides the rounds in which one surface is both source and destination.
    std::vector<Surface> surfaces = {
        {"few colours", 24, false, memoryDc(70, 6, 24)}, {"few colours too", 24, false, memoryDc(70, 6, 24)},
        {"many colours", 24, true, memoryDc(70, 6, 24)}, {"16 colours", 4, false, memoryDc(70, 6, 4)},
        {"monochrome", 1, false, memoryDc(70, 6, 1)},
    };
    // Fills a surface with values valid at its depth. For many colours the pixel number is
    // multiplied by an odd constant modulo 2^24, which maps different numbers to different values,
    // so the 420 pixels hold 420 distinct colours, more than the 256 a byte can index.
    auto scramble = [&](Surface &s) {
        Bitmap &bm = bitmapOf(s.dc);
        for (int y = 0; y < bm.height(); ++y)
            for (int x = 0; x < bm.width(); ++x)
                bm.setPixel(x, y,
                            s.bitsPixel == 1   ? random() & 1
                            : s.bitsPixel == 4 ? random() % 16
                            : s.manyColours    ? uint32_t(y * 70 + x) * 0x030507u & 0xFFFFFF
                                               : palette[random() % std::size(palette)]);
    };
    // The value a colour takes at a depth: itself, the nearest standard
    // colour, or white or black by brightness.
    auto nearest = [](int depth, uint32_t rgb) {
        if (depth == 24) return rgb;
        // The weights add up to 100 and the limit is 128 * 100. Mid grey 0x808080 lands exactly on
        // 12800 and counts as white, while red gives 255 * 30 = 7650 and counts as black.
        if (depth == 1) return uint32_t(((rgb >> 16) * 30 + (rgb >> 8 & 0xFF) * 59 + (rgb & 0xFF) * 11) >= 12800);
        int best = 0, bestDistance = -1;
        for (int i = 0; i < 16; ++i) {
            const uint32_t c = standardColour(i);
            const int dr = int(c >> 16) - int(rgb >> 16), dg = int(c >> 8 & 0xFF) - int(rgb >> 8 & 0xFF),
                      db = int(c & 0xFF) - int(rgb & 0xFF);
            // The strict comparison keeps the lower index on a tie. The negative start value marks
            // that no candidate has been taken yet.
            if (bestDistance < 0 || dr * dr + dg * dg + db * db < bestDistance) {
                best = i;
                bestDistance = dr * dr + dg * dg + db * db;
            }
        }
        return uint32_t(best);
    };
    // A source pixel's value in the destination's terms.
    auto convert = [&](int from, int to, uint32_t v, uint32_t sourceBackground, uint32_t background, uint32_t text) {
        // At equal depth the value passes unchanged and the DC colours play no part, even between
        // two monochrome or two 16-colour bitmaps.
        if (from == to) return v;
        // A monochrome pixel first becomes the destination's background or text colour, which is
        // then fitted to the depth. On a 16-colour bitmap a background of 0x123456 thus turns into
        // an index.
        if (from == 1) return nearest(to, v ? background : text);
        const uint32_t rgb = from == 4 ? standardColour(int(v)) : v;
        // Going to one bit is an exact match with the source background, not a matter of
        // brightness. Only the brush is reduced by brightness, through nearest.
        return to == 1 ? uint32_t(rgb == sourceBackground) : nearest(to, rgb);
    };
    for (int round = 0; round < 400; ++round) {
        for (Surface &s : surfaces) scramble(s);
        Surface &dest = surfaces[random() % surfaces.size()];
        Surface &source = surfaces[random() % surfaces.size()];
        const DWORD rop = rops[random() % std::size(rops)];
        const uint32_t brush = palette[random() % std::size(palette)];
        // White is favoured because it occurs on the random surfaces. The other draws show that
        // the comparison colour is not fixed.
        const uint32_t sourceBackground = random() & 1 ? white : palette[random() % std::size(palette)];
        const uint32_t background = palette[random() % std::size(palette)], text = palette[random() % std::size(palette)];
        HBRUSH b = CreateSolidBrush(colorrefFromRgb(brush));
        HGDIOBJ old = SelectObject(dest.dc, b);
        SetBkColor(source.dc, colorrefFromRgb(sourceBackground));
        // When source and destination are the same DC this replaces the source background set just
        // before. The model is unaffected, since a blit within one surface converts nothing.
        SetBkColor(dest.dc, colorrefFromRgb(background));
        SetTextColor(dest.dc, colorrefFromRgb(text));
        // Sizes and positions keep both rectangles within 70 x 6, as the model does not describe
        // clipping.
        const int w = 1 + int(random() % 69), h = 1 + int(random() % 6);
        const int x = int(random() % (70 - w + 1)), y = int(random() % (6 - h + 1));
        const int sx = int(random() % (70 - w + 1)), sy = int(random() % (6 - h + 1));

        const Bitmap &d = bitmapOf(dest.dc), &src = bitmapOf(source.dc);
        // The whole of both surfaces is recorded before the blit, so that overlapping copies are
        // judged by the original pixels and stray writes are noticed.
        std::vector<uint32_t> before, sourceBefore;
        for (int py = 0; py < 6; ++py)
            for (int px = 0; px < 70; ++px) {
                before.push_back(d.pixel(px, py));
                sourceBefore.push_back(src.pixel(px, py));
            }
        ASSERT_TRUE(BitBlt(dest.dc, x, y, w, h, source.dc, sx, sy, rop));
        const uint8_t index = uint8_t(rop >> 16);
        const int depth = dest.bitsPixel;
        const uint32_t mask = depth == 1 ? 1 : depth == 4 ? 0xF : 0xFFFFFF;
        // The brush is fitted to the destination depth before it is combined. On a 16-colour
        // bitmap the operation therefore works on four-bit indices, not on colours.
        const uint32_t p = nearest(depth, brush);
        for (int py = 0; py < 6; ++py)
            for (int px = 0; px < 70; ++px) {
                uint32_t expected = before[std::size_t(py * 70 + px)];
                if (px >= x && px < x + w && py >= y && py < y + h) {
                    const uint32_t sv = sourceBefore[std::size_t((py - y + sy) * 70 + px - x + sx)];
                    const uint32_t s = convert(source.bitsPixel, depth, sv, sourceBackground, background, text);
                    const uint32_t dv = &dest == &source ? before[std::size_t(py * 70 + px)] : expected;
                    uint32_t r = 0;
                    // Builds the result from the truth table: for each set bit k it adds the
                    // positions where pattern, source and destination match the bits 4, 2 and 1 of
                    // k. SRCCOPY has k = 2, 3, 6 and 7 set; together these cover each place where
                    // s is 1, so r equals s.
                    for (int k = 0; k < 8; ++k)
                        if (index & (1u << k)) r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? dv : ~dv);
                    // The complements fill the upper bits as well, so the result is cut to the
                    // width of a pixel at this depth.
                    expected = r & mask;
                }
                ASSERT_EQ(bitmapOf(dest.dc).pixel(px, py), expected)
                    << "round " << round << ": " << source.name << " onto " << dest.name << ", rop " << std::hex << rop
                    << std::dec << " at " << px << "," << py << ", blit " << w << "x" << h << " at " << x << "," << y
                    << " from " << sx << "," << sy;
            }
        // The old brush goes back first, because a GDI object should not be deleted while it is
        // selected into a DC. The 400 rounds would otherwise also leave a brush behind each.
        SelectObject(dest.dc, old);
        DeleteObject(b);
    }
}

// One flake step as the snow scene makes it: the screen under the affected
// area into a monochrome scratch, the image XORed out at its old place and in
// at its new one, the affected area copied back.
TEST_F(BlitTest, FlakeStepThroughAMonochromeScratch)
{
    paintScreen(0, 0, {
                          "........",
                          "...#.#..",
                          "....#...",
                          "...#.#..",
                          "..r.....",
                          "....##.r",
                          "........",
                      });
    const std::vector<uint8_t> flakeBits = monoBits({"#.#", ".#.", "#.#"});
    HDC image = memoryDc(3, 3, 1, flakeBits.data());
    // The scratch is the flake size plus 3 columns and 6 rows, room for a sideways move and a
    // fall. This step needs only 4 x 5 of it.
    HDC scratch = memoryDc(3 + 3, 3 + 6, 1);
    // Cleared here so that the record holds only what the step itself changes.
    ctx.screenChanged.clear();

    // The flake at (3, 1) moves 1 left and falls 2: the affected area is 4 x 5 at (2, 1).
    const int left = 2, top = 1, oldColumn = 1, newColumn = 0, fall = 2;
    // Copies the full scratch size, more than is copied back, so no leftovers of an earlier step
    // remain in it. White becomes 1, and red, not being the background colour, becomes 0, which is
    // why it cannot come back.
    ASSERT_TRUE(BitBlt(scratch, 0, 0, 6, 9, screenDc, left, top, SRCCOPY));
    // XOR with the same image a second time removes the flake. This has to hit the exact old
    // position, or remains of both shapes would stay.
    ASSERT_TRUE(BitBlt(scratch, oldColumn, 0, 3, 3, image, 0, 0, SRCINVERT));
    // The new flake's bottom right pixel falls on scratch (2, 4), which is the screen pixel (4,
    // 5). The bit there is already 1, so XOR turns it to 0.
    ASSERT_TRUE(BitBlt(scratch, newColumn, fall, 3, 3, image, 0, 0, SRCINVERT));
    ASSERT_TRUE(BitBlt(screenDc, left, top, 4, 5, scratch, 0, 0, SRCCOPY));

    // Gone from its old place, drawn at the new one; where it meets the resting
    // pixel at (4, 5) the two cancel; the red pixel inside the area came back
    // black, the one outside it is untouched.
    const std::vector<std::string> expected = {
        "........",
        "........",
        "........",
        "..#.#...",
        "...#....",
        "..#..#.r",
        "........",
    };
    EXPECT_EQ(screenPicture(0, 0, 8, 7), expected);
    // Exactly one rectangle is recorded: the three blits into the scratch leave no trace, and the
    // screen is written once, so the erased and redrawn flake never appears separately.
    EXPECT_EQ(ctx.screenChanged.rects(), std::vector<Rect>{Rect::ofSize(left, top, 4, 5)});
}

TEST_F(BlitTest, PatBltWithNegativeExtentsPaintsBackFromTheCorner)
{
    struct Case {
        int x, y, width, height;
        Rect painted;
    };
    // A negative extent runs back from the given coordinate, which is then the excluded edge: x =
    // 10 with width -4 paints columns 6 to 9 and leaves 10 alone. A zero width paints nothing yet
    // still succeeds.
    const Case cases[] = {
        {10, 10, 4, 3, {10, 10, 14, 13}},
        {10, 10, -4, 3, {6, 10, 10, 13}},
        {10, 10, 4, -3, {10, 7, 14, 10}},
        {10, 10, -4, -3, {6, 7, 10, 10}},
        {10, 10, 0, 3, {}},
    };
    for (const Case &c : cases) {
        PatBlt(screenDc, 0, 0, 64, 48, BLACKNESS);
        // The blackening fill above is recorded as well, so it must be cleared for the area check
        // to count only the fill under test.
        ctx.screenChanged.clear();
        ASSERT_TRUE(PatBlt(screenDc, c.x, c.y, c.width, c.height, WHITENESS));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(screenAt(x, y), c.painted.contains({x, y}) ? white : black)
                    << c.width << "x" << c.height << " at " << x << "," << y;
        EXPECT_EQ(ctx.screenChanged.area(), long(c.painted.width()) * c.painted.height());
    }
}

// The plow's step: the picture at its new place, then the strip it has left blackened.
TEST_F(BlitTest, PlowStepPaintsTheStripBehindThePicture)
{
    PatBlt(screenDc, 0, 0, 64, 48, WHITENESS);
    // Four bits times 6 pixels is 24 bits, rounded up to 4 bytes a row, times 3 rows. Each half of
    // 0x99 is index 9, red.
    std::vector<uint8_t> bits(((6 * 4 + 15) / 16 * 2) * 3, 0x99); // red everywhere
    HDC plow = memoryDc(6, 3, 4, bits.data());
    // Row 45 plus a height of 3 ends exactly at the bottom of the 48-row screen.
    const int plowX = 8, plowY = 45;
    ASSERT_TRUE(BitBlt(screenDc, plowX, plowY, 6, 3, plow, 0, 0, SRCCOPY));
    // The width of -4 blackens columns 4 to 7. Column 8, the left edge of the picture just drawn,
    // must stay red, so the order of the two calls does not cost it a column.
    ASSERT_TRUE(PatBlt(screenDc, plowX, plowY, -4, 3, BLACKNESS));
    for (int x = 0; x < 20; ++x) {
        uint32_t expected = x < 4 ? white : x < 8 ? black : x < 14 ? red : white;
        EXPECT_EQ(screenAt(x, 46), expected) << x;
    }
    EXPECT_EQ(screenAt(5, 44), white);
}

TEST_F(BlitTest, PatternOperationsUseTheDestinationBrush)
{
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(screenDc, blue);
    ASSERT_TRUE(PatBlt(screenDc, 0, 0, 2, 1, PATCOPY));
    EXPECT_EQ(screenAt(0, 0), 0x0000FFu);
    // Only pixel 1 is inverted; blue XOR blue gives black. Pixel 0 stays blue and serves the null
    // brush check below.
    ASSERT_TRUE(PatBlt(screenDc, 1, 0, 1, 1, PATINVERT));
    EXPECT_EQ(screenAt(1, 0), 0u);

    // With a null brush the pattern copy reports success but writes nothing and records no changed
    // area.
    SelectObject(screenDc, GetStockObject(NULL_BRUSH));
    ctx.screenChanged.clear();
    ASSERT_TRUE(PatBlt(screenDc, 0, 0, 2, 1, PATCOPY));
    EXPECT_EQ(screenAt(0, 0), 0x0000FFu);
    EXPECT_TRUE(ctx.screenChanged.empty());

    // PatBlt has no source to give to an operation that reads one, so it refuses the call.
    EXPECT_FALSE(PatBlt(screenDc, 0, 0, 2, 1, SRCCOPY)); // needs a source
}

TEST_F(BlitTest, DrawingIsClippedToTheVisibleRegionOfTheWindow)
{
    // A window at (4, 2) of 20 x 10, a dialog over it at screen (10, 5)-(16, 9).
    Region visible(Rect::ofSize(4, 2, 20, 10));
    const Rect dialog{10, 5, 16, 9};
    // The window's 200 pixels lose the 6 x 4 of the dialog, which leaves a region of 176 in
    // several rectangles. Drawing has to be split along them.
    visible.subtract(dialog);
    HDC window = windowDc({4, 2}, visible);
    // Red is neither of the colours drawn below, so an untouched pixel can be told from a written
    // one.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ctx.screen->setPixel(x, y, red);
    HDC image = memoryDc(40, 40, 1);
    PatBlt(image, 0, 0, 40, 40, WHITENESS);
    ctx.screenChanged.clear();

    // Reaches over the whole window and beyond it.
    ASSERT_TRUE(BitBlt(window, -2, -2, 30, 30, image, 0, 0, SRCCOPY));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            bool written = visible.contains({x, y});
            ASSERT_EQ(screenAt(x, y), written ? white : red) << x << "," << y;
            // The record must agree with the written pixels one by one. A bounding rectangle would
            // include the dialog and fail here.
            ASSERT_EQ(ctx.screenChanged.contains({x, y}), written) << x << "," << y;
        }
    EXPECT_EQ(ctx.screenChanged.area(), visible.area());

    ctx.screenChanged.clear();
    ASSERT_TRUE(PatBlt(window, 0, 0, 20, 10, BLACKNESS));
    EXPECT_EQ(screenAt(12, 6), red); // the dialog's pixels were never written
    EXPECT_EQ(screenAt(5, 3), black);
    EXPECT_EQ(ctx.screenChanged.area(), visible.area());
    EXPECT_FALSE(ctx.screenChanged.contains({12, 6}));
}

TEST_F(BlitTest, SourcePartlyOutsideCopiesOnlyThePartInside)
{
    HDC source = memoryDc(4, 4, 24);
    PatBlt(source, 0, 0, 4, 4, WHITENESS);
    HDC dest = memoryDc(10, 10, 24);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dest, brush);
    PatBlt(dest, 0, 0, 10, 10, PATCOPY);

    // 8 x 8 from (-2, -1): only source columns 0..3, rows 0..3 exist, landing at (3..6, 2..5).
    ASSERT_TRUE(BitBlt(dest, 1, 1, 8, 8, source, -2, -1, SRCCOPY));
    // A destination pixel x reads source column x - 3, and y reads row y - 2. The right and bottom
    // edges are excluded, so the 4 x 4 source covers 3 to 6 and 2 to 5, and the red around it must
    // stay.
    const Rect inside{3, 2, 7, 6};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(bitmapOf(dest).pixel(x, y), inside.contains({x, y}) ? white : red) << x << "," << y;
}

TEST_F(BlitTest, DestinationOutsideTheScreenIsNeitherWrittenNorRecorded)
{
    HDC image = memoryDc(8, 8, 1);
    PatBlt(image, 0, 0, 8, 8, WHITENESS);
    ctx.screenChanged.clear();
    ASSERT_TRUE(BitBlt(screenDc, 60, -3, 8, 8, image, 0, 0, SRCCOPY));
    // Columns 60 to 67 are cut at 64 and rows -3 to 4 at 0, so the record holds the clipped
    // rectangle and not the requested one.
    EXPECT_EQ(ctx.screenChanged.rects(), std::vector<Rect>{(Rect{60, 0, 64, 5})});
    EXPECT_EQ(screenAt(63, 4), white);
    EXPECT_EQ(screenAt(63, 5), black);

    ctx.screenChanged.clear();
    // Wholly off the screen is not an error: the call succeeds with nothing written.
    ASSERT_TRUE(BitBlt(screenDc, -20, 0, 8, 8, image, 0, 0, SRCCOPY));
    EXPECT_TRUE(ctx.screenChanged.empty());
}

TEST_F(BlitTest, MemoryBitmapsAreNotRecordedAsChangedScreen)
{
    HDC a = memoryDc(8, 8, 24);
    HDC b = memoryDc(8, 8, 1);
    // Both blits below have memory bitmaps as destination, colour and then monochrome, so the
    // record has to stay empty even though pixels change.
    ctx.screenChanged.clear();
    PatBlt(a, 0, 0, 8, 8, WHITENESS);
    BitBlt(b, 0, 0, 8, 8, a, 0, 0, SRCCOPY);
    EXPECT_TRUE(ctx.screenChanged.empty());
}

TEST_F(BlitTest, OverlappingBlitWithinOneBitmapReadsTheOriginalPixels)
{
    // Six distinct values make it visible where each pixel came from. Copying right by one, a
    // naive loop from left to right would read what it had just written and spread the 1 over the
    // whole row.
    for (int x = 0; x < 6; ++x) ctx.screen->setPixel(x, 0, uint32_t(x + 1));
    ASSERT_TRUE(BitBlt(screenDc, 1, 0, 5, 1, screenDc, 0, 0, SRCCOPY));
    const uint32_t right[] = {1, 1, 2, 3, 4, 5};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(screenAt(x, 0), right[x]) << x;

    for (int x = 0; x < 6; ++x) ctx.screen->setPixel(x, 0, uint32_t(x + 1));
    // The opposite shift catches the opposite loop: going from right to left would spread the 6.
    // Pixel 5 lies outside the destination and keeps its value.
    ASSERT_TRUE(BitBlt(screenDc, 0, 0, 5, 1, screenDc, 1, 0, SRCCOPY));
    const uint32_t left[] = {2, 3, 4, 5, 6, 6};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(screenAt(x, 0), left[x]) << x;
}

TEST_F(BlitTest, InvalidHandlesFail)
{
    HDC image = memoryDc(2, 2, 1);
    EXPECT_FALSE(BitBlt(0, 0, 0, 2, 2, image, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(screenDc, 0, 0, 2, 2, 0, 0, 0, SRCCOPY));
    // A missing source is an error only if the operation reads it. BLACKNESS does not, so the same
    // call that failed with SRCCOPY must succeed.
    EXPECT_TRUE(BitBlt(screenDc, 0, 0, 2, 2, 0, 0, 0, BLACKNESS)); // no source needed
    EXPECT_FALSE(PatBlt(0, 0, 0, 2, 2, BLACKNESS));
}

} // namespace

// The screen is told the box of the pixels each blit changed, and how many:
// a display sent only those boxes shows the screen after every write, and
// a write that changes nothing sends nothing.  Random writes of every kind,
// among them brushes of more colours than the screen's table holds, which
// renumber its indices and then turn it to colours in the middle of a write.
TEST_F(BlitTest, TheScreenIsToldWhichPixelsEachWriteChanged)
{
    std::mt19937 random(7);
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    std::vector<uint8_t> bits(4 * 24);
    for (uint8_t &b : bits) b = uint8_t(random());
    HDC image = memoryDc(24, 24, 1, bits.data());
    const DWORD sourceRops[] = {SRCCOPY, SRCINVERT, SRCAND, SRCPAINT, NOTSRCCOPY};
    const DWORD fillRops[] = {WHITENESS, BLACKNESS, DSTINVERT, PATCOPY, PATINVERT};
    std::vector<uint32_t> display(64 * 48, black);
    auto differences = [&](std::vector<std::string> *where) {
        long n = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (display[std::size_t(y) * 64 + x] != ctx.screen->rgb(x, y)) {
                    ++n;
                    if (where && where->size() < 4) where->push_back(std::to_string(x) + "," + std::to_string(y));
                }
        return n;
    };
    PatBlt(screenDc, 0, 0, 64, 48, BLACKNESS);
    ctx.screenChanged.clear();
    ctx.screenChangedPixels = 0;
    for (int step = 0; step < 3000; ++step) {
        // Past step 1500 every fill brings a colour of its own: 256 fills the table.
        HBRUSH brush = CreateSolidBrush(step < 1500 ? RGB(below(2) * 255, 0, 255) : RGB(step & 255, step >> 8, 7));
        HGDIOBJ old = SelectObject(screenDc, brush);
        const int x = below(70) - 3, y = below(54) - 3, w = below(30), h = below(30);
        const bool fill = below(2) == 0;
        if (fill)
            PatBlt(screenDc, x, y, w, h, fillRops[below(5)]);
        else
            BitBlt(screenDc, x, y, w, h, image, below(8), below(8), sourceRops[below(5)]);
        SelectObject(screenDc, old);
        DeleteObject(brush);
        // The display was sent all that was told before: what differs now is what the write changed.
        const long changed = differences(nullptr);
        ASSERT_GE(ctx.screenChangedPixels, changed) << "step " << step;
        if (ctx.screen->formChanges() == 0) {
            ASSERT_EQ(ctx.screenChangedPixels, changed) << "step " << step;
        }
        for (const Rect &r : ctx.screenChanged.rects())
            for (int j = r.top; j < r.bottom; ++j)
                for (int i = r.left; i < r.right; ++i) display[std::size_t(j) * 64 + i] = ctx.screen->rgb(i, j);
        std::vector<std::string> where;
        ASSERT_EQ(differences(&where), 0) << "step " << step << ": " << (where.empty() ? "" : where.front());
        ctx.screenChanged.clear();
        ctx.screenChangedPixels = 0;
    }
    EXPECT_GT(ctx.screen->formChanges(), 0u);
}

// A fill in a colour the full table has no room for renumbers the screen's
// indices in the middle of the write: a pixel may then hold the same index
// for another colour, and the write is told whole.
TEST_F(BlitTest, AWriteThatRenumbersTheColoursIsToldWhole)
{
    // Every free entry taken, then all but the second of them unused again:
    // renumbered, that one moves down, and the new colour takes its old index.
    const int first = ColourTable::standardCount;
    for (int i = first; i < ColourTable::capacity; ++i) ctx.screen->setPixel(i % 64, i / 64, 0x010203u * uint32_t(i));
    const Point kept{(first + 1) % 64, (first + 1) / 64};
    for (int i = first; i < ColourTable::capacity; ++i)
        if (i != first + 1) ctx.screen->setPixel(i % 64, i / 64, black);
    ctx.screenChanged.clear();
    ctx.screenChangedPixels = 0;
    const unsigned renumbered = ctx.screen->formChanges();

    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 250));
    HGDIOBJ old = SelectObject(screenDc, brush);
    ASSERT_TRUE(PatBlt(screenDc, kept.x, kept.y, 1, 1, PATCOPY));
    SelectObject(screenDc, old);
    DeleteObject(brush);
    EXPECT_EQ(ctx.screen->rgb(kept.x, kept.y), 0x0102FAu);
    EXPECT_GT(ctx.screen->formChanges(), renumbered);
    EXPECT_TRUE(ctx.screenChanged.contains(kept));
}

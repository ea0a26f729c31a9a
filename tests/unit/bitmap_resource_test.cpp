// LoadBitmap: the program's pictures, and the decoding of DIBs of every
// supported kind into monochrome or screen-depth bitmaps.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>

#include "gdi/bitmap.h"
#include "resource_fixture.h"

using namespace resource_test;
using platform::Bitmap;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// Fixture for two kinds of test. Some load the program's own pictures from the module image that
// ModuleTest provides, others call loadDib, which swaps that image for one holding a single DIB.
// After loadDib the program's pictures are no longer in the image in use, so a test should not mix
// the two.
class BitmapResources : public ModuleTest {
protected:
    // Resolves a handle through the context's table. The failure tests compare the result with
    // nullptr, so they depend on a zero handle from a failed load giving null here.
    const Bitmap *bitmap(HBITMAP h) { return ctx.handles.getAs<Bitmap>(h, platform::ObjectKind::Bitmap); }

    // Loads the DIB as the program's only bitmap, "TEST".
    const Bitmap *loadDib(const std::vector<uint8_t> &dib)
    {
        // A fresh builder drops the DIB of the previous call. Without it a second "TEST" would
        // join the first, and the cases that load in a loop could decode stale data.
        res_ = ResBuilder();
        // 2 is the Windows resource type number of a bitmap, RT_BITMAP.
        res_.add(2, u"TEST", dib);
        useImage(res_.bytes());
        return bitmap(LoadBitmap(kInstance, "TEST"));
    }

    // Reads the pixels top row first, in the bitmap's own terms: 0 or 1 for a monochrome bitmap,
    // 0xRRGGBB for a 24-bit one. The expected tables below are written in the same form.
    static std::vector<std::vector<uint32_t>> pixels(const Bitmap &b)
    {
        std::vector<std::vector<uint32_t>> rows(std::size_t(b.height()));
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) rows[std::size_t(y)].push_back(b.pixel(x, y));
        return rows;
    }

private:
    ResBuilder res_;
};

// The flakes must come out as one-bit bitmaps with 1 for the drawing, because the set of values
// and the corner pixel are checked as bits and not as colours.
TEST_F(BitmapResources, FlakesAreWhiteDrawingsOnBlack)
{
    struct Case {
        const char *name;
        int width, height;
    };
    const Case cases[] = {{"FLAKE1", 56, 59}, {"FLAKE2", 56, 59}, {"FLAKE3", 31, 33}, {"FLAKE4", 31, 33}};
    for (const Case &c : cases) {
        const Bitmap *b = bitmap(LoadBitmap(kInstance, c.name));
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->width(), c.width) << c.name;
        EXPECT_EQ(b->height(), c.height) << c.name;
        EXPECT_EQ(b->bitsPixel(), 1) << c.name;
        std::set<uint32_t> values;
        for (const auto &row : pixels(*b)) values.insert(row.begin(), row.end());
        // Equality demands that both values occur, so a picture decoded as blank fails as surely
        // as one with stray values.
        EXPECT_EQ(values, (std::set<uint32_t>{0, 1})) << c.name;
        EXPECT_EQ(b->pixel(0, 0), 0u) << c.name;
    }
}

TEST_F(BitmapResources, PlowUsesTheStandardColoursOnBlack)
{
    const Bitmap *b = bitmap(LoadBitmap(kInstance, "PLOW"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width(), 98);
    EXPECT_EQ(b->height(), 66);
    EXPECT_EQ(b->bitsPixel(), 24);
    // The used colours need only be a subset of the sixteen standard ones. The picture is 24 bits
    // deep after loading, so its pixels are compared as colour values, not palette indices.
    std::set<uint32_t> standard, used;
    for (int i = 0; i < 16; ++i) standard.insert(platform::standardColour(i));
    for (const auto &row : pixels(*b)) used.insert(row.begin(), row.end());
    for (uint32_t c : used) EXPECT_TRUE(standard.count(c)) << std::hex << c;
    // The subset check alone would pass for a picture decoded as plain black, so at least three
    // different colours are required.
    EXPECT_GE(used.size(), 3u);
    EXPECT_EQ(b->pixel(0, 0), 0u);
    // Column 97 is the last of the 98, so both top corners are background.
    EXPECT_EQ(b->pixel(97, 0), 0u);
}

TEST_F(BitmapResources, NamesMatchInAnyCase)
{
    for (const char *name : {"plow", "Plow", "fLaKe3", "flake1"}) EXPECT_NE(LoadBitmap(kInstance, name), 0) << name;
    // None of these may match: an unknown name, a mere prefix of the real names, and numbers given
    // either as a "#2" string or as an integer in the pointer.
    for (const char *name : {"FLAKE5", "FLAKE", "#2", MAKEINTRESOURCE(2), MAKEINTRESOURCE(100)})
        EXPECT_EQ(LoadBitmap(kInstance, name), 0);
    EXPECT_EQ(LoadBitmap(0, "PLOW"), 0); // the system module has no such picture
}

TEST_F(BitmapResources, EveryLoadMakesItsOwnBitmap)
{
    HBITMAP a = LoadBitmap(kInstance, "FLAKE1");
    HBITMAP b = LoadBitmap(kInstance, "FLAKE1");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    // Removing one handle must leave the other usable, which would fail if two loads of the same
    // name shared one table entry.
    ctx.handles.remove(a);
    EXPECT_NE(bitmap(b), nullptr);
}

TEST_F(BitmapResources, DibsOfEveryKindDecode)
{
    using Rows = std::vector<std::vector<uint32_t>>;
    // The sixteen colours in index order as 0xRRGGBB. The 4-bit case reads through it: indices 0,
    // 9, 15 give black, red and white.
    const std::vector<uint32_t> vga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                       0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                       0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    struct Case {
        const char *what;
        DibSpec dib;
        int bitsPixel;
        Rows expected;
    };
    // The rows given to picture are top row first, whatever the sign of the height; a negative
    // height stores them top-down. For up to 8 bits they hold table indices. With the table
    // {kWhite, 0}, index 0 is white, so the row 1, 0, 0 must decode to 0, 1, 1: the bit follows
    // the colour and not the stored index. Width 9 needs a second byte per row, and three 24-bit
    // pixels take 9 bytes padded to 12.
    const Case cases[] = {
        {"1 bit, black and white, bottom-up, across a byte",
         picture(9, 2, 1, {0, kWhite}, {{1, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 1, 1, 0, 0, 0, 0, 1, 0}}),
         1,
         {{1, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 1, 1, 0, 0, 0, 0, 1, 0}}},
        {"1 bit, white and black: 1 stays white",
         picture(3, 2, 1, {kWhite, 0}, {{1, 0, 0}, {0, 1, 1}}),
         1,
         {{0, 1, 1}, {1, 0, 0}}},
        {"1 bit, top-down",
         picture(3, -2, 1, {0, kWhite}, {{1, 0, 0}, {0, 0, 1}}),
         1,
         {{1, 0, 0}, {0, 0, 1}}},
        {"1 bit in colours: screen depth",
         picture(3, 1, 1, {0xFF0000, 0x0000FF}, {{0, 1, 0}}),
         24,
         {{0xFF0000, 0x0000FF, 0xFF0000}}},
        {"4 bits, odd width",
         picture(3, 2, 4, vga, {{0, 9, 15}, {12, 3, 7}}),
         24,
         {{0x000000, 0xFF0000, 0xFFFFFF}, {0x0000FF, 0x808000, 0xC0C0C0}}},
        {"8 bits, short table: indices past it are black",
         picture(2, 2, 8, {0x123456, 0xABCDEF}, {{1, 0}, {5, 1}}),
         24,
         {{0xABCDEF, 0x123456}, {0x000000, 0xABCDEF}}},
        {"24 bits, padded rows, bottom-up",
         picture(3, 2, 24, {}, {{0x010203, 0x040506, 0x070809}, {0xFF0000, 0x00FF00, 0x0000FF}}),
         24,
         {{0x010203, 0x040506, 0x070809}, {0xFF0000, 0x00FF00, 0x0000FF}}},
        {"24 bits, top-down",
         picture(1, -3, 24, {}, {{0x111111}, {0x222222}, {0x333333}}),
         24,
         {{0x111111}, {0x222222}, {0x333333}}},
        {"32 bits",
         picture(2, 1, 32, {}, {{0xA0B0C0, 0x0F0E0D}}),
         24,
         {{0xA0B0C0, 0x0F0E0D}}},
    };
    for (const Case &c : cases) {
        const Bitmap *b = loadDib(dibBytes(c.dib));
        ASSERT_NE(b, nullptr) << c.what;
        EXPECT_EQ(b->bitsPixel(), c.bitsPixel) << c.what;
        EXPECT_EQ(pixels(*b), c.expected) << c.what;
    }
}

TEST_F(BitmapResources, CoreHeaderDecodes)
{
    // 12-byte header, 3-byte colours, always bottom-up.
    std::vector<uint8_t> dib;
    // Size 12 marks the older core header, whose width, height, planes and bit count are 16-bit
    // fields, here 2, 2, 1 and 1.
    put32(dib, 12);
    put16(dib, 2);
    put16(dib, 2);
    put16(dib, 1);
    put16(dib, 1);
    for (uint8_t v : {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF}) dib.push_back(v);
    // Rows are padded to four bytes and the leftmost pixel is the top bit: 0x40 gives 0, 1 and
    // 0x80 gives 1, 0. The table runs black, white, so the bits keep their values.
    for (uint8_t v : {0x40, 0, 0, 0, 0x80, 0, 0, 0}) dib.push_back(v); // bottom row, then top row
    const Bitmap *b = loadDib(dib);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->bitsPixel(), 1);
    EXPECT_EQ(pixels(*b), (std::vector<std::vector<uint32_t>>{{1, 0}, {0, 1}}));
}

TEST_F(BitmapResources, MalformedDibsLoadNothing)
{
    const std::vector<uint8_t> good =
        dibBytes(picture(8, 2, 4, std::vector<uint32_t>(16, 0), {{1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 0, 0, 0, 0}}));
    // The unpatched DIB has to load, or the null results below would prove nothing about the
    // patched fields.
    ASSERT_NE(loadDib(good), nullptr);

    // One field to overwrite in a copy of the good DIB: its byte offset, the new value and the
    // number of bytes to write.
    struct Case {
        const char *what;
        std::size_t offset;
        uint32_t value;
        int bytes;
    };
    // The offsets are those of the 40-byte info header: size 0, width 4, height 8, planes 12, bit
    // count 14, compression 16, colours used 32. Some values aim at arithmetic: 0x80000000 has no
    // positive counterpart in 32 bits, and 0x40000000 table entries of four bytes wrap to 0 in 32
    // bits. Height 3 asks for just one row more than the data holds.
    const Case cases[] = {
        {"header size 39", 0, 39, 4},
        {"header size past the data", 0, 4000, 4},
        {"width 0", 4, 0, 4},
        {"negative width", 4, uint32_t(-8), 4},
        {"width beyond the data", 4, 0x7FFF, 4},
        {"width far beyond 16 bits", 4, 0x7FFFFFFF, 4},
        {"height 0", 8, 0, 4},
        {"height beyond the data", 8, 3, 4},
        {"most negative height", 8, 0x80000000, 4},
        {"two planes", 12, 2, 2},
        {"0 bits per pixel", 14, 0, 2},
        {"16 bits per pixel", 14, 16, 2},
        {"run-length compressed", 16, 2, 4},
        {"colour table past the data", 32, 0x40000000, 4},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        // Writes the value low byte first, as DIB fields are stored: 39 becomes 0x27, 0, 0, 0.
        for (int i = 0; i < c.bytes; ++i) bad[c.offset + i] = uint8_t(c.value >> (8 * i));
        EXPECT_EQ(loadDib(bad), nullptr) << c.what;
    }
    // Tries each proper prefix, the empty one included. The loop stops before the full size
    // because the whole DIB does load.
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_EQ(loadDib({good.begin(), good.begin() + std::ptrdiff_t(size)}), nullptr) << "cut at " << size;
}

} // namespace

/*
 * Checks two bitmap fonts for their measurements, for how glyphs are drawn and for characters that
 * could be mistaken for one another. The TEST_P cases run once for each row of kFonts, which pairs
 * a font with the numbers it must have, and they reach glyphs through the FontData fixture. Free
 * helpers compare glyphs and list the characters to try. FontDataSource runs once, outside the
 * table, and reports the problems found in the font data itself. Rows are counted from the top of
 * the cell, with the baseline at ascent - 1.
 */
#include "gdi/font_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using platform::BitmapFont;
using platform::GlyphBitmap;

namespace {

// The font is given as a function, which a test calls when it runs. Some tests use averageWidth ==
// 6 to pick the dialog font, so a new row with that value would be held to the same digit and
// space widths.
struct FontCase {
    const char *name;
    const BitmapFont &(*font)();
    int height;
    int ascent;
    int averageWidth;
    int capitalHeight;
    int xHeight;
};

// GoogleTest prints the parameter with this operator, so failures name the font instead of dumping
// bytes.
std::ostream &operator<<(std::ostream &out, const FontCase &c) { return out << c.name; }

const FontCase kFonts[] = {
    {"dialog", platform::dialogFont, 13, 11, 6, 8, 6},
    {"bold", platform::boldFont, 16, 13, 7, 10, 7},
};

class FontData : public testing::TestWithParam<FontCase> {
protected:
    const BitmapFont &font() const { return GetParam().font(); }
    const GlyphBitmap &glyph(unsigned char c) const { return font().glyph(c); }

    int top(unsigned char c) const { return glyph(c).originY; }
    // Last row of the glyph, included. A glyph of height 0 gives originY - 1, so the result means
    // something only for glyphs with rows.
    int bottom(unsigned char c) const { return glyph(c).originY + glyph(c).height - 1; }
    // The baseline is the last row of the ascent: row 10 in the dialog font, whose ascent is 11.
    int baseline() const { return font().ascent() - 1; }
};

std::string hex(int c)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

bool samePixels(const GlyphBitmap &a, const GlyphBitmap &b)
{
    if (a.advance != b.advance || a.width != b.width || a.height != b.height || a.originY != b.originY)
        return false;
    // Pixels take one byte each. originY was compared above, so the same shape at another height
    // counts as different; with no rows there is nothing left to compare.
    return a.height == 0 || std::memcmp(a.rows, b.rows, std::size_t(a.width) * a.height) == 0;
}

bool anyInk(const GlyphBitmap &g)
{
    for (int i = 0; i < g.width * g.height; ++i)
        if (g.rows[i])
            return true;
    return false;
}

// Printable characters of the set that have a glyph of their own.
std::vector<int> definedCodes()
{
    std::vector<int> codes;
    // The codes left out are DEL and the five that Windows-1252 leaves undefined, which makes 224
    // - 6 = 218 characters.
    for (int c = 0x20; c <= 0xFF; ++c)
        if (c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D)
            codes.push_back(c);
    return codes;
}

} // namespace

TEST(FontDataSource, IsWellFormed)
{
    for (const std::string &problem : platform::fontDataProblems())
        ADD_FAILURE() << problem;
}

TEST_P(FontData, CellMetrics)
{
    EXPECT_EQ(font().height(), GetParam().height);
    EXPECT_EQ(font().ascent(), GetParam().ascent);
    EXPECT_EQ(font().descent(), GetParam().height - GetParam().ascent);
}

TEST_P(FontData, AverageWidthIsTheMeanLetterAdvance)
{
    int total = 0;
    for (char c = 'a'; c <= 'z'; ++c)
        total += glyph(c).advance + glyph(c - 'a' + 'A').advance;
    double mean = total / 52.0;
    // The stored width must be the rounded mean of 52 letters: for 6, a total from 286 to 338
    // passes.
    EXPECT_NEAR(mean, GetParam().averageWidth, 0.5);
    EXPECT_EQ(font().averageWidth(), GetParam().averageWidth);
}

TEST_P(FontData, DigitsShareOneAdvance)
{
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_EQ(glyph(c).advance, glyph('0').advance) << c;
    if (GetParam().averageWidth == 6) {
        EXPECT_EQ(glyph('0').advance, 6);
    }
}

TEST_P(FontData, InkStaysInsideTheCellAndIsTrimmed)
{
    for (int c = 0; c < 256; ++c) {
        const GlyphBitmap &g = glyph(c);
        SCOPED_TRACE(hex(c));
        EXPECT_GT(g.advance, 0);
        EXPECT_GE(g.width, 0);
        EXPECT_LE(g.width, g.advance);
        EXPECT_GE(g.originY, 0);
        EXPECT_LE(g.originY + g.height, font().height());
        // Blank glyphs end here; further down, a width or height of 0 would ask for column or row
        // -1.
        if (g.width == 0 || g.height == 0) {
            EXPECT_EQ(g.width * g.height, 0);
            continue;
        }
        // The picture must be cut close at the top, bottom and right. The left column is not
        // checked, so a glyph may begin with blank columns.
        bool topInk = false, bottomInk = false, rightInk = false;
        for (int x = 0; x < g.width; ++x) {
            topInk |= g.ink(x, 0);
            bottomInk |= g.ink(x, g.height - 1);
        }
        for (int y = 0; y < g.height; ++y)
            rightInk |= g.ink(g.width - 1, y);
        EXPECT_TRUE(topInk && bottomInk && rightInk);
    }
}

TEST_P(FontData, DefinedCharactersHaveGlyphsOfTheirOwn)
{
    for (int c : definedCodes()) {
        SCOPED_TRACE(hex(c));
        EXPECT_FALSE(samePixels(glyph(c), font().defaultGlyph()));
        if (c != ' ' && c != 0xA0) {
            EXPECT_TRUE(anyInk(glyph(c)));
        }
    }
}

TEST_P(FontData, ControlAndUndefinedCodesDrawAnEmptyBox)
{
    std::vector<int> codes = {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D};
    for (int c = 0; c < 0x20; ++c)
        codes.push_back(c);
    for (int c : codes)
        EXPECT_TRUE(samePixels(glyph(c), font().defaultGlyph())) << hex(c);

    const GlyphBitmap &box = font().defaultGlyph();
    EXPECT_EQ(box.advance, font().averageWidth());
    // At least 3 by 3, or the outline checked below would have no empty middle.
    ASSERT_GE(box.width, 3);
    ASSERT_GE(box.height, 3);
    EXPECT_EQ(box.originY + box.height - 1, baseline());
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) {
            bool edge = x == 0 || y == 0 || x == box.width - 1 || y == box.height - 1;
            EXPECT_EQ(box.ink(x, y), edge) << x << "," << y;
        }
}

TEST_P(FontData, LettersAndDigitsStandOnTheBaseline)
{
    // Q is missing here, though the capital height test includes it: this list holds the glyphs
    // whose last row must be the baseline itself.
    for (const char *c = "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789abcdefhiklmnorstuvwxz"; *c; ++c)
        EXPECT_EQ(bottom(*c), baseline()) << *c;
    for (const char *c = "gjpqy"; *c; ++c) {
        EXPECT_GT(bottom(*c), baseline()) << *c;
        EXPECT_LT(top(*c), baseline()) << *c;
    }
}

TEST_P(FontData, CapitalsAndSmallLettersKeepTheirHeights)
{
    // In the dialog font a capital height of 8 puts the top at row 11 - 8 = 3, and an x-height of
    // 6 puts small letters at row 5.
    for (const char *c = "ABCDEFGHIJKLMNOPQRSTUVWXYZbdhkl"; *c; ++c)
        EXPECT_EQ(font().ascent() - top(*c), GetParam().capitalHeight) << *c;
    for (const char *c = "acemnorsuvwxz"; *c; ++c)
        EXPECT_EQ(font().ascent() - top(*c), GetParam().xHeight) << *c;
}

TEST_P(FontData, NoTwoCharactersLookAlike)
{
    // Pairs that are meant to be drawn the same.
    auto alike = [](int a, int b) {
        // One order of each pair is enough, because the codes ascend and the first one passed in
        // is the smaller.
        return (a == 'I' && b == 'l') || (a == ',' && b == 0x82) || (a == ' ' && b == 0xA0) ||
               (a == '-' && b == 0xAD);
    };
    std::vector<int> codes = definedCodes();
    for (std::size_t i = 0; i < codes.size(); ++i)
        for (std::size_t j = i + 1; j < codes.size(); ++j)
            if (!alike(codes[i], codes[j])) {
                EXPECT_FALSE(samePixels(glyph(codes[i]), glyph(codes[j])))
                    << hex(codes[i]) << " and " << hex(codes[j]);
            }
}

TEST_P(FontData, NoBreakSpaceAndSoftHyphenLookLikeSpaceAndHyphen)
{
    EXPECT_TRUE(samePixels(glyph(0xA0), glyph(' ')));
    EXPECT_TRUE(samePixels(glyph(0xAD), glyph('-')));
    EXPECT_EQ(glyph(' ').height, 0);
    if (GetParam().averageWidth == 6) {
        EXPECT_EQ(glyph(' ').advance, 3);
    }
}

// The base letter is kept whole in its accented forms, with the accent above it
// (below it for the cedilla) and inside the cell.
TEST_P(FontData, AccentedLettersKeepTheirBaseLetter)
{
    struct Family {
        int first, last;
        unsigned char base;
    };
    const Family families[] = {
        {0xC0, 0xC5, 'A'}, {0xC8, 0xCB, 'E'}, {0xCC, 0xCF, 'I'}, {0xD1, 0xD1, 'N'}, {0xD2, 0xD6, 'O'},
        {0xD9, 0xDC, 'U'}, {0xDD, 0xDD, 'Y'}, {0x9F, 0x9F, 'Y'}, {0x8A, 0x8A, 'S'}, {0x8E, 0x8E, 'Z'},
        {0xE0, 0xE5, 'a'}, {0xE8, 0xEB, 'e'}, {0xEC, 0xEF, 'i'}, {0xF1, 0xF1, 'n'}, {0xF2, 0xF6, 'o'},
        {0xF9, 0xFC, 'u'}, {0xFD, 0xFD, 'y'}, {0xFF, 0xFF, 'y'}, {0x9A, 0x9A, 's'}, {0x9E, 0x9E, 'z'},
        {0xC7, 0xC7, 'C'}, {0xE7, 0xE7, 'c'},
    };
    // Takes y as a cell row and treats everything outside the picture as blank, so glyphs of
    // different size and position can be compared.
    auto inkAt = [](const GlyphBitmap &g, int x, int y) {
        int row = y - g.originY;
        return x >= 0 && x < g.width && row >= 0 && row < g.height && g.ink(x, row);
    };
    for (const Family &family : families)
        for (int code = family.first; code <= family.last; ++code) {
            SCOPED_TRACE(hex(code));
            const GlyphBitmap &accented = glyph(code), &base = glyph(family.base);
            bool cedilla = code == 0xC7 || code == 0xE7;
            // The dot of i gives way to the accent: compare from the x-height down.
            int from = family.base == 'i' ? top('x') : top(family.base);
            // The cedilla hangs below the baseline, so the rows there are compared for the other
            // letters only.
            int to = cedilla ? baseline() : font().height() - 1;
            bool found = false;
            // The accented form may be wider, with the letter shifted right by up to the
            // difference in advance. The columns -1 and base.advance are compared as well, so ink
            // added right beside the letter is found.
            for (int dx = 0; dx <= accented.advance - base.advance && !found; ++dx) {
                bool same = true;
                for (int y = from; y <= to && same; ++y)
                    for (int x = -1; x <= base.advance && same; ++x)
                        same = inkAt(accented, x + dx, y) == inkAt(base, x, y);
                found = same;
            }
            EXPECT_TRUE(found) << "base letter changed";
            // An accent has to start at least two rows above the compared part: if that begins at
            // row 5, at row 3 or higher.
            if (cedilla)
                EXPECT_GT(bottom(code), baseline());
            else
                EXPECT_LT(top(code), from - 1);
        }
}

TEST_P(FontData, TextWidthAddsTheAdvances)
{
    const char *text = "Wi-Fi 42";
    int expected = 0;
    for (const char *c = text; *c; ++c)
        expected += glyph(*c).advance;
    EXPECT_EQ(font().textWidth(text, int(std::strlen(text))), expected);
    // The count alone sets the length: 2 takes "Wi" although more text follows.
    EXPECT_EQ(font().textWidth(text, 2), glyph('W').advance + glyph('i').advance);
    EXPECT_EQ(font().textWidth(text, 0), 0);
    EXPECT_EQ(font().textWidth(nullptr, 3), 0);
    // Codes above 0x7F are not taken for negative chars.
    EXPECT_EQ(font().textWidth("\xE9\x97", 2), glyph(0xE9).advance + glyph(0x97).advance);
}

// The row's name becomes the last part of each test's name, so it must be unique and made of
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Fonts, FontData, testing::ValuesIn(kFonts),
                         [](const testing::TestParamInfo<FontCase> &info) { return std::string(info.param.name); });

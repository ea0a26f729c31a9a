// Text output: stock fonts, measuring, TextOut's background modes and
// clipping, DrawText's layout (alignment, line breaks, word wrapping, prefixes, tabs).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "gdi/bitmap.h"
#include "gdi/device_context.h"
#include "gdi/font.h"
#include "gdi/text_layout.h"
#include "startup/platform_builder.h"

using namespace platform;

namespace {

// Draws text straight onto a 200 x 100 screen, without any window, and examines the pixels. A test
// selects a font, draws over a grey ground with black ink and often a red background, then
// compares the painted area or the number of ink pixels with values worked out from the font
// itself. Line breaking, prefixes and tabs are also tested directly through the layout functions.
// The device context takes its origin and clip from the fixture, so tests steer drawing by
// changing those members.
constexpr uint32_t white = 0xFFFFFF, black = 0x000000, red = 0xFF0000, grey = 0x808080;

class TextTest : public ::testing::Test {
protected:
    TextTest()
    {
        PlatformBuilder(ctx).screen(200, 100).gdi();
        fill(grey);
        auto dc = std::make_unique<DeviceContext>(DeviceContext::Type::Window);
        // The function reads origin and clip through the fixture whenever it is called, so a test
        // can change them after the context exists.
        dc->resolveWindowTarget = [this] {
            DrawTarget t;
            t.bitmap = ctx.screen.get();
            t.origin = origin;
            t.clip = clip;
            return t;
        };
        // The handle table takes ownership of the context; the fixture keeps only the handle.
        screenDc = ctx.handles.add(std::move(dc));
    }

    void fill(uint32_t rgb)
    {
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) ctx.screen->setPixel(x, y, rgb);
    }
    uint32_t at(int x, int y) const { return ctx.screen->pixel(x, y); }
    // The smallest rectangle holding every pixel of this colour, empty when none.
    Rect boundsOf(uint32_t rgb) const
    {
        // Starts empty and grows by one-pixel rectangles, which makes right and bottom exclusive,
        // as in the rectangles the tests expect.
        Rect r;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                if (at(x, y) == rgb) r = r.unite(Rect{x, y, x + 1, y + 1});
        return r;
    }
    int count(uint32_t rgb) const
    {
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) n += at(x, y) == rgb;
        return n;
    }
    int inkOf(const BitmapFont &f, const std::string &s) const
    {
        int n = 0;
        // Reading characters as unsigned keeps codes above 127 positive for the glyph lookup. The
        // sum matches the pixels on screen only if nothing is clipped and no glyphs overlap.
        for (unsigned char c : s) {
            const GlyphBitmap &g = f.glyph(c);
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) n += g.ink(x, y);
        }
        return n;
    }
    void use(HFONT f) { SelectObject(screenDc, f); }

    Context ctx;
    Point origin{0, 0};
    Region clip{Rect{0, 0, 200, 100}};
    HDC screenDc = 0;
};

TEST_F(TextTest, StockFontsNameTheTwoFaces)
{
    const HFONT system = HFONT(GetStockObject(SYSTEM_FONT));
    const HFONT ansi = HFONT(GetStockObject(ANSI_VAR_FONT));
    ASSERT_NE(system, 0);
    ASSERT_NE(ansi, 0);
    EXPECT_EQ(systemFontHandle(), system);
    EXPECT_EQ(dialogFontHandle(), ansi);
    // Addresses are compared, so the stock font must refer to the very same face and not to an
    // equal copy.
    EXPECT_EQ(&fontObject(system)->face, &boldFont());
    EXPECT_EQ(&fontObject(ansi)->face, &dialogFont());
    // Deleting a stock object reports success but must not remove it, as the next line shows.
    EXPECT_TRUE(DeleteObject(ansi));
    EXPECT_NE(fontObject(ansi), nullptr); // stock objects stay
    addStockFonts(*ctx.gdi);               // a second registration changes nothing
    EXPECT_EQ(GetStockObject(ANSI_VAR_FONT), ansi);
}

TEST_F(TextTest, MetricsAndExtentsFollowTheSelectedFont)
{
    struct Case {
        const char *name;
        HFONT font; // 0: the DC's default
        const BitmapFont &face;
        int weight;
    };
    // The default case has to come first: a selected font stays selected, and after the second
    // case the context's own default could no longer be seen.
    const Case cases[] = {{"default", 0, boldFont(), 700},
                          {"system", systemFontHandle(), boldFont(), 700},
                          {"dialog", dialogFontHandle(), dialogFont(), 400}};
    for (const Case &c : cases) {
        if (c.font) use(c.font);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(screenDc, &tm)) << c.name;
        EXPECT_EQ(tm.tmHeight, c.face.height()) << c.name;
        EXPECT_EQ(tm.tmAscent, c.face.ascent()) << c.name;
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight) << c.name;
        EXPECT_EQ(tm.tmAveCharWidth, c.face.averageWidth()) << c.name;
        // Only a lower limit is given, since some other glyph may be wider than W.
        EXPECT_GE(tm.tmMaxCharWidth, c.face.glyph('W').advance) << c.name;
        EXPECT_EQ(tm.tmWeight, c.weight) << c.name;

        const char *s = "Cancel";
        // The extent packs the width into the low word and the height into the high word.
        DWORD e = GetTextExtent(screenDc, s, 6);
        EXPECT_EQ(LOWORD(e), c.face.textWidth(s, 6)) << c.name;
        EXPECT_EQ(HIWORD(e), c.face.height()) << c.name;
        EXPECT_EQ(LOWORD(GetTextExtent(screenDc, s, 0)), 0) << c.name;
    }
    EXPECT_FALSE(GetTextMetrics(0, nullptr));
}

TEST_F(TextTest, TextOutPaintsInkAndTheBackgroundOnlyWhenOpaque)
{
    use(dialogFontHandle());
    const std::string s = "OK 42";
    const int width = dialogFont().textWidth(s.c_str(), int(s.size()));
    SetTextColor(screenDc, RGB(0, 0, 0));
    SetBkColor(screenDc, RGB(255, 0, 0));

    // No background mode has been set yet, so the red box also shows that a new context starts out
    // opaque.
    ASSERT_TRUE(TextOut(screenDc, 10, 20, s.c_str(), int(s.size())));
    // Ink and background together must fill the full advance width by 13 rows, with no gap at the
    // sides and nothing beyond.
    EXPECT_EQ(boundsOf(red).unite(boundsOf(black)), Rect::ofSize(10, 20, width, 13));
    EXPECT_EQ(count(black), inkOf(dialogFont(), s));

    fill(grey);
    // Forgets the changes noted for the first drawing, so the check below sees those of the second
    // alone.
    ctx.screenChanged.clear();
    SetBkMode(screenDc, TRANSPARENT);
    TextOut(screenDc, 10, 20, s.c_str(), int(s.size()));
    EXPECT_EQ(count(red), 0);
    EXPECT_EQ(count(black), inkOf(dialogFont(), s));
    EXPECT_EQ(count(white), 0);
    EXPECT_FALSE(ctx.screenChanged.empty());
    // The area reported as changed may be larger than the ink but must contain it; the
    // intersection equals the ink only then.
    EXPECT_TRUE(boundsOf(black).intersect(ctx.screenChanged.bounds()) == boundsOf(black));
}

TEST_F(TextTest, TextOutStaysInsideTheClipAndHonoursTheOrigin)
{
    use(systemFontHandle());
    SetBkColor(screenDc, RGB(255, 0, 0));
    origin = {50, 30};
    // The clip is in screen coordinates while TextOut's position counts from the origin. Columns
    // 50 to 59 remain, and the system font's 16 rows end at 46.
    clip = Region(Rect{50, 30, 60, 100}); // only ten columns from the origin
    TextOut(screenDc, 0, 0, "WWWWWW", 6);
    Rect painted = boundsOf(red).unite(boundsOf(black));
    EXPECT_EQ(painted, (Rect{50, 30, 60, 46}));
}

TEST_F(TextTest, DrawTextAlignsSingleLines)
{
    use(dialogFontHandle());
    SetBkColor(screenDc, RGB(255, 0, 0));
    const int w = dialogFont().textWidth("Hi", 2);
    struct Case {
        UINT format;
        int x, y;
    };
    const RECT box{20, 10, 120, 50}; // 100 x 40
    // In a box 40 high with 13-pixel text, centring gives 10 + 27 / 2 = 23 with the half dropped,
    // and the bottom case starts at 37.
    const Case cases[] = {
        {DT_LEFT | DT_SINGLELINE, 20, 10},
        {DT_CENTER | DT_SINGLELINE, 20 + (100 - w) / 2, 10},
        {DT_RIGHT | DT_SINGLELINE, 120 - w, 10},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 20 + (100 - w) / 2, 10 + (40 - 13) / 2},
        {DT_BOTTOM | DT_SINGLELINE, 20, 50 - 13},
        {DT_VCENTER, 20, 10}, // only single lines centre vertically
    };
    for (const Case &c : cases) {
        fill(grey);
        RECT r = box;
        // The reply is the height of the text, so it stays 13 wherever the line is placed.
        EXPECT_EQ(DrawText(screenDc, "Hi", -1, &r, c.format), 13) << c.format;
        EXPECT_EQ(boundsOf(red).unite(boundsOf(black)), Rect::ofSize(c.x, c.y, w, 13)) << c.format;
    }
}

TEST_F(TextTest, DrawTextClipsToItsRectangleUnlessAskedNotTo)
{
    use(dialogFontHandle());
    SetBkColor(screenDc, RGB(255, 0, 0));
    RECT r{10, 10, 25, 30};
    DrawText(screenDc, "Wide text here", -1, &r, DT_LEFT);
    // The box is 15 pixels wide and cuts the text at 25. It is taller than the line, so the
    // painted area ends at 10 + 13 = 23.
    EXPECT_EQ(boundsOf(red).unite(boundsOf(black)), (Rect{10, 10, 25, 23}));
    fill(grey);
    DrawText(screenDc, "Wide text here", -1, &r, DT_LEFT | DT_NOCLIP);
    EXPECT_EQ(boundsOf(red).unite(boundsOf(black)).right, 10 + dialogFont().textWidth("Wide text here", 14));
}

TEST_F(TextTest, CalcRectMeasuresWithoutDrawing)
{
    use(dialogFontHandle());
    const BitmapFont &f = dialogFont();
    struct Case {
        const char *text;
        UINT format;
        int boxWidth;
        int lines;
        int width;
    };
    // Text exactly as wide as the box still fits; with one pixel less "alpha beta" splits and the
    // widest remaining line sets the width. CR LF counts as one break. In single-line mode the
    // line feed is measured like any character, and a prefix mark adds width only when prefixes
    // are off.
    const Case cases[] = {
        {"One", DT_SINGLELINE, 100, 1, f.textWidth("One", 3)},
        {"One\nTwo words", 0, 100, 2, f.textWidth("Two words", 9)},
        {"One\r\nTwo", 0, 100, 2, std::max(f.textWidth("One", 3), f.textWidth("Two", 3))},
        {"One\n\nThree", 0, 100, 3, f.textWidth("Three", 5)},
        {"alpha beta gamma", DT_WORDBREAK, f.textWidth("alpha beta", 10), 2, f.textWidth("alpha beta", 10)},
        {"alpha beta gamma", DT_WORDBREAK, f.textWidth("alpha beta", 10) - 1, 3, f.textWidth("gamma", 5)},
        {"a\nb", DT_SINGLELINE, 100, 1, f.textWidth("a\nb", 3)},
        {"&Old Password:", 0, 200, 1, f.textWidth("Old Password:", 13)},
        {"&Old", DT_NOPREFIX, 200, 1, f.textWidth("&Old", 4)},
    };
    for (const Case &c : cases) {
        // The box is only one pixel high, so the expected bottom can come from the measuring
        // alone. The top left corner must not move.
        RECT r{5, 7, 5 + c.boxWidth, 8};
        EXPECT_EQ(DrawText(screenDc, c.text, -1, &r, c.format | DT_CALCRECT), 13 * c.lines) << c.text;
        EXPECT_EQ(r.left, 5) << c.text;
        EXPECT_EQ(r.top, 7) << c.text;
        EXPECT_EQ(r.right, 5 + c.width) << c.text;
        EXPECT_EQ(r.bottom, 7 + 13 * c.lines) << c.text;
    }
    // Checked after all cases: the screen must still hold its 20000 grey pixels.
    EXPECT_EQ(count(grey), 200 * 100);
}

TEST_F(TextTest, WordWrapBreaksAfterWholeWords)
{
    const BitmapFont &f = dialogFont();
    struct Case {
        const char *text;
        int width;
        std::vector<std::string> lines;
    };
    const int twoWords = f.textWidth("Check your", 10);
    // The width of "Check your" is the turning point: at that width both words stay together, one
    // pixel less separates them. A word too long for the width is not split, and an empty text
    // still makes one line.
    const Case cases[] = {
        {"Check your screen", twoWords, {"Check your", "screen"}},
        {"Check your  screen", twoWords, {"Check your", "screen"}},       // the spaces at a break go
        {"Check your screen", twoWords - 1, {"Check", "your", "screen"}},
        {"Incorrect password;\n\nCheck", 500, {"Incorrect password;", "", "Check"}},
        {"Unbreakable", 10, {"Unbreakable"}},                               // a long word keeps its line
        {"a Unbreakable b", 10, {"a", "Unbreakable", "b"}},
        {" Num Out", 500, {" Num Out"}},                                    // leading spaces stay
        {"", 100, {""}},
    };
    for (const Case &c : cases) {
        std::vector<text::Line> got = text::layout(f, c.text, DT_WORDBREAK, c.width);
        std::vector<std::string> chars;
        for (const auto &l : got) chars.push_back(l.chars);
        EXPECT_EQ(chars, c.lines) << c.text;
        // The width has to match the characters kept, so spaces dropped at a break must not be
        // counted in it.
        for (const auto &l : got) EXPECT_EQ(l.width, f.textWidth(l.chars.c_str(), int(l.chars.size()))) << c.text;
    }
}

TEST_F(TextTest, PrefixesMarkOneCharacter)
{
    struct Case {
        const char *text;
        const char *chars;
        int underline;
    };
    // The underline is an index into the text after the marks are taken out, or -1 for none: in
    // "Save As" the A is at 5. In "&&&X" the first two give a real ampersand at 0 and the third
    // marks X at 1. A mark at the very end is dropped.
    const Case cases[] = {
        {"&Help", "Help", 0},   {"Save &As", "Save As", 5}, {"A && B", "A & B", -1},
        {"&&&X", "&X", 1},      {"End&", "End", -1},        {"none", "none", -1},
    };
    for (const Case &c : cases) {
        text::Line l = text::stripPrefixes(c.text);
        EXPECT_EQ(l.chars, c.chars) << c.text;
        EXPECT_EQ(l.underline, c.underline) << c.text;
    }
}

TEST_F(TextTest, ThePrefixUnderlineSitsUnderItsCharacter)
{
    use(dialogFontHandle());
    // An opaque background would turn the row under the letters red, and the grey comparison would
    // fail.
    SetBkMode(screenDc, TRANSPARENT);
    RECT r{10, 10, 190, 40};
    DrawText(screenDc, "O&K", -1, &r, DT_LEFT);
    const int row = 10 + dialogFont().ascent() + 1;
    const int kx = 10 + dialogFont().glyph('O').advance;
    const int ka = dialogFont().glyph('K').advance;
    // The line starts at the K's cell and is one pixel shorter than its advance. The columns on
    // both sides must stay grey, so the O is not underlined.
    for (int x = 10; x < 60; ++x) EXPECT_EQ(at(x, row), x >= kx && x < kx + ka - 1 ? black : grey) << x;

    fill(grey);
    DrawText(screenDc, "O&K", -1, &r, DT_LEFT | DT_NOPREFIX);
    // Equal counts show two things: the ampersand is drawn as a glyph, and no underline adds
    // pixels.
    EXPECT_EQ(count(black), inkOf(dialogFont(), "O&K"));
}

TEST_F(TextTest, TabsExpandToEightAverageWidths)
{
    const BitmapFont &f = dialogFont();
    const int stop = 8 * f.averageWidth();
    // A tab at the start goes to the first stop. In the next line "ab" is narrower than a stop, so
    // its tab ends at that same stop rather than a full stop further on.
    EXPECT_EQ(text::width(f, "\tb", true), stop + f.glyph('b').advance);
    EXPECT_EQ(text::width(f, "ab\tc", true), stop + f.glyph('c').advance);
    // Without expansion the tab is measured like any other character.
    EXPECT_EQ(text::width(f, "ab\tc", false), f.textWidth("ab\tc", 4));
    use(dialogFontHandle());
    RECT r{0, 0, 200, 20};
    DrawText(screenDc, "a\tb", -1, &r, DT_CALCRECT | DT_EXPANDTABS);
    // The box starts at 0, so its right edge is the measured width itself.
    EXPECT_EQ(r.right, stop + f.glyph('b').advance);
}

} // namespace

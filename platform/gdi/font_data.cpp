// The platform's bitmap fonts: the code that turns the glyphs' ASCII art into
// glyph bitmaps when the fonts are first used.
#include "gdi/font_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <span>

#include "gdi/fonts/glyph_art.h"

namespace platform {

using namespace glyph_art;

// Turns the ASCII art of one font into its glyph bitmaps, noting every fault it meets.
class FontBuilder {
public:
    // The height and ascent go into the font at once because boxCell() and capitalHeight() read
    // the ascent back from it. The average width has to wait for finish(), when every letter has
    // been parsed.
    FontBuilder(BitmapFont &font, const char *name, int height, int ascent,
                std::vector<std::string> &problems)
        : font_(font), name_(name), height_(height), problems_(problems)
    {
        font_.height_ = height;
        font_.ascent_ = ascent;
    }

    template <std::size_t Rows>
    void addGlyphs(std::span<const GlyphArt<Rows>> glyphs)
    {
        for (const GlyphArt<Rows> &art : glyphs) {
            // The first drawing of a code wins. Only art that parsed is in cells_, so a second
            // drawing is still accepted when the first was faulty.
            if (cells_.count(art.code)) {
                fault(art.code, "is drawn twice");
                continue;
            }
            if (std::optional<Cell> cell = parse(art.code, art.rows.data(), int(Rows)))
                cells_[art.code] = std::move(*cell);
        }
    }

    // Runs after addGlyphs(), since the base letters are looked up among the cells already parsed.
    // A base letter whose own art was faulty is absent here, so each composite built on it reports
    // a fault too.
    void addComposites(std::span<const AccentArt> accents)
    {
        for (const Composite &composite : kComposites) {
            auto base = cells_.find(composite.base);
            const AccentArt *accent = nullptr;
            for (const AccentArt &a : accents)
                if (a.accent == composite.accent)
                    accent = &a;
            if (base == cells_.end() || !accent) {
                fault(composite.code, "lacks its base letter or its accent");
                continue;
            }
            if (std::optional<Cell> cell = compose(composite.code, base->second, *accent))
                cells_[composite.code] = std::move(*cell);
        }
    }

    // The order matters: boxCell() needs the average width, and the default glyph must be stored
    // before the loop copies it into the codes that have none.
    void finish()
    {
        font_.averageWidth_ = meanLetterAdvance();
        store(boxCell(), font_.defaultGlyph_, font_.defaultInk_);
        // Cells with codes above 255, such as kDotlessI, are never reached here: they serve only
        // as base letters.
        for (int c = 0; c < 256; ++c) {
            auto it = cells_.find(c);
            if (!isDefinedAnsi(c)) {
                if (it != cells_.end())
                    fault(c, "is drawn, but the code is not a character");
                // The copy shares its rows pointer with the default glyph, so both point into
                // defaultInk_, which must not change from here on.
                font_.glyphs_[c] = font_.defaultGlyph_;
            } else if (it == cells_.end()) {
                fault(c, "has no glyph");
                font_.glyphs_[c] = font_.defaultGlyph_;
            } else {
                store(it->second, font_.glyphs_[c], font_.ink_[c]);
            }
        }
    }

private:
    // A glyph at full cell height, before it is trimmed to its ink.
    struct Cell {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> ink;

        uint8_t at(int x, int y) const { return ink[std::size_t(y) * width + x]; }
    };

    static bool isDefinedAnsi(int c)
    {
        // 0x7F is a control character, and Windows-1252 leaves the other five unassigned. Codes
        // below 0x20 are ruled out by the default case.
        switch (c) {
        case 0x7F: case 0x81: case 0x8D: case 0x8F: case 0x90: case 0x9D:
            return false;
        default:
            return c >= 0x20;
        }
    }

    void fault(int code, const std::string &what)
    {
        char id[32];
        std::snprintf(id, sizeof id, "glyph 0x%02X ", code);
        problems_.push_back(std::string(name_) + " font, " + id + what);
    }

    // Checks the art while turning it into one byte per pixel, row by row. It gives up at the
    // first fault, so one call reports at most one.
    std::optional<Cell> parse(int code, const char *const *rows, int count)
    {
        Cell cell{0, count, {}};
        for (int y = 0; y < count; ++y) {
            // Rows left out of an array's initializer are null, so art that is too short shows up
            // here, with y as the number of rows it does have.
            if (!rows[y]) {
                fault(code, "has " + std::to_string(y) + " rows, not " + std::to_string(count));
                return std::nullopt;
            }
            int width = int(std::strlen(rows[y]));
            if (y == 0)
                cell.width = width;
            if (width != cell.width || width == 0) {
                fault(code, "row " + std::to_string(y) + " is " + std::to_string(width) +
                                " wide, not " + std::to_string(cell.width));
                return std::nullopt;
            }
            for (int x = 0; x < width; ++x) {
                char pixel = rows[y][x];
                if (pixel != '#' && pixel != '.') {
                    fault(code, std::string("row ") + std::to_string(y) + " has a stray '" + pixel + "'");
                    return std::nullopt;
                }
                cell.ink.push_back(pixel == '#');
            }
        }
        return cell;
    }

    // The rows and columns that hold ink, inclusive.
    struct Bounds {
        int left, top, right, bottom;
    };

    // Rows are scanned from the top, so the first ink pixel fixes top and the latest one gives
    // bottom, while left and right have to be widened pixel by pixel. A blank cell gives nullopt.
    static std::optional<Bounds> inkBounds(const Cell &cell)
    {
        std::optional<Bounds> ink;
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x)
                if (cell.at(x, y)) {
                    if (!ink)
                        ink = Bounds{x, y, x, y};
                    ink->left = std::min(ink->left, x);
                    ink->right = std::max(ink->right, x);
                    ink->bottom = y;
                }
        return ink;
    }

    // The base letter with the accent centred over (or under) its ink; the glyph grows
    // wider when the accent overhangs it.
    std::optional<Cell> compose(int code, const Cell &base, const AccentArt &art)
    {
        std::optional<Bounds> letter = inkBounds(base);
        if (!letter) {
            fault(code, "has a blank base letter");
            return std::nullopt;
        }
        int letterWidth = letter->right - letter->left + 1;
        // An accent centres exactly only when its width and the letter's are both odd or both
        // even. When the fitting form has no rows the other one is used.
        bool odd = letterWidth % 2 != 0;
        const auto &fitting = odd ? art.odd : art.even;
        const auto &form = fitting[0] ? fitting : (odd ? art.even : art.odd);
        int rows = 0;
        while (rows < int(form.size()) && form[rows])
            ++rows;
        // A fault in the accent's art is reported under the composite's code, once for each
        // composite that uses that form.
        std::optional<Cell> accent = parse(code, form.data(), rows);
        if (!accent)
            return std::nullopt;

        int x = letter->left + (letterWidth - accent->width) / 2;
        // For an accent above, a letter whose ink starts at row 4, with a gap of 1 and an accent 2
        // rows high, gives y = 1: the accent fills rows 1 and 2, and row 3 stays blank.
        int y = art.below ? letter->bottom + 1 + art.gap : letter->top - art.gap - accent->height;
        if (y < 0 || y + accent->height > base.height) {
            fault(code, "has its accent outside the cell");
            return std::nullopt;
        }
        // An accent wider than the letter can start left of the cell, so everything moves right by
        // the overhang. With left 0, a letter 1 wide and an accent 3 wide, x is -1 and shift 1; a
        // base cell 2 wide then becomes max(3, 4) = 4, which leaves a blank column after the
        // accent.
        int shift = std::max(0, -x);
        int width = std::max(base.width + shift, x + shift + accent->width + 1);
        Cell cell{width, base.height, std::vector<uint8_t>(std::size_t(width) * base.height)};
        for (int row = 0; row < base.height; ++row)
            for (int col = 0; col < base.width; ++col)
                cell.ink[std::size_t(row) * width + col + shift] = base.at(col, row);
        // Only the accent's ink is written, so its paper never erases ink of the letter.
        for (int row = 0; row < accent->height; ++row)
            for (int col = 0; col < accent->width; ++col)
                if (accent->at(col, row))
                    cell.ink[std::size_t(y + row) * width + x + shift + col] = 1;
        return cell;
    }

    // The rounded mean advance of the 52 letters, as Windows takes the dialog base unit.
    int meanLetterAdvance() const
    {
        int total = 0;
        for (int c = 'A'; c <= 'Z'; ++c)
            total += advanceOf(c) + advanceOf(c + 'a' - 'A');
        // Adding half of 52 rounds to the nearest whole: a total of 337 gives 6, and 338 gives 7.
        // A letter without a cell counts as 0 and pulls the mean down.
        return (total + 26) / 52;
    }

    int advanceOf(int code) const
    {
        auto it = cells_.find(code);
        return it == cells_.end() ? 0 : it->second.width;
    }

    // The default glyph: an empty box as wide as the average character, capital high.
    Cell boxCell() const
    {
        int top = font_.ascent() - capitalHeight();
        int bottom = font_.ascent() - 1;
        // The box spans columns 0 to right, with one blank column after it: an average width of 6
        // gives right = 4 and an advance of 6. The lower limit of 1 keeps its two sides apart in a
        // very narrow font.
        int right = std::max(font_.averageWidth_ - 2, 1);
        Cell cell{right + 2, height_, std::vector<uint8_t>(std::size_t(right + 2) * height_)};
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x <= right; ++x)
                cell.ink[std::size_t(y) * cell.width + x] = y == top || y == bottom || x == 0 || x == right;
        return cell;
    }

    // Measured from the top of the ink of 'H' down to the baseline. Without a usable 'H' it is
    // three quarters of the ascent, so an ascent of 13 gives 9.
    int capitalHeight() const
    {
        auto it = cells_.find('H');
        std::optional<Bounds> ink = it == cells_.end() ? std::nullopt : inkBounds(it->second);
        return ink ? font_.ascent() - ink->top : font_.ascent() * 3 / 4;
    }

    // Trims the cell to its ink and keeps the bitmap in storage.
    // Glyphs keep their left edge (there are no bearings) but lose blank rows above and
    // below and blank columns on the right.
    static void store(const Cell &cell, GlyphBitmap &glyph, std::vector<uint8_t> &storage)
    {
        storage.clear();
        // A blank cell, such as a space, ends here: it keeps its advance but has no size and null
        // rows.
        glyph = GlyphBitmap{cell.width, 0, 0, 0, nullptr};
        if (std::optional<Bounds> ink = inkBounds(cell)) {
            for (int y = ink->top; y <= ink->bottom; ++y)
                for (int x = 0; x <= ink->right; ++x)
                    storage.push_back(cell.at(x, y));
            glyph.width = ink->right + 1;
            glyph.height = ink->bottom - ink->top + 1;
            glyph.originY = ink->top;
            // Taken only after the last push_back, since growing the vector could move its bytes.
            // The storage belongs to the font, so the pointer outlives the builder and its cells.
            glyph.rows = storage.data();
        }
    }

    BitmapFont &font_;
    const char *name_;
    int height_;
    std::vector<std::string> &problems_;
    // Parsed and composed cells by character code; a code whose art was faulty has no entry.
    std::map<int, Cell> cells_;
};

namespace {

struct Fonts {
    BitmapFont dialog;
    BitmapFont bold;
    std::vector<std::string> problems;

    Fonts()
    {
        FontBuilder dialogBuilder(dialog, "dialog", kDialogHeight, kDialogAscent, problems);
        dialogBuilder.addGlyphs(kDialogGlyphs);
        dialogBuilder.addComposites(kDialogAccents);
        dialogBuilder.finish();
        FontBuilder boldBuilder(bold, "bold", kBoldHeight, kBoldAscent, problems);
        boldBuilder.addGlyphs(kBoldGlyphs);
        boldBuilder.addComposites(kBoldAccents);
        boldBuilder.finish();
        // The faults are printed once, when the fonts are built, and stay in the list for
        // fontDataProblems().
        for (const std::string &problem : problems)
            std::fprintf(stderr, "font data: %s\n", problem.c_str());
    }
};

const Fonts &fonts()
{
    // Built on the first call from any of the accessors below and kept until the program exits, so
    // the references they return stay valid.
    static const Fonts built;
    return built;
}

} // namespace

// Sums advances, not ink widths. Null text or a length of 0 or less gives 0, and a zero byte does
// not end the text: it counts as the default glyph.
int BitmapFont::textWidth(const char *text, int length) const
{
    int width = 0;
    for (int i = 0; text && i < length; ++i)
        width += glyph(static_cast<unsigned char>(text[i])).advance;
    return width;
}

const BitmapFont &dialogFont() { return fonts().dialog; }
const BitmapFont &boldFont() { return fonts().bold; }
const std::vector<std::string> &fontDataProblems() { return fonts().problems; }

} // namespace platform

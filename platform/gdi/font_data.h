// The platform's own bitmap fonts: the 8-point dialog font and the bold caption font,
// both covering the printable characters of the ANSI (Windows-1252) character set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One character's ink.  Glyphs have no bearings: the ink starts at the pen position,
// and the pen then moves on by advance.  The bitmap is trimmed to the rows and columns
// that hold ink, so a blank glyph (space) has width and height 0.
struct GlyphBitmap {
    int advance = 0;
    int width = 0;   // columns in rows (at most advance)
    int height = 0;  // rows in rows
    int originY = 0; // top row of the bitmap, counted from the top of the character cell
    const uint8_t *rows = nullptr; // width * height bytes, row by row; 1 = ink

    bool ink(int x, int y) const { return rows[y * width + x] != 0; }
};

// A font's glyphs point into the font's own storage, so fonts are not copied.
class BitmapFont {
public:
    BitmapFont() = default;
    BitmapFont(const BitmapFont &) = delete;
    BitmapFont &operator=(const BitmapFont &) = delete;

    int height() const { return height_; }
    int ascent() const { return ascent_; }
    int descent() const { return height_ - ascent_; }
    // The rounded mean advance of "A".."Z" and "a".."z": the dialog base unit.
    int averageWidth() const { return averageWidth_; }
    // Control characters and codes that Windows-1252 leaves undefined draw defaultGlyph().
    const GlyphBitmap &glyph(unsigned char c) const { return glyphs_[c]; }
    const GlyphBitmap &defaultGlyph() const { return defaultGlyph_; }
    int textWidth(const char *text, int length) const;

private:
    friend class FontBuilder;
    int height_ = 0;
    int ascent_ = 0;
    int averageWidth_ = 0;
    std::array<GlyphBitmap, 256> glyphs_{};
    GlyphBitmap defaultGlyph_{};
    std::array<std::vector<uint8_t>, 256> ink_;
    std::vector<uint8_t> defaultInk_;
};

// The 8-point dialog font at 96 dpi: cell 13 pixels high, ascent 11, average width 6.
const BitmapFont &dialogFont();
// The bold font for captions and default buttons: cell 16 pixels high, ascent 13, average width 7.
const BitmapFont &boldFont();

// Faults found in the glyph source data while the fonts were built (ragged or
// misplaced rows, stray characters, accents that leave the cell); empty when sound.
// A faulty glyph draws as the default glyph.
const std::vector<std::string> &fontDataProblems();

} // namespace platform

// The glyphs of the platform's bitmap fonts, drawn as ASCII art: each font's
// glyphs and accents, and the accented letters composed of a letter and an
// accent.  font_data.cpp turns them into glyph bitmaps.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace platform::glyph_art {


// One glyph as drawn: a string for each row of the character cell, '#' for ink and
// '.' for paper.  All the rows of a glyph are as long as its advance.
template <std::size_t Rows>
struct GlyphArt {
    int code;
    std::array<const char *, Rows> rows;
};

// Accented letters are drawn as a base letter with an accent over it (or, for the
// cedilla, under it), centred on the letter's ink.
enum class Accent { Grave, Acute, Circumflex, Tilde, Diaeresis, Ring, Caron, Cedilla };

// An accent as drawn, in two forms: one to centre on a letter whose ink is an odd
// number of columns wide, one for an even number.  A form has up to three rows; unused
// rows are null.
struct AccentArt {
    Accent accent;
    int gap;    // blank rows between the accent and the letter
    bool below; // under the letter rather than over it
    std::array<const char *, 3> odd;
    std::array<const char *, 3> even;
};

// A base glyph that is not a character of the set: i without its dot.
constexpr int kDotlessI = 0x131;

struct Composite {
    int code;
    int base;
    Accent accent;
};

// The accented letters of the set, each a base letter with an accent.
extern const std::span<const Composite> kComposites;

// The dialog font: 13 rows, ascent 11.
constexpr int kDialogHeight = 13;
constexpr int kDialogAscent = 11;
extern const std::span<const GlyphArt<kDialogHeight>> kDialogGlyphs;
extern const std::span<const AccentArt> kDialogAccents;

// The bold font: 16 rows, ascent 13.
constexpr int kBoldHeight = 16;
constexpr int kBoldAscent = 13;
extern const std::span<const GlyphArt<kBoldHeight>> kBoldGlyphs;
extern const std::span<const AccentArt> kBoldAccents;

} // namespace platform::glyph_art

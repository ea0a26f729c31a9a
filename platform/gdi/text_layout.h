// How DrawText lays text out: '&' prefixes, tab stops, line breaks and word
// wrapping, measured in one of the platform's bitmap faces.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "font_data.h"

namespace platform::text {

// A line ready to draw: its characters with the prefix marks taken out.
struct Line {
    std::string chars;
    int underline = -1; // index in chars of the character shown underlined, -1 for none
    int width = 0;      // pixels
};

// Tab stops lie every eight average character widths from the start of the line.
int tabWidth(const BitmapFont &);
// How far the pen moves for character c drawn at x pixels from the line start.
int advance(const BitmapFont &, unsigned char c, int x, bool expandTabs);
int width(const BitmapFont &, std::string_view chars, bool expandTabs);

// Takes out the prefix marks: "&x" underlines x, "&&" stands for one '&', a
// lone '&' at the end is dropped.  The last marked character is the one underlined.
Line stripPrefixes(std::string_view text);

// The lines DrawText draws for text with these DT_ flags in a box maxWidth
// pixels wide.  Without DT_SINGLELINE a line feed, a carriage return or the
// pair of them ends a line; with DT_WORDBREAK a line that would be wider than
// the box breaks after its last whole word, and the spaces at the break are
// dropped.  A word wider than the box stands alone on its line, unbroken.
std::vector<Line> layout(const BitmapFont &, std::string_view text, UINT format, int maxWidth);

} // namespace platform::text

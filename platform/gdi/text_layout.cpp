/*
 * Turns a string and its DT_ flags into the lines to draw. layout resolves the '&' marks over the
 * whole text first, so the underline index counts stripped characters; it then cuts at line breaks
 * and passes each paragraph to wrap when word breaking is asked for. Pieces are cut by slice,
 * which rebases the underline and measures again, because a tab's advance depends on its distance
 * from the line's own start.
 */
#include "text_layout.h"

namespace platform::text {

namespace {

bool isBreak(char c)
{
    return c == '\n' || c == '\r';
}

// Cuts chars[begin, end) out of a line, keeping its underline when it falls inside.
Line slice(const BitmapFont &font, const Line &from, std::size_t begin, std::size_t end, bool expandTabs)
{
    Line out;
    out.chars = from.chars.substr(begin, end - begin);
    // An underline at 7 in the cut [5, 9) becomes 2; one outside the cut leaves the default of -1.
    if (from.underline >= int(begin) && from.underline < int(end)) out.underline = from.underline - int(begin);
    out.width = width(font, out.chars, expandTabs);
    return out;
}

void wrap(const BitmapFont &font, const Line &paragraph, int maxWidth, bool expandTabs, std::vector<Line> &out)
{
    const std::string &s = paragraph.chars;
    const std::size_t n = s.size();
    std::size_t start = 0;
    for (;;) {
        int x = 0;
        std::size_t i = start, lastSpace = std::string::npos;
        for (; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == ' ' && i > start) lastSpace = i;
            const int a = advance(font, c, x, expandTabs);
            // Spaces may run past the edge without forcing a break. The first character is taken
            // whatever its width, so the loop moves forward even in a box of width 0.
            if (c != ' ' && x + a > maxWidth && i > start) break;
            x += a;
        }
        if (i == n) {
            out.push_back(slice(font, paragraph, start, n, expandTabs));
            return;
        }
        std::size_t end = lastSpace;
        if (end == std::string::npos) {
            end = s.find(' ', i); // the word is wider than the box: it keeps its line
            if (end == std::string::npos) end = n;
        }
        // In "ab  cd" broken at index 3, trimmed backs up to 2 and start moves on to 4, so neither
        // space is drawn or measured.
        std::size_t trimmed = end;
        while (trimmed > start && s[trimmed - 1] == ' ') --trimmed;
        out.push_back(slice(font, paragraph, start, trimmed, expandTabs));
        start = end;
        while (start < n && s[start] == ' ') ++start;
        if (start == n) return;
    }
}

} // namespace

int tabWidth(const BitmapFont &font)
{
    return 8 * font.averageWidth();
}

int advance(const BitmapFont &font, unsigned char c, int x, bool expandTabs)
{
    if (c == '\t' && expandTabs) {
        const int stop = tabWidth(font);
        // With a stop of 48 and x at 50 the tab advances 46, to 96; at exactly 48 it advances a
        // full 48.
        return stop - x % stop;
    }
    return font.glyph(c).advance;
}

int width(const BitmapFont &font, std::string_view chars, bool expandTabs)
{
    int x = 0;
    for (char c : chars) x += advance(font, static_cast<unsigned char>(c), x, expandTabs);
    return x;
}

Line stripPrefixes(std::string_view text)
{
    Line out;
    out.chars.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.chars += text[i];
            continue;
        }
        if (i + 1 == text.size()) break;
        // The index is taken before the character is appended: "a&bc" gives "abc" with underline
        // 1.
        if (text[i + 1] != '&') out.underline = int(out.chars.size());
        out.chars += text[++i];
    }
    return out;
}

std::vector<Line> layout(const BitmapFont &font, std::string_view text, UINT format, int maxWidth)
{
    const bool expandTabs = format & DT_EXPANDTABS;
    Line all;
    if (format & DT_NOPREFIX)
        all.chars = std::string(text);
    else
        all = stripPrefixes(text);

    std::vector<Line> lines;
    if (format & DT_SINGLELINE) {
        all.width = width(font, all.chars, expandTabs);
        lines.push_back(std::move(all));
        return lines;
    }
    const std::string &s = all.chars;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < s.size() && !isBreak(s[end])) ++end;
        Line paragraph = slice(font, all, start, end, expandTabs);
        if (format & DT_WORDBREAK)
            wrap(font, paragraph, maxWidth, expandTabs, lines);
        else
            lines.push_back(std::move(paragraph));
        // Text that ends in a break gets an empty last line, and empty text gives one empty line.
        if (end == s.size()) break;
        start = end + (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

} // namespace platform::text

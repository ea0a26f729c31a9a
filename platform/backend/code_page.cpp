/*
 * Converts between Windows-1252 bytes and Unicode code points, and turns ANSI texts into UTF-8 or
 * Latin-1. codePointOfAnsi indexes one table for bytes 0x80..0x9F and ansiOfCodePoint searches it
 * backwards; other bytes equal their code points.
 */
#include "code_page.h"

#include <array>

namespace platform {

namespace {

// Entry 0 stands for byte 0x80, and a 0 marks an unassigned byte such as 0x81.
constexpr std::array<uint16_t, 32> high{{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
}};

} // namespace

uint32_t codePointOfAnsi(unsigned char c)
{
    return c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
}

char ansiOfCodePoint(uint32_t code)
{
    if (code == 0) return 0;
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return char(code);
    // Code points 0x80..0x9F are not in the table, so they end up as 0.
    for (std::size_t i = 0; i < high.size(); ++i)
        if (high[i] == code) return char(0x80 + i);
    return 0;
}

std::string utf8FromAnsi(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        uint32_t u = codePointOfAnsi(c);
        // A NUL byte also becomes U+FFFD. Three bytes are enough for every value here: 0x80 gives
        // 0x20AC, written E2 82 AC.
        if (!u) u = 0xFFFD;
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

std::string latin1FromAnsi(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (uint8_t(c) >= 0x80 && uint8_t(c) < 0xA0) c = '?';
    return out;
}

} // namespace platform

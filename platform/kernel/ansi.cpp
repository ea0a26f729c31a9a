#include "ansi.h"

namespace platform {

AnsiCharSet::AnsiCharSet()
{
    for (int c = 0; c < 256; ++c) upper_[c] = lower_[c] = static_cast<unsigned char>(c);

    for (int c = 'a'; c <= 'z'; ++c) pair(static_cast<unsigned char>(c), static_cast<unsigned char>(c - 0x20));
    // Latin-1 letters; 0xF7 and 0xD7 in the middle of the range are the
    // division and multiplication signs.
    for (int c = 0xE0; c <= 0xFE; ++c) {
        if (c != 0xF7) pair(static_cast<unsigned char>(c), static_cast<unsigned char>(c - 0x20));
    }
    // Letters with no other case in the set: the feminine and masculine
    // ordinals, micro, sharp s and y diaeresis, whose capital the Windows 3.1
    // set lacks: it has no characters in 0x80..0x9F but two quotation marks,
    // so s caron, oe, z caron and their capitals are not letters either.
    for (unsigned char c : {0xAA, 0xBA, 0xB5, 0xDF, 0xFF}) alpha_[c] = true;
}

void AnsiCharSet::pair(unsigned char lowerCase, unsigned char upperCase)
{
    upper_[lowerCase] = upperCase;
    lower_[upperCase] = lowerCase;
    alpha_[lowerCase] = alpha_[upperCase] = true;
}

const AnsiCharSet &ansiCharSet()
{
    static const AnsiCharSet set;
    return set;
}

void ansiUpper(char *text, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) text[i] = ansiUpper(text[i]);
}

void ansiLower(char *text, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) text[i] = ansiLower(text[i]);
}

namespace {

template <typename Map>
int compareBytes(std::string_view a, std::string_view b, Map map)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = map(static_cast<unsigned char>(a[i]));
        const unsigned char y = map(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

int ansiCompare(std::string_view a, std::string_view b)
{
    return compareBytes(a, b, [](unsigned char c) { return c; });
}

int ansiCompareNoCase(std::string_view a, std::string_view b)
{
    const AnsiCharSet &set = ansiCharSet();
    return compareBytes(a, b, [&set](unsigned char c) { return set.lower(c); });
}

} // namespace platform

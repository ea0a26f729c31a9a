// The ANSI character set of Windows 3.1 (code page 1252 without the letters of
// 0x80..0x9F): letter case, letter class and the byte-wise comparisons the
// KERNEL text functions are built on.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace platform {

// The per-byte tables of the 8-bit set, built once and never changed.
class AnsiCharSet {
public:
    AnsiCharSet();

    unsigned char upper(unsigned char c) const { return upper_[c]; }
    unsigned char lower(unsigned char c) const { return lower_[c]; }
    bool isAlpha(unsigned char c) const { return alpha_[c]; }

private:
    void pair(unsigned char lowerCase, unsigned char upperCase);

    std::array<unsigned char, 256> upper_{};
    std::array<unsigned char, 256> lower_{};
    std::array<bool, 256> alpha_{};
};

const AnsiCharSet &ansiCharSet();

inline char ansiUpper(char c) { return char(ansiCharSet().upper(static_cast<unsigned char>(c))); }
inline char ansiLower(char c) { return char(ansiCharSet().lower(static_cast<unsigned char>(c))); }
inline bool ansiIsAlpha(char c) { return ansiCharSet().isAlpha(static_cast<unsigned char>(c)); }

// Change the case of count bytes in place, NULs included.
void ansiUpper(char *text, std::size_t count);
void ansiLower(char *text, std::size_t count);

// Byte-by-byte comparisons of unsigned bytes giving -1, 0 or 1.  The
// case-insensitive one compares lower-case forms, so punctuation between 'Z'
// and 'a' sorts before the letters.
int ansiCompare(std::string_view a, std::string_view b);
int ansiCompareNoCase(std::string_view a, std::string_view b);
// Equal without regard to case: the one case-insensitive comparison of names
// (window classes, profile sections and keys, resource names, script words).
inline bool ansiEqualNoCase(std::string_view a, std::string_view b) { return ansiCompareNoCase(a, b) == 0; }

} // namespace platform

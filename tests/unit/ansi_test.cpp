#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "kernel/ansi.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list) s += char(b);
    return s;
}

// The expected upper-case form of every byte in the Windows 3.1 set: ASCII
// and Latin-1 letters; nothing in 0x80..0x9F, where that set has no letters.
std::array<int, 256> expectedUpper()
{
    std::array<int, 256> upper{};
    for (int c = 0; c < 256; ++c) upper[c] = c;
    for (int c = 'a'; c <= 'z'; ++c) upper[c] = c - 32;
    for (int c = 0xE0; c <= 0xFE; ++c) upper[c] = c == 0xF7 ? c : c - 32;
    return upper;
}

TEST(AnsiCase, UpperAndBackLeaveTheLettersLaterSetsAddedAlone)
{
    // a, a grave, e acute, then y diaeresis, s caron, oe, z caron and their
    // later capitals, which stay as they are.
    char text[] = "\x61\xE0\xE9\xFF\x9A\x9C\x9E\x9F\x8A\x8C\x8E";
    EXPECT_EQ(AnsiUpper(text), text);
    EXPECT_EQ(std::string(text), bytes({0x41, 0xC0, 0xC9, 0xFF, 0x9A, 0x9C, 0x9E, 0x9F, 0x8A, 0x8C, 0x8E}));
    EXPECT_EQ(AnsiLower(text), text);
    EXPECT_EQ(std::string(text), bytes({0x61, 0xE0, 0xE9, 0xFF, 0x9A, 0x9C, 0x9E, 0x9F, 0x8A, 0x8C, 0x8E}));
}

TEST(AnsiCase, EveryByteMapsAsTheCodePage)
{
    const auto upper = expectedUpper();
    std::array<int, 256> lower{};
    for (int c = 0; c < 256; ++c) lower[c] = c;
    for (int c = 0; c < 256; ++c)
        if (upper[c] != c) lower[upper[c]] = c;

    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const char ch = char(c);
        EXPECT_EQ(static_cast<unsigned char>(platform::ansiUpper(ch)), upper[c]);
        EXPECT_EQ(static_cast<unsigned char>(platform::ansiLower(ch)), lower[c]);
        // Where a pair exists the two directions undo each other; a byte is
        // never both an upper- and a lower-case letter.
        if (upper[c] != c) {
            EXPECT_EQ(platform::ansiLower(platform::ansiUpper(ch)), ch);
        }
        if (lower[c] != c) {
            EXPECT_EQ(platform::ansiUpper(platform::ansiLower(ch)), ch);
        }
        EXPECT_FALSE(upper[c] != c && lower[c] != c);
    }
}

TEST(AnsiCase, CaselessCharactersStay)
{
    // Sharp s, micro and y diaeresis have no upper case in the set; the
    // division and multiplication signs sit among the letters but are not letters.
    for (int c : {0xDF, 0xB5, 0xFF, 0xF7, 0xD7, 0x83, int('@'), int('['), int('`'), int('{'), int('0')}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(static_cast<unsigned char>(platform::ansiUpper(char(c))), c);
        EXPECT_EQ(static_cast<unsigned char>(platform::ansiLower(char(c))), c);
    }
}

TEST(AnsiCase, SingleCharacterInLowWord)
{
    struct Case {
        int in;
        int upper;
        int lower;
    };
    const Case cases[] = {{'a', 'A', 'a'}, {'Z', 'Z', 'z'}, {0xE9, 0xC9, 0xE9}, {0x9F, 0x9F, 0x9F}, {0xFF, 0xFF, 0xFF}, {'5', '5', '5'},
                          {0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        const LPSTR asPointer = reinterpret_cast<LPSTR>(uintptr_t(c.in));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiUpper(asPointer)), uintptr_t(c.upper));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiLower(asPointer)), uintptr_t(c.lower));
    }
}

TEST(AnsiCase, UpperBuffConvertsExactlyTheCount)
{
    char buffer[] = "ab\0cd";
    EXPECT_EQ(AnsiUpperBuff(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 5), std::string("AB\0Cd", 5)); // past the NUL, and no further
    EXPECT_EQ(AnsiUpperBuff(buffer, 0), 0u);
    EXPECT_EQ(AnsiUpperBuff(nullptr, 3), 0u);

    std::string all(256, '\0');
    for (int c = 0; c < 256; ++c) all[c] = char(c);
    EXPECT_EQ(AnsiUpperBuff(all.data(), 256), 256u);
    const auto upper = expectedUpper();
    for (int c = 0; c < 256; ++c) EXPECT_EQ(static_cast<unsigned char>(all[c]), upper[c]) << c;
}

TEST(AnsiCharClass, IsCharAlpha)
{
    const int letters[] = {'a', 'z', 'A', 'Z', 0xC0, 0xD6, 0xD8, 0xDE, 0xDF, 0xE0, 0xF6, 0xF8, 0xFF, 0xB5, 0xAA, 0xBA};
    const int others[] = {0,    '0',  '9',  ' ',  '@',  '[',  '`',  '{',  '_',  0xD7, 0xF7, 0x80, 0xA0,
                          0xBF, 0x8B, 0x9B, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0x83, 0x91, 0x92};
    for (int c : letters) EXPECT_TRUE(IsCharAlpha(char(c))) << c;
    for (int c : others) EXPECT_FALSE(IsCharAlpha(char(c))) << c;
}

struct CompareCase {
    LPCSTR a;
    LPCSTR b;
    int expected; // sign
};

TEST(AnsiCompare, LstrcmpiOrdering)
{
    const CompareCase cases[] = {
        {"abc", "ABC", 0},
        {"Hello", "hELLO", 0},
        {"\xE9", "\xC9", 0},           // e acute in both cases
        {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F", 1}, // not letters of the set: compared as bytes
        {"[", "a", -1},                // lower-case forms: '[' < 'a'
        {"_", "A", -1},
        {"a", "[", 1},
        {"a", "b", -1},
        {"B", "a", 1},
        {"abc", "abcd", -1},
        {"abcd", "ABC", 1},
        {"", "", 0},
        {"", "a", -1},
        {"z", "\xE0", -1},             // bytes compare unsigned
        {"\x80", "a", 1},
        {"\xDF", "SS", 1},             // sharp s is its own letter
        {nullptr, "", 0},
        {nullptr, nullptr, 0},
        {nullptr, "a", -1},
        {"a", nullptr, 1},
    };
    for (const CompareCase &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)"));
        EXPECT_EQ(sign(lstrcmpi(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(lstrcmpi(c.b, c.a)), -c.expected);
    }
}

TEST(AnsiCompare, EqualWithoutCaseFollowsTheCodePage)
{
    using platform::ansiEqualNoCase;
    EXPECT_TRUE(ansiEqualNoCase("ScreenSaver", "SCREENSAVER"));
    EXPECT_TRUE(ansiEqualNoCase("\xC0\xC9\xDE", "\xE0\xE9\xFE"));
    EXPECT_FALSE(ansiEqualNoCase("\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF")); // no letters in 0x80..0x9F
    EXPECT_FALSE(ansiEqualNoCase("\xD7", "\xF7")); // multiplication and division signs
    EXPECT_FALSE(ansiEqualNoCase("\xDF", "\xFF"));
    EXPECT_FALSE(ansiEqualNoCase("[", "{"));
    EXPECT_FALSE(ansiEqualNoCase("ab", "abc"));
}

TEST(AnsiCompare, LstrcmpIsCaseSensitive)
{
    const CompareCase cases[] = {
        {"abc", "abc", 0},     {"abc", "ABC", 1},   {"\xE9", "\xC9", 1}, {"a", "\xE0", -1},
        {"abc", "ab", 1},      {"", nullptr, 0},    {nullptr, "x", -1},  {"[", "a", -1},
    };
    for (const CompareCase &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)"));
        EXPECT_EQ(sign(lstrcmp(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(lstrcmp(c.b, c.a)), -c.expected);
    }
}

TEST(AnsiText, LengthCopyAndConcatenate)
{
    EXPECT_EQ(lstrlen("abc"), 3);
    EXPECT_EQ(lstrlen(""), 0);
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_EQ(lstrlen("\xE9\xFF"), 2);

    char buffer[16] = "xxxxxxxxxxxxxxx";
    EXPECT_EQ(lstrcpy(buffer, "ab"), buffer);
    EXPECT_EQ(std::string(buffer, 4), std::string("ab\0x", 4));
    EXPECT_EQ(lstrcat(buffer, "cd"), buffer);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(lstrcat(buffer, nullptr), buffer);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(lstrcpy(buffer, nullptr), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(lstrcpy(nullptr, "ab"), nullptr);
    EXPECT_EQ(lstrcat(nullptr, "ab"), nullptr);
}

} // namespace

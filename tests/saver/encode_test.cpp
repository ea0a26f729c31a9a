// The stored form of a password: the worked example step by step, the safe
// results of one step, the short and the longest texts, refused steps, letter
// case, and comparisons with a second implementation of the scheme written
// here from its description.  Every fixture is made up; failures show texts
// only as hex.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "password/password.h"

namespace {

std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// ---- The second implementation ----

// The bytes a step may produce, as the ranges that are taken.
constexpr std::pair<int, int> takenRanges[] = {
    {0x21, 0x3C}, {0x3E, 0x5A}, {0x5C, 0x5C}, {0x5E, 0x7E}, {0x91, 0x92}, {0xA0, 0xFF},
};

const std::array<bool, 256> &safeSet()
{
    static const std::array<bool, 256> set = [] {
        std::array<bool, 256> s{};
        for (auto [low, high] : takenRanges)
            for (int b = low; b <= high; ++b) s[b] = true;
        return s;
    }();
    return set;
}

bool isSafe(unsigned char b) { return safeSet()[b]; }

// Upper case in the Windows 3.1 ANSI set: the ASCII letters and the accented
// letters of 0xE0..0xFE but for the division sign.  Y diaeresis has no
// capital there, and 0x80..0x9F holds no letters.
unsigned char upper1252(unsigned char b)
{
    if (b >= 'a' && b <= 'z') return b - 0x20;
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return b - 0x20;
    return b;
}

std::string modelScramble(std::string s)
{
    const unsigned n = unsigned(s.size());
    auto step = [](unsigned char &c, unsigned key) {
        const unsigned char t = c ^ (key & 0xFF);
        if (isSafe(t)) c = t;
    };
    const unsigned passes = n >= 2 ? 2 : n;
    for (unsigned pass = 0; pass < passes; ++pass) {
        std::vector<unsigned> order(n);
        std::iota(order.begin(), order.end(), 0u);
        if (pass == 1) std::reverse(order.begin(), order.end());
        for (std::size_t k = 0; k < order.size(); ++k) {
            const unsigned i = order[k];
            unsigned char c = static_cast<unsigned char>(s[i]);
            step(c, n);
            if (k == 0) {
                step(c, '*');
            } else {
                step(c, i);
                step(c, static_cast<unsigned char>(s[order[k - 1]]));
            }
            s[i] = static_cast<char>(c);
        }
    }
    return s;
}

std::string modelEncode(std::string s)
{
    for (char &c : s) c = static_cast<char>(upper1252(static_cast<unsigned char>(c)));
    return modelScramble(s);
}

// ---- Running the saver's procedures ----

constexpr unsigned char untouched = 0xEE;

// Runs one of the procedures on a copy of text in a buffer like the callers'
// own (21 characters) with marked bytes after it, checks that nothing beyond
// the text was written, and gives what is left in the text's place.
std::string applied(void (*procedure)(LPSTR), const std::string &text)
{
    char buffer[21 + 8];
    std::memset(buffer, untouched, sizeof buffer);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    procedure(buffer);
    std::string form(buffer, text.size());
    EXPECT_EQ(buffer[text.size()], '\0') << "NUL moved, text " << hex(text);
    for (std::size_t i = text.size() + 1; i < sizeof buffer; ++i)
        EXPECT_EQ(static_cast<unsigned char>(buffer[i]), untouched) << "byte " << i << " written, text " << hex(text);
    std::memset(buffer, 0, sizeof buffer);
    return form;
}

std::string encoded(const std::string &text) { return applied(EncodePassword, text); }
std::string scrambled(const std::string &text) { return applied(ScramblePassword, text); }

struct Example {
    std::string text;
    std::string form;
};

} // namespace

TEST(PasswordEncoding, WorkedExampleAndItsCapitalsGiveTheSameForm)
{
    EXPECT_EQ(hex(encoded("abc")), "6b 69 43");
    EXPECT_EQ(hex(encoded("ABC")), "6b 69 43");
    EXPECT_EQ(hex(scrambled("ABC")), "6b 69 43");
}

// The worked example of "ABC" one step at a time: pass 0 leaves "h(j"
// (68 28 6a), pass 1 turns it into "kiC"; the last step is refused.
TEST(PasswordEncoding, WorkedExampleStepByStep)
{
    struct Step {
        BYTE before;
        WORD key;
        BYTE after;
        BOOL taken;
    };
    const Step steps[] = {
        // pass 0, position 0: length, star
        {0x41, 3, 0x42, 1}, {0x42, 42, 0x68, 1},
        // pass 0, position 1: length, position, neighbour 0x68
        {0x42, 3, 0x41, 1}, {0x41, 1, 0x40, 1}, {0x40, 0x68, 0x28, 1},
        // pass 0, position 2: length, position, neighbour 0x28
        {0x43, 3, 0x40, 1}, {0x40, 2, 0x42, 1}, {0x42, 0x28, 0x6A, 1},
        // pass 1, position 2: length, star
        {0x6A, 3, 0x69, 1}, {0x69, 42, 0x43, 1},
        // pass 1, position 1: length, position, neighbour 0x43
        {0x28, 3, 0x2B, 1}, {0x2B, 1, 0x2A, 1}, {0x2A, 0x43, 0x69, 1},
        // pass 1, position 0: length, position 0, neighbour 0x69 would give 0x02
        {0x68, 3, 0x6B, 1}, {0x6B, 0, 0x6B, 1}, {0x6B, 0x69, 0x6B, 0},
    };
    for (const Step &s : steps) {
        BYTE c = s.before;
        const BOOL taken = TryXorChar(&c, s.key);
        EXPECT_EQ(int(c), int(s.after)) << std::hex << "from 0x" << int(s.before) << " key 0x" << s.key;
        EXPECT_EQ(taken, s.taken) << std::hex << "from 0x" << int(s.before) << " key 0x" << s.key;
    }
}

// Every result byte, reached from the byte it needs under several keys: the
// step is taken exactly when the result is in the safe set, whatever the
// character it starts from, and only the key's low byte counts.
TEST(TryXorChar, TakesAStepExactlyWhenItsResultIsSafe)
{
    const WORD keys[] = {0x00, 0x01, 0x14, 0x2A, 0x80, 0xFF, 0x0113, 0xAB2A, 0xFF00};
    for (WORD key : keys) {
        for (int result = 0; result < 256; ++result) {
            const BYTE start = BYTE(result ^ (key & 0xFF));
            BYTE c = start;
            const BOOL taken = TryXorChar(&c, key);
            const bool safe = isSafe(BYTE(result));
            EXPECT_EQ(taken, safe ? 1 : 0) << std::hex << "result 0x" << result << " key 0x" << key;
            EXPECT_EQ(int(c), safe ? result : int(start)) << std::hex << "result 0x" << result << " key 0x" << key;
        }
    }
}

TEST(PasswordEncoding, EmptyTextStaysEmpty)
{
    EXPECT_EQ(encoded(""), "");
    EXPECT_EQ(scrambled(""), "");
}

// One character gets the first pass only, and there the first-position rule:
// key 1 (the length), then 42.  A refused step leaves the character, and the
// step after it works on that unchanged character.
TEST(PasswordEncoding, OneCharacterGetsTheLengthThenTheStarOnce)
{
    const Example examples[] = {
        {"A", "\x6a"},    // 41 -> 40 -> 6a
        {"a", "\x6a"},    // upper-cased first
        {"0", "\x31"},    // 30 -> 31; 31 ^ 2a = 1b refused
        {"Z", "\x70"},    // 5a ^ 01 = 5b refused; 5a ^ 2a = 70
        {"z", "\x70"},
        {"\\", "\x76"},   // 5c ^ 01 = 5d refused; 5c ^ 2a = 76
        {"!", "\x21"},    // 20 and 0b both refused
        {"<", "\x3c"},    // 3d and 16 both refused
        {"\xe9", "\xe2"}, // e9 -> c9 -> c8 -> e2
    };
    for (const Example &e : examples)
        EXPECT_EQ(hex(encoded(e.text)), hex(e.form)) << "text " << hex(e.text);
}

// A character outside the safe set whose every step in both passes would
// leave the set keeps its place in the stored form unchanged.
TEST(PasswordEncoding, UnsafeCharacterWithEveryStepRefusedStays)
{
    struct Case {
        std::string text;
        std::size_t position;
        std::string form;
    };
    const Case cases[] = {
        {"\x17", 0, "\x17"},                 // 16 and 3d refused
        {"\x0a\x21", 0, "\x0a\x2a"},
        {"\x17\x54", 0, "\x17\x68"},
        {"\xbf\x81\x38", 1, "\x3e\x81\x91"}, // a control byte of the upper half
        {"\xa3\x9d\x57", 1, "\x3e\x9d\xe2"},
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(isSafe(BYTE(c.text[c.position]))) << "fixture " << hex(c.text);
        EXPECT_EQ(hex(encoded(c.text)), hex(c.form)) << "text " << hex(c.text);
    }
}

// Texts that differ only in letter case, accented letters of the upper half
// included, share one form: the form of the capitals, scrambled as they are.
// Characters without a capital are left to the scramble alone.
TEST(PasswordEncoding, LetterCaseDoesNotCount)
{
    const std::pair<std::string, std::string> variants[] = {
        {"abc", "ABC"},
        {"\xe9", "\xc9"},                         // e acute
        {"d\xe9g\xe8l", "D\xc9G\xc8L"},            // accents inside a word
        {"\xe0\xfe", "\xc0\xde"},
        {"gLiMmEt-7", "GLIMMET-7"},
        {"abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRST"},
    };
    for (const auto &[small, capital] : variants) {
        SCOPED_TRACE("text " + hex(small));
        EXPECT_EQ(hex(encoded(small)), hex(encoded(capital)));
        EXPECT_EQ(hex(encoded(small)), hex(scrambled(capital)));
    }
    const std::string uncased[] = {"\xdf\xf7\xb5\xd7", "0123", "\x91\x92#", "\xaa\xba", "\xff\x9a\x9c\x9e"};
    for (const std::string &text : uncased) EXPECT_EQ(hex(encoded(text)), hex(scrambled(text))) << "text " << hex(text);
    // Y diaeresis, s caron, oe and z caron are not their later capitals.
    EXPECT_NE(hex(encoded("\xff\x9a\x9c\x9e")), hex(encoded("\x9f\x8a\x8c\x8e")));
    // The division and multiplication signs are not a case pair.
    EXPECT_EQ(hex(encoded("\xf7")), "dc");
    EXPECT_EQ(hex(encoded("\xd7")), "fc");
}

// Forms worked out beforehand with a separate implementation: both the
// saver's procedure and the second implementation here must give them.
TEST(PasswordEncoding, KnownForms)
{
    const Example examples[] = {
        {"ab", "\x41\x2a"},
        {"Qz", "\x7b\x73"},
        {"frost", "\x27\x4b\x70\x7c\x58"},
        {"=[]\\^_`{|}~", "\x36\x38\x55\x6f\x32\x69\x60\x7b\x74\x74\x54"},
        {"0000000000", "\x30\x30\x30\x30\x30\x30\x30\x37\x30\x39"},
        {"1234567890", "\x31\x32\x33\x37\x35\x36\x3b\x38\x39\x39"},
        {"   ", "\x23\x21\x22"},
        {"\x7f\x7f", "\x7c\x29"},
        {"\xff\x9a\x9c\x9e", "\x2d\xf8\xb6\x67"}, // no capitals in the Windows 3.1 set: scrambled as typed
        {"\x80\x85\x99\xa0\xa9", "\xaf\x2b\xb1\xa0\xad"},
        {"\x91\x92\x93\x94", "\x2d\x92\xbe\x28"},
        {"\xdf\xf7\xb5\xd7", "\xf5\xf7\xfc\xbb"},
        {"\xe9t\xe9 \xe0 la plage", "\x25\xc6\x7e\x78\x2a\xea\xfc\x51\xb5\x78\x28\x64\x25\x62"},
        // 19 characters
        {"Kettle-on-the-hob!!",
         "\x27\x46\x71\x66\x52\x3e\x2d\x26\x56\x6f\x42\x21\x7c\x76\x38\x6d\x22\x60\x69"},
        // 20 characters, the most an entry field takes: the length key is 0x14 throughout
        {"ABCDEFGHIJKLMNOPQRST",
         "\x41\x42\x43\x44\x45\x46\x47\x4f\x55\x4a\x4b\x4c\x4d\x4e\x55\x50\x51\x6c\x3e\x6d"},
        {"01234567890123456789",
         "\x30\x31\x32\x33\x24\x35\x36\x37\x38\x39\x30\x31\x32\x33\x2e\x35\x36\x37\x38\x2a"},
        {"Snow @ 60 ms, 30 max",
         "\x37\x4e\x6c\x79\x54\x70\x62\x23\x46\x55\x26\x6b\x38\x58\x49\x3b\x63\x67\x4d\x23"},
        {"Plow #7 at 4 px/tick",
         "\x7a\x63\x41\x2d\x24\x23\x37\x27\x24\x5e\x6c\x46\x6d\x41\x29\x3b\x60\x75\x4c\x21"},
    };
    for (const Example &e : examples) {
        SCOPED_TRACE("text " + hex(e.text) + ", length " + std::to_string(e.text.size()));
        EXPECT_EQ(hex(encoded(e.text)), hex(e.form));
        EXPECT_EQ(hex(modelEncode(e.text)), hex(e.form));
    }
}

// Random texts of 0 to 20 characters from a fixed seed, compared with the
// second implementation.  Every form keeps the length, holds no NUL, and
// each of its characters is safe or the upper-cased character typed there.
TEST(PasswordEncoding, RandomTextsMatchTheSecondImplementation)
{
    std::mt19937 random(0x46524D41u);
    std::uniform_int_distribution<int> lengthOf(0, 20);
    std::uniform_int_distribution<int> byteOf(1, 255);
    int mismatches = 0;
    for (int round = 0; round < 5000; ++round) {
        std::string text(std::size_t(lengthOf(random)), '\0');
        for (char &c : text) c = char(byteOf(random));

        const std::string form = encoded(text);
        ASSERT_EQ(form.size(), text.size());
        for (std::size_t i = 0; i < form.size(); ++i) {
            const BYTE b = BYTE(form[i]);
            EXPECT_NE(b, 0) << "NUL at " << i << ", text " << hex(text);
            EXPECT_TRUE(isSafe(b) || b == upper1252(BYTE(text[i]))) << "byte " << i << ", text " << hex(text);
        }
        if (form != modelEncode(text) && ++mismatches <= 5)
            ADD_FAILURE() << "text " << hex(text) << ": form " << hex(form) << ", expected " << hex(modelEncode(text));
    }
    EXPECT_EQ(mismatches, 0);
}

/*
 * Runs wsprintf over tables of formats and compares both the text and the returned length with
 * what is expected. Plain integer conversions are held to 16 bits and those with 'l' to 32,
 * whatever the size of the compiler's own types. The calls are made while a table is being built,
 * and the results are compared afterwards in a loop. The tests of the length limit and of null
 * arguments call wsprintf directly, because they need to control the buffer themselves.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Holds copies of the texts, since the buffer that row formats into is gone once it returns.
struct Case {
    std::string format;
    std::string actual;
    std::string expected;
    int returned;
};

template <typename... Args>
Case row(std::string expected, const char *format, Args... args)
{
    // Room for the longest result, 1024 characters and the NUL, with some to spare.
    char buffer[1100];
    const int returned = wsprintf(buffer, format, args...);
    return {format, buffer, std::move(expected), returned};
}

void check(const Case &c)
{
    EXPECT_EQ(c.actual, c.expected) << "format \"" << c.format << '"';
    // Measured against the text actually produced, so a wrong text with a matching count fails
    // only the first check.
    EXPECT_EQ(c.returned, int(c.actual.size())) << "format \"" << c.format << '"';
}

TEST(WsprintfInteger, SixteenBitSignedAndUnsigned)
{
    // Only the low 16 bits count: 70000 - 65536 = 4464, and 32768 has the sign bit set, so "%i"
    // shows -32768.
    const Case cases[] = {
        row("0", "%i", 0),
        row("7", "%i", 7),
        row("30", "%i", 30),
        row("32767", "%i", 32767),
        row("-32768", "%i", 32768),
        row("-1", "%i", 65535),
        row("-1", "%i", -1),
        row("-1", "%i", short(65535)),
        row("-32768", "%d", -32768),
        row("4464", "%d", 70000), // only the low 16 bits
        row("65535", "%u", 65535),
        row("65535", "%u", -1),
        row("0", "%u", 65536),
        row("ff", "%x", 255),
        row("FF", "%X", 255),
        row("2345", "%x", 0x12345),
        row("ffff", "%x", -1),
    };
    for (const Case &c : cases) check(c);
}

TEST(WsprintfInteger, LongIsThirtyTwoBit)
{
    // The casts make each argument 32 bits wide, as 'l' expects. 65536, which "%u" shows as 0,
    // comes out whole here.
    const Case cases[] = {
        row("70000", "%ld", LONG(70000)),
        row("-70000", "%li", LONG(-70000)),
        row("-2147483648", "%ld", LONG(INT32_MIN)),
        row("2147483647", "%li", LONG(INT32_MAX)),
        row("4294967295", "%lu", DWORD(0xFFFFFFFF)),
        row("deadbeef", "%lx", DWORD(0xDEADBEEF)),
        row("DEADBEEF", "%lX", DWORD(0xDEADBEEF)),
        row("65536", "%lu", DWORD(65536)),
    };
    for (const Case &c : cases) check(c);
}

TEST(WsprintfInteger, FlagsWidthAndPrecision)
{
    // The width counts the sign and the 0x prefix, and zeros go after them: -42 in five places is
    // "-0042", and 255 with "%#06x" is "0x00ff". Unlike C's printf, '#' keeps the prefix for zero.
    // A precision of 0 prints nothing for the value 0.
    const Case cases[] = {
        row("   42", "%5d", 42),
        row("42   |", "%-5d|", 42),
        row("00042", "%05d", 42),
        row("-0042", "%05d", -42),
        row("42   |", "%-05d|", 42), // '-' wins over '0'
        row("42", "%1d", 42),
        row("0xff", "%#x", 255),
        row("0XFF", "%#X", 255),
        row("0x0", "%#x", 0),
        row("12", "%#d", 12), // '#' only for hex
        row("0x00ff", "%#06x", 255),
        row("  0xff", "%#6x", 255),
        row("0000abcd", "%08lx", DWORD(0xABCD)),
        row("007", "%.3d", 7),
        row("-007", "%.3i", -7),
        row("  007", "%5.3d", 7),
        row("  007", "%05.3d", 7), // a precision turns zero padding off
        row("", "%.0d", 0),
        row("5", "%.0d", 5),
    };
    for (const Case &c : cases) check(c);
}

TEST(WsprintfText, CharactersAndStrings)
{
    // Has no NUL on purpose: "%.2s" must stop after two characters and not look for the end.
    const char unterminated[3] = {'x', 'y', 'z'};
    const Case cases[] = {
        row("A", "%c", 'A'),
        row("  A", "%3c", 'A'),
        row("A  |", "%-3c|", 'A'),
        row("\xE9", "%c", 0xE9),
        row("abc", "%s", "abc"),
        row("   ab", "%5s", "ab"),
        row("ab   |", "%-5s|", "ab"),
        row("   ab", "%05s", "ab"), // zeros pad numbers only
        row("abc", "%.3s", "abcdef"),
        row("ab    |", "%-6.2s|", "abc"),
        row("", "%.0s", "abc"),
        row("abc", "%.10s", "abc"),
        row("xy", "%.2s", unterminated), // reads no further than the precision
        row("", "%s", static_cast<const char *>(nullptr)),
        row("\xC9t\xE9", "%s", "\xC9t\xE9"),
        row("n=5 (x) ok", "%s=%d (%c) %s", "n", 5, 'x', "ok"),
        row("-1 65535 ffff", "%d %u %x", 65535, 65535, 65535),
    };
    for (const Case &c : cases) check(c);
}

TEST(WsprintfFormat, LiteralsAndOddConversions)
{
    // An unknown conversion loses its width as well, so "%5q%d" gives "q" and leaves the 7 for
    // "%d". A conversion cut off by the end of the format prints nothing.
    const Case cases[] = {
        row("", ""),
        row("plain text", "plain text"),
        row("\xE0 la carte", "\xE0 la carte"),
        row("100%", "100%%"),
        row("%", "%%"),
        row("q", "%q"),        // unknown: the character itself
        row("q7", "%5q%d", 7), // ...and it takes no argument
        row("abc", "abc%"),    // a lone '%' at the end
        row("abc", "abc%-5"),
        row("abc", "abc%l"),
    };
    for (const Case &c : cases) check(c);
}

TEST(WsprintfLimit, NeverMoreThan1024CharactersAndNul)
{
    const std::string longText(3000, 'a');
    struct Producer {
        const char *name;
        int (*write)(char *, const std::string &);
    };
    // Each producer passes the limit by another route: a long argument, padding, literal text, and
    // several pieces. The last makes 1020 + 3 + 5 = 1028 characters, so it is cut inside the
    // number, after its first digit.
    const Producer producers[] = {
        {"%s", [](char *b, const std::string &t) { return wsprintf(b, "%s", t.c_str()); }},
        {"width", [](char *b, const std::string &) { return wsprintf(b, "%2000d", 1); }},
        {"literal", [](char *b, const std::string &t) { return wsprintf(b, t.c_str()); }},
        {"many", [](char *b, const std::string &t) {
             return wsprintf(b, "%s%s%d", t.substr(0, 1020).c_str(), "xyz", 12345);
         }},
    };
    for (const Producer &p : producers) {
        SCOPED_TRACE(p.name);
        char buffer[2048];
        // A known filler shows stray writes. The text takes 0 to 1023 and the NUL 1024, so 1025 is
        // the first byte that must keep it.
        std::memset(buffer, 0x55, sizeof buffer);
        EXPECT_EQ(p.write(buffer, longText), 1024);
        EXPECT_EQ(std::strlen(buffer), 1024u);
        EXPECT_EQ(buffer[1025], 0x55); // nothing written past the NUL
    }

    char buffer[1100];
    // Exactly at the limit, nothing may be lost.
    const std::string exact(1024, 'b');
    EXPECT_EQ(wsprintf(buffer, "%s", exact.c_str()), 1024);
    EXPECT_EQ(std::string(buffer), exact);
    // One character too many: 1022 + 3 = 1025, so the "z" is dropped and the text ends in "bbxy".
    EXPECT_EQ(wsprintf(buffer, "%s%s", exact.substr(0, 1022).c_str(), "xyz"), 1024);
    EXPECT_EQ(std::string(buffer + 1020), "bbxy");
}

TEST(WsprintfFormat, NullBufferOrFormat)
{
    EXPECT_EQ(wsprintf(nullptr, "%d", 5), 0);
    // Starts non-empty, so the check below proves that a null format still writes an empty string.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(wsprintf(buffer, nullptr), 0);
    EXPECT_STREQ(buffer, "");
}

} // namespace

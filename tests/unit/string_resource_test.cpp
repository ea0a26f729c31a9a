// LoadString: the program's string table, cutting to the buffer, and the
// conversion of UTF-16 text to the ANSI character set.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "resource_fixture.h"

using namespace resource_test;

namespace {

// Loads strings by id and checks three things: the returned length, the terminated text and the
// bytes around it. The first tests read the program's own table, whose expected texts are paired
// here with the buffer sizes they must fit. Later ones build a string block with ResBuilder, or by
// hand, and install it with useImage before loading from it. Buffers are mostly filled with a
// marker first, so that a missing terminator or a write too far shows up.
struct StringCase {
    UINT id;
    const char *text;
    int capacity; // the buffer the program loads it into
};

// A text has to be shorter than its capacity, because the terminating zero needs a place too:
// "control.ini" takes 11 characters and a zero out of 13. A longer text needs a larger capacity
// here, or the whole-text test fails.
const StringCase kStrings[] = {
    {1000, "PWProtected", 22},
    {1001, "control.ini", 13},
    {1002, "ScreenSaver", 22},
    {1003, "Password", 16},
    {1004, "The values for New Password and Retype New Password do not match.\n\nTry again.", 255},
    {1005, "Change Password", 30},
    {1006, "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then try again.",
     255},
    {1007, "ScreenSaver.Glimmets", 40},
    {1008,
     "Not enough memory to start Help.\n\nQuit one or more applications to increase available memory, and then "
     "try again.",
     255},
    {1009, "control.hlp", 13},
    {1010,
     "The settings could not be saved, because the file control.ini could not be written.\n\nNothing has been "
     "changed. Make sure the file and its folder can be written, and then try again.",
     255},
    {1011,
     "The new password could not be saved, because the file control.ini could not be written.\n\nThe password "
     "has not been changed. Make sure the file and its folder can be written, and then try again.",
     255},
};

class StringTable : public ModuleTest {};

TEST_F(StringTable, EveryTextLoadsWholeIntoItsBuffer)
{
    for (const StringCase &c : kStrings) {
        // The filler occurs in none of the texts, so a missing terminator brings it into the
        // comparison. The string's own final zero still ends the read.
        std::string buffer(std::size_t(c.capacity), '\x7F');
        const int n = LoadString(kInstance, c.id, buffer.data(), c.capacity);
        EXPECT_EQ(n, int(std::strlen(c.text))) << c.id;
        EXPECT_STREQ(buffer.c_str(), c.text) << c.id;
    }
}

TEST_F(StringTable, MessagesKeepAnEmptyLineAfterTheirFirstSentence)
{
    for (UINT id : {1004u, 1006u, 1008u, 1010u, 1011u}) {
        char buffer[255];
        LoadString(kInstance, id, buffer, sizeof buffer);
        const std::string text = buffer;
        const auto gap = text.find("\n\n");
        // This has to stop the test, since the next check indexes the character before the gap.
        ASSERT_NE(gap, std::string::npos) << id;
        EXPECT_EQ(text[gap - 1], '.') << id;
        // Exactly two line feeds means that the one gap is the only break; the texts carry no
        // carriage returns.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << id;
        EXPECT_EQ(text.find('\r'), std::string::npos) << id;
    }
}

TEST_F(StringTable, TextIsCutToTheBufferLessOne)
{
    struct Case {
        int size;
        const char *expected;
    };
    // One place goes to the terminator: size 5 leaves "PWPr", size 11 loses only the final "d",
    // and size 12 is the smallest that holds all 11 characters.
    const Case cases[] = {{1, ""}, {2, "P"}, {5, "PWPr"}, {11, "PWProtecte"}, {12, "PWProtected"}, {13, "PWProtected"}};
    for (const Case &c : cases) {
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        const int n = LoadString(kInstance, 1000, buffer, c.size);
        EXPECT_EQ(n, int(std::strlen(c.expected))) << c.size;
        EXPECT_STREQ(buffer, c.expected) << c.size;
        // The largest size tried is 13 and the buffer has 16 bytes, so there is a marker byte just
        // past the stated end in each case.
        EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer of " << c.size;
    }
}

TEST_F(StringTable, MissingStringGivesAnEmptyBuffer)
{
    // 999 and 1012 are in blocks that exist; 5000's block does not.
    for (UINT id : {999u, 1012u, 1015u, 5000u, 0u}) {
        char buffer[8] = "xxxxxxx";
        // A block holds 16 ids. Those from 992 to 1007 and from 1008 to 1023 share blocks with the
        // program's texts, so 999, 1012 and 1015 are empty entries in them.
        EXPECT_EQ(LoadString(kInstance, id, buffer, sizeof buffer), 0) << id;
        EXPECT_STREQ(buffer, "") << id;
    }
    // The system module has no string table.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(LoadString(0, 1000, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(StringTable, NoBufferMeansNothingWritten)
{
    // Without room for even the terminator the buffer must stay as it was, unlike size 1, which
    // gives an empty string.
    for (int size : {0, -1, -100}) {
        char buffer[4] = "xyz";
        EXPECT_EQ(LoadString(kInstance, 1000, buffer, size), 0) << size;
        EXPECT_STREQ(buffer, "xyz") << size;
    }
    EXPECT_EQ(LoadString(kInstance, 1000, nullptr, 10), 0);
}

TEST_F(StringTable, NoProgramModuleLoadsNothing)
{
    // With the module gone the lookup fails, yet the buffer must still be emptied.
    ctx.module.reset();
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(LoadString(kInstance, 1000, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(StringTable, TextIsConvertedToTheAnsiSet)
{
    struct Case {
        std::u16string text;
        const char *ansi;
    };
    const Case cases[] = {
        {u"caf\u00E9 \u00FF", "caf\xE9 \xFF"},      // Latin-1 letters keep their values
        {u"\u20AC\u2026\u0160\u0178", "\x80\x85\x8A\x9F"}, // the code page's own 0x80..0x9F
        {u"\u03A9x\u4E2D", "?x?"},                     // not in the code page
        {u"a\U0001F600b", "a?b"},                      // one character beyond 16 bits: one '?'
        {u"\u0081\u008D", "\x81\x8D"},                 // unused bytes pass through
        {u"\u0080", "?"},                              // a control character the code page replaced
    };
    std::vector<std::u16string> texts;
    for (const Case &c : cases) texts.push_back(c.text);
    ResBuilder res;
    // Block 1 covers ids 0 to 15, so a case's index in the array is also its string id. More than
    // 16 cases would not fit in the block.
    res.strings(1, texts);
    useImage(res.bytes());
    for (UINT id = 0; id < std::size(cases); ++id) {
        char buffer[32];
        EXPECT_EQ(LoadString(kInstance, id, buffer, sizeof buffer), int(std::strlen(cases[id].ansi))) << id;
        EXPECT_STREQ(buffer, cases[id].ansi) << id;
    }
}

TEST_F(StringTable, CutBlocksLoadNothingPastTheirEnd)
{
    ResBuilder full;
    full.strings(1, {u"zero", u"one", u"two"});
    const std::vector<uint8_t> whole = full.bytes();
    // Cut the block's data short, keeping the header's data size: the entry no
    // longer fits and the module stops before it.
    for (std::size_t keep = 32; keep < whole.size(); ++keep) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(keep));
        useImage(cut);
        char buffer[8] = "xxxxxxx";
        EXPECT_EQ(LoadString(kInstance, 2, buffer, sizeof buffer), 0);
    }
    // A block whose lengths run past its data.
    ResBuilder lying;
    // Entries follow one another, each with its length in front, so one is found by walking over
    // those before it. Id 0 reads its 3 characters; id 1 claims 200 that are not there; id 2 lies
    // beyond that false length, so both give nothing.
    std::vector<uint8_t> data;
    put16(data, 3);
    put16(data, 'a');
    put16(data, 'b');
    put16(data, 'c');
    put16(data, 200); // id 1: 200 characters claimed, none there
    lying.add(6, 1, data);
    useImage(lying.bytes());
    char buffer[8];
    EXPECT_EQ(LoadString(kInstance, 0, buffer, sizeof buffer), 3);
    EXPECT_EQ(LoadString(kInstance, 1, buffer, sizeof buffer), 0);
    EXPECT_EQ(LoadString(kInstance, 2, buffer, sizeof buffer), 0);
}

} // namespace

// The pure profile text (IniText): parsing, look-ups and edits that keep
// every byte they have no business with.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/ini_text.h"

using platform::ini::IniText;

namespace {

TEST(IniTextTest, ParseIntTable)
{
    using platform::ini::parseInt;
    EXPECT_EQ(parseInt("7"), 7);
    EXPECT_EQ(parseInt("-1"), 65535);
    EXPECT_EQ(parseInt("65535"), 65535);
    EXPECT_EQ(parseInt("70000"), 4464);
    EXPECT_EQ(parseInt("abc"), 0);
    EXPECT_EQ(parseInt("3x"), 3);
    EXPECT_EQ(parseInt("0x10"), 16);
    EXPECT_EQ(parseInt("0XfF"), 255);
    EXPECT_EQ(parseInt("+5"), 5);
    EXPECT_EQ(parseInt("-"), 0);
    EXPECT_EQ(parseInt("0x"), 0);
    EXPECT_EQ(parseInt("010"), 10);
    EXPECT_EQ(parseInt("4294967297"), 1); // wraps on 32 bits, then low 16
}

TEST(IniTextTest, LineEndDetection)
{
    EXPECT_EQ(IniText("").lineEnd(), "\r\n");
    EXPECT_EQ(IniText("[a]").lineEnd(), "\r\n");
    EXPECT_EQ(IniText("[a]\nx=1\r\n").lineEnd(), "\n");
    EXPECT_EQ(IniText("[a]\r\nx=1\n").lineEnd(), "\r\n");
    EXPECT_EQ(IniText("\n").lineEnd(), "\n");
    EXPECT_EQ(IniText("[a]\rx=1\r\n").lineEnd(), "\r");
    EXPECT_EQ(IniText("\xEF\xBB\xBF[a]\nx=1").lineEnd(), "\n");
}

// Files written by other editors: a UTF-8 byte order mark before the first
// section, line ends of a lone CR.  Both are read as such and kept on rewrite,
// and a key is set in the section that is there, never in a second one.
TEST(IniTextTest, ByteOrderMarkAndLoneCarriageReturns)
{
    struct Case {
        const char *name;
        std::string before;
        std::string afterSets; // k=2 in S, then n=3 in S, then x=1 in T
    };
    const Case cases[] = {
        {"byte order mark", "\xEF\xBB\xBF[S]\r\nk=1\r\n", "\xEF\xBB\xBF[S]\r\nk=2\r\nn=3\r\n\r\n[T]\r\nx=1\r\n"},
        {"lone CR", "[S]\rk=1\r", "[S]\rk=2\rn=3\r\r[T]\rx=1\r"},
        {"lone CR without a final one", "[S]\rk=1", "[S]\rk=2\rn=3\r\r[T]\rx=1\r"},
        {"both", "\xEF\xBB\xBF[S]\rk=1\r", "\xEF\xBB\xBF[S]\rk=2\rn=3\r\r[T]\rx=1\r"},
        {"mixed line ends, each kept", "[S]\rk=1\r\nm=5\n", "[S]\rk=2\r\nm=5\nn=3\r\r[T]\rx=1\r"},
        {"a mark alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF[S]\r\nk=2\r\nn=3\r\n\r\n[T]\r\nx=1\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IniText t(c.before);
        if (c.before.size() > 3) {
            EXPECT_EQ(t.value("S", "k"), "1");
            EXPECT_EQ(t.sectionNames(), std::vector<std::string>{"S"});
        }
        ASSERT_TRUE(t.set("S", "k", "2"));
        ASSERT_TRUE(t.set("S", "n", "3"));
        ASSERT_TRUE(t.set("T", "x", "1"));
        EXPECT_EQ(t.bytes(), c.afterSets);
        EXPECT_EQ(t.value("S", "n"), "3");
        EXPECT_EQ(t.value("T", "x"), "1");
    }
}

// In a file of mixed line ends a lone CR may come to stand right before an
// LF, which would read as one CRLF and join two lines: edits keep them apart.
TEST(IniTextTest, EditsNeverJoinALoneCarriageReturnToALineFeed)
{
    struct Case {
        const char *name;
        std::string before;
        std::function<bool(IniText &)> edit;
        std::string after;
    };
    const Case cases[] = {
        {"new section after a lone CR, the file's line end LF", "a=1\nk=2\r",
         [](IniText &t) { return t.set("T", "x", "1"); }, "a=1\nk=2\r\r\n[T]\nx=1\n"},
        {"new key ending in a lone CR before a blank LF line", "[S]\rk=1\r\n\n[T]\r",
         [](IniText &t) { return t.set("S", "n", "3"); }, "[S]\rk=1\r\nn=3\r\n\n[T]\r"},
        {"key removed between a lone CR and a blank LF line", "[S]\rk=1\r\n\n[T]\r",
         [](IniText &t) { return t.removeKey("S", "k"); }, "[S]\r\r\n\n[T]\r"},
        {"section removed after a lone CR: a header follows, nothing to keep apart", "a=1\r[S]\r\nk=1\r\n[T]\n",
         [](IniText &t) { return t.removeSection("S"); }, "a=1\r[T]\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IniText t(c.before);
        ASSERT_TRUE(c.edit(t));
        EXPECT_EQ(t.bytes(), c.after);
    }
}

TEST(IniTextTest, LinesAreClassified)
{
    const IniText t(" [ Sec ] trailing\r\n; comment\r\n\r\n  Key  = v \r\nnoequals\r\n=x\r\nlast=1");
    const auto ls = t.lines();
    using K = platform::ini::Line::Kind;
    ASSERT_EQ(ls.size(), 7u);
    EXPECT_EQ(ls[0].kind, K::Section);
    EXPECT_EQ(ls[0].name, "Sec");
    EXPECT_EQ(ls[1].kind, K::Comment);
    EXPECT_EQ(ls[2].kind, K::Blank);
    EXPECT_EQ(ls[3].kind, K::Key);
    EXPECT_EQ(ls[3].name, "Key");
    EXPECT_EQ(ls[3].value, " v ");
    EXPECT_EQ(ls[4].kind, K::Other);
    EXPECT_EQ(ls[5].kind, K::Other);
    EXPECT_EQ(ls[6].kind, K::Key);
    EXPECT_EQ(ls[6].end, ls[6].contentEnd);
    EXPECT_EQ(ls[6].end, t.bytes().size());
}

TEST(IniTextTest, ValueLookup)
{
    const IniText t("top=0\r\n[A]\r\nk=first\r\nK=second\r\n[b]\r\nx=1\r\n[a]\r\nk=hidden\r\nonly=hidden\r\n");
    EXPECT_EQ(t.value("A", "k"), "first");
    EXPECT_EQ(t.value("a", " K "), "first");
    EXPECT_EQ(t.value(" B ", "X"), "1");
    EXPECT_EQ(t.value("a", "only"), std::nullopt); // the second [a] does not count
    EXPECT_EQ(t.value("A", "top"), std::nullopt);  // lines before the first section belong to none
    EXPECT_EQ(t.value("C", "k"), std::nullopt);
    EXPECT_EQ(t.sectionNames(), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(t.keyNames("a"), (std::vector<std::string>{"k"}));
}

TEST(IniTextTest, InvalidNamesAndValuesAreRefused)
{
    IniText t("[s]\r\nk=v\r\n");
    EXPECT_FALSE(t.set("s", "k", "a\r\n[evil]"));
    EXPECT_FALSE(t.set("s", "k", "a\nb"));
    EXPECT_FALSE(t.set("s", "a=b", "v"));
    EXPECT_FALSE(t.set("s", "  ", "v"));
    EXPECT_FALSE(t.set("s", ";k", "v"));
    EXPECT_FALSE(t.set("s", "[k", "v"));
    EXPECT_FALSE(t.set("s]", "k", "v"));
    EXPECT_FALSE(t.set("s\n", "k", "v"));
    EXPECT_EQ(t.bytes(), "[s]\r\nk=v\r\n");
}

TEST(IniTextTest, SetReplacesInPlaceKeepingSpelling)
{
    IniText t("[S]\r\n  MyKey   =  old ; not a comment\r\nnext=1\r\n");
    ASSERT_TRUE(t.set("s", "mykey", "  new value  "));
    EXPECT_EQ(t.bytes(), "[S]\r\nMyKey=new value\r\nnext=1\r\n");
}

TEST(IniTextTest, SetAfterLastKeyWithoutFinalLineEnd)
{
    IniText t("[S]\nk=1");
    ASSERT_TRUE(t.set("S", "j", "2"));
    EXPECT_EQ(t.bytes(), "[S]\nk=1\nj=2\n");
}

TEST(IniTextTest, NewSectionAfterExistingBlankLineAddsNoSecond)
{
    IniText t("[A]\r\na=1\r\n\r\n");
    ASSERT_TRUE(t.set("B", "b", "2"));
    EXPECT_EQ(t.bytes(), "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n");
}

} // namespace

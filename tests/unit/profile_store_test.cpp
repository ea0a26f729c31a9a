// The profile store on disk (ProfileStore): reads that fail closed, writes
// that replace the file atomically and keep its owner, mode and links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kernel/profile_store.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using platform::ProfileStore;

namespace {

using support::TempDir;

// Reads in binary so that CR and LF arrive as stored. A missing or unreadable file gives an empty
// string, so a match with "" does not by itself show that the file exists.
std::string readBytes(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the contents in place, through a link if there is one. Binary mode keeps the line ends
// exactly as the test spells them.
void writeBytes(const fs::path &p, const std::string &bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Hidden files are listed as well, so a temporary or lock file left in the folder makes a
// comparison fail. The names are sorted because directory order is unspecified.
std::vector<std::string> entries(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat, so for a symbolic link it gives the mode of the link and not of the file it names.
// If the path cannot be examined the result is ~0u, which no real mode equals.
unsigned modeOf(const fs::path &p)
{
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) return ~0u;
    return st.st_mode & 07777;
}

class ProfileStoreTest : public ::testing::Test {
protected:
    TempDir temp;
    // The path and the store are both built from members declared above them, so the order of
    // these four declarations matters.
    fs::path dir = temp.path();
    fs::path ini = dir / "control.ini";
    ProfileStore store{dir};

    // Reads one text and checks on each call that the returned count is the length of that text.
    // It therefore suits neither the lists with embedded nulls nor reads that are refused with -1;
    // those tests call the store directly.
    std::string get(const char *section, const char *key, const char *def = "<default>", int size = 256)
    {
        std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '#');
        const int n = store.getString(section, key, def, buffer.data(), size, "control.ini");
        std::string s(buffer.data());
        EXPECT_EQ(n, static_cast<int>(s.size()));
        return s;
    }
    unsigned getInt(const char *section, const char *key, int def = 30)
    {
        return store.getInt(section, key, def, "control.ini");
    }
    // A null text deletes the key, and a null key deletes the whole section.
    bool put(const char *section, const char *key, const char *text)
    {
        return store.writeString(section, key, text, "control.ini");
    }
};

// ---------------------------------------------------------------- the store

TEST_F(ProfileStoreTest, DefaultsForMissingFileSectionAndKey)
{
    // The default is tried at each level in turn: with no file, with a file lacking the section,
    // and with the section lacking the key.
    EXPECT_EQ(getInt("ScreenSaver.Glimmets", "Max_Snow"), 30u);
    EXPECT_EQ(get("ScreenSaver", "Password", ""), "");
    EXPECT_EQ(get("ScreenSaver", "Password"), "<default>");

    writeBytes(ini, "[Other]\r\nMax_Snow=5\r\n");
    EXPECT_EQ(getInt("ScreenSaver.Glimmets", "Max_Snow"), 30u);
    EXPECT_EQ(get("ScreenSaver.Glimmets", "Max_Snow"), "<default>");

    writeBytes(ini, "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\n");
    EXPECT_EQ(getInt("ScreenSaver.Glimmets", "Max_Snow"), 30u);
    EXPECT_EQ(get("ScreenSaver.Glimmets", "Max_Snow"), "<default>");
    EXPECT_EQ(getInt("ScreenSaver.Glimmets", "PWProtected", 0), 1u);

    // The default is cut to the buffer, a null default is empty, a negative
    // default comes back as its 16-bit value.
    EXPECT_EQ(get("x", "y", "defaulted", 4), "def");
    EXPECT_EQ(get("x", "y", nullptr), "");
    EXPECT_EQ(getInt("x", "y", -1), 65535u);
}

TEST_F(ProfileStoreTest, ReadsCreateNothing)
{
    // Neither folder exists, so anything the calls created on the way would show up as "a".
    ProfileStore nowhere(dir / "a" / "b");
    char buffer[8];
    EXPECT_EQ(nowhere.getInt("s", "k", 3, "control.ini"), 3u);
    EXPECT_EQ(nowhere.getString("s", "k", "d", buffer, 8, "control.ini"), 1);
    EXPECT_STREQ(buffer, "d");
    EXPECT_TRUE(nowhere.writeString("s", "k", nullptr, "control.ini")); // nothing to delete
    EXPECT_TRUE(nowhere.writeString("s", nullptr, nullptr, "control.ini"));
    EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST_F(ProfileStoreTest, NewFileLayoutAndDirectoryCreation)
{
    ProfileStore deep(dir / "a" / "b" / "frima");
    ASSERT_TRUE(deep.writeString("Section", "KeyOne", "Hello World", "control.ini"));
    // Blanks around the text are dropped when it is written, while the one inside "Hello World"
    // above stays.
    ASSERT_TRUE(deep.writeString("Section", "KeyTwo", " 42 ", "control.ini"));
    const fs::path file = dir / "a" / "b" / "frima" / "control.ini";
    EXPECT_EQ(readBytes(file), "[Section]\r\nKeyOne=Hello World\r\nKeyTwo=42\r\n");
    // The folder and the file the store makes are open to their owner alone.
    EXPECT_EQ(modeOf(dir / "a" / "b" / "frima"), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST_F(ProfileStoreTest, CaseInsensitiveFileSectionAndKeyNames)
{
    const fs::path upper = dir / "CONTROL.INI";
    // The folder has only the upper-case file name, and the section and key contain letters above
    // 0x7F, so that case matching is tried beyond ASCII.
    writeBytes(upper, "[ScreenSaver]\r\nPassword=ABC\r\n[\xC0rea]\r\nK\xC9y=8\r\n");
    EXPECT_EQ(get("screensaver", "PASSWORD"), "ABC");
    // The bytes 0xC0 and 0xE0, like 0xC9 and 0xE9, are the two cases of one letter in the Windows
    // Western character set and must match.
    EXPECT_EQ(store.getInt("\xE0REA", "k\xE9Y", 0, "Control.Ini"), 8u);
    // 0xD7 is a different character from 0xC0, so the section is not found.
    EXPECT_EQ(get("\xD7rea", "k\xE9y"), "<default>");

    // The write finds the existing file and line and changes only the value: the file, section and
    // key all keep their stored spelling, and no second file appears.
    ASSERT_TRUE(put("SCREENSAVER", "password", "XYZ"));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"CONTROL.INI"});
    EXPECT_EQ(readBytes(upper), "[ScreenSaver]\r\nPassword=XYZ\r\n[\xC0rea]\r\nK\xC9y=8\r\n");
}

TEST_F(ProfileStoreTest, ExactFileNamePreferredOverOtherCase)
{
    writeBytes(dir / "CONTROL.INI", "[s]\r\nk=upper\r\n");
    writeBytes(ini, "[s]\r\nk=exact\r\n");
    // Both names match when case is ignored, so the one spelled exactly as asked must win,
    // whatever order the folder lists them in.
    EXPECT_EQ(get("s", "k"), "exact");
}

TEST_F(ProfileStoreTest, FileNamesOutsideTheDirectoryAreRefused)
{
    fs::create_directory(dir / "sub");
    // Both files hold k=1, so a read that got through to one of them would give 1 and not the
    // default 9.
    writeBytes(dir / "sub" / "x.ini", "[s]\r\nk=1\r\n");
    writeBytes(dir / "y.ini", "[s]\r\nk=1\r\n");
    char buffer[16];
    // The backslash is an ordinary character in a POSIX file name, yet it is refused here like the
    // slash, as it separates folders in Windows paths.
    for (const char *name : {"sub/x.ini", "sub\\x.ini", "/etc/passwd", "../y.ini", "..", ".", "", "C:\\WINDOWS\\y.ini"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(store.getInt("s", "k", 9, name), 9u);
        EXPECT_EQ(store.getString("s", "k", "d", buffer, 16, name), 1);
        EXPECT_STREQ(buffer, "d");
        EXPECT_FALSE(store.writeString("s", "k", "2", name));
        // Deleting a key that is not there normally succeeds, so false here shows that the name
        // itself was refused.
        EXPECT_FALSE(store.writeString("s", "k", nullptr, name));
    }
    EXPECT_EQ(store.getInt("s", "k", 9, nullptr), 9u);
    EXPECT_FALSE(store.writeString("s", "k", "2", nullptr));
    EXPECT_EQ(readBytes(dir / "sub" / "x.ini"), "[s]\r\nk=1\r\n");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"sub", "y.ini"}));
}

TEST_F(ProfileStoreTest, CrlfKept)
{
    writeBytes(ini, "[A]\r\na=1\r\n");
    ASSERT_TRUE(put("A", "a", "2"));
    // A new key goes right below the last key of its section.
    ASSERT_TRUE(put("A", "b", "3"));
    // A new section is set off by a blank line, and all new lines take the line end the file
    // already uses.
    ASSERT_TRUE(put("B", "c", "4"));
    EXPECT_EQ(readBytes(ini), "[A]\r\na=2\r\nb=3\r\n\r\n[B]\r\nc=4\r\n");
}

TEST_F(ProfileStoreTest, LfKept)
{
    writeBytes(ini, "[A]\na=1\n");
    ASSERT_TRUE(put("A", "a", "2"));
    ASSERT_TRUE(put("A", "b", "3"));
    ASSERT_TRUE(put("B", "c", "4"));
    EXPECT_EQ(readBytes(ini), "[A]\na=2\nb=3\n\n[B]\nc=4\n");
}

TEST_F(ProfileStoreTest, UntouchedBytesKept)
{
    // A file with the oddities a write must carry over unchanged: comments, blank lines, uneven
    // spacing, quotes, a line without an equals sign, one LF among CRLFs and a last line with no
    // end.
    const std::string before = "; control.ini of a test machine\r\n"
                               "\r\n"
                               "[  Desktop ]   ; odd spacing\r\n"
                               "Pattern =  (None)  \r\n"
                               "\tWallpaper\t= \"leaves.bmp\"\r\n"
                               "\r\n"
                               "[ScreenSaver.Glimmets]\r\n"
                               "   Max_Snow = 12   \r\n"
                               "; a comment between keys\r\n"
                               "PWProtected=0\r\n"
                               "\r\n"
                               "\r\n"
                               "[mci extensions]\n" // a stray LF line end
                               "wav=waveaudio\r\n"
                               "noequals line\r\n"
                               "[ScreenSaver]\r\n"
                               "Password=SECRET"; // no final line end
    writeBytes(ini, before);

    // The line that is changed is written afresh as key=value. It keeps the key's stored spelling,
    // not the caller's, but loses the blanks around the key and value; its line end stays.
    ASSERT_TRUE(put("screensaver.glimmets", "max_snow", "7"));
    std::string expected = before;
    const std::string oldLine = "   Max_Snow = 12   ";
    expected.replace(expected.find(oldLine), oldLine.size(), "Max_Snow=7");
    EXPECT_EQ(readBytes(ini), expected);

    // The last line had no line end and must not gain one when its value is replaced.
    ASSERT_TRUE(put("ScreenSaver", "Password", "OTHER"));
    expected.replace(expected.find("Password=SECRET"), std::strlen("Password=SECRET"), "Password=OTHER");
    EXPECT_EQ(readBytes(ini), expected);

    // Writing the same value again changes nothing at all.
    ASSERT_TRUE(put("ScreenSaver", "Password", "OTHER"));
    EXPECT_EQ(readBytes(ini), expected);

    // The uneven spacing and the quotes are still in the file, and are taken off only for the
    // caller.
    EXPECT_EQ(get("Desktop", "Pattern"), "(None)");
    EXPECT_EQ(get("desktop", "WALLPAPER"), "leaves.bmp");
    EXPECT_EQ(getInt("ScreenSaver.Glimmets", "Max_Snow"), 7u);
}

TEST_F(ProfileStoreTest, GetPrivateProfileIntTable)
{
    // Values wrap to 16 bits: 70000 - 65536 is 4464, and -1 is 65535. Digits are read up to the
    // first other character, so 3x gives 3 and abc gives 0, and 0x starts a hexadecimal number. An
    // empty value, quoted or not, gives the default of 30.
    const std::vector<std::pair<std::string, unsigned>> table = {
        {"7", 7},       {" 12 ", 12}, {"-1", 65535}, {"65535", 65535}, {"70000", 4464}, {"abc", 0},
        {"3x", 3},      {"", 30},     {"0x10", 16},  {"+5", 5},        {"\"9\"", 9},     {"\"\"", 30},
        {"\t8\t", 8},
    };
    std::string file = "[T]\r\n";
    // Row i of the table becomes the key "k" followed by i, so the keys stay unique whatever the
    // values are.
    for (std::size_t i = 0; i < table.size(); ++i) file += "k" + std::to_string(i) + "=" + table[i].first + "\r\n";
    writeBytes(ini, file);
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE("value \"" + table[i].first + "\"");
        EXPECT_EQ(getInt("T", ("k" + std::to_string(i)).c_str()), table[i].second);
    }
    EXPECT_EQ(getInt("T", "missing"), 30u);
}

TEST_F(ProfileStoreTest, QuotesAndBlanksDroppedOnRead)
{
    writeBytes(ini, "[S]\r\n"
                    "quoted=\"quoted\"\r\n"
                    "spaced =   inner  spaces   \r\n"
                    "both =  \" keep inside \"  \r\n"
                    "one=\"half\r\n"
                    "empty=\r\n"
                    "lone=\"\r\n");
    // Outer blanks go first, then one matching pair of quotes. Blanks inside the quotes survive,
    // and a quote without a partner is kept as part of the text.
    EXPECT_EQ(get("S", "quoted"), "quoted");
    EXPECT_EQ(get("S", "spaced"), "inner  spaces");
    EXPECT_EQ(get("S", "both"), " keep inside ");
    EXPECT_EQ(get("S", "one"), "\"half");
    EXPECT_EQ(get("S", "empty"), ""); // a present empty value is not the default
    EXPECT_EQ(get("S", "lone"), "\"");
}

TEST_F(ProfileStoreTest, BufferTruncation)
{
    writeBytes(ini, "[S]\r\nk=Hello World\r\n");
    char buffer[8];
    // The fill makes it visible which bytes a call has touched.
    std::memset(buffer, '#', sizeof buffer);
    // Five characters and the terminator fill bytes 0 to 5, so byte 6 must still hold the fill.
    EXPECT_EQ(store.getString("S", "k", "", buffer, 6, "control.ini"), 5);
    EXPECT_STREQ(buffer, "Hello");
    EXPECT_EQ(buffer[6], '#');
    // A size of 1 has room for the terminator only.
    EXPECT_EQ(store.getString("S", "k", "", buffer, 1, "control.ini"), 0);
    EXPECT_STREQ(buffer, "");
    buffer[0] = '#';
    // A size of 0 leaves no room even for the terminator, so nothing may be written.
    EXPECT_EQ(store.getString("S", "k", "", buffer, 0, "control.ini"), 0);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(store.getString("S", "k", "", nullptr, 6, "control.ini"), 0);
    // A 21-character buffer holds a 20-character password.
    EXPECT_EQ(get("S", "k", "", 21), "Hello World");
}

TEST_F(ProfileStoreTest, NewKeyGoesAfterLastKeyOfItsSection)
{
    writeBytes(ini, "[A]\r\n"
                    "a1=1\r\n"
                    "; comment\r\n"
                    "a2=2\r\n"
                    "\r\n"
                    "; about B\r\n"
                    "[B]\r\n"
                    "b1=1\r\n");
    // The new key belongs after a2, not at the end of the section's lines, where it would land
    // below the comment that describes B.
    ASSERT_TRUE(put("a", "a3", "3"));
    EXPECT_EQ(readBytes(ini), "[A]\r\n"
                              "a1=1\r\n"
                              "; comment\r\n"
                              "a2=2\r\n"
                              "a3=3\r\n"
                              "\r\n"
                              "; about B\r\n"
                              "[B]\r\n"
                              "b1=1\r\n");

    writeBytes(ini, "[Empty]\r\n; nothing yet\r\n\r\n[B]\r\nb=1");
    // In a section without keys the new one goes directly under the header, above the comment.
    ASSERT_TRUE(put("Empty", "e", "1"));
    // The last line has no end, so one must be added before the new key, or the two would run
    // together as "b=1c=2".
    ASSERT_TRUE(put("B", "c", "2"));
    EXPECT_EQ(readBytes(ini), "[Empty]\r\ne=1\r\n; nothing yet\r\n\r\n[B]\r\nb=1\r\nc=2\r\n");
}

TEST_F(ProfileStoreTest, NewSectionGoesAtTheEnd)
{
    writeBytes(ini, "[A]\r\na=1"); // no final line end
    ASSERT_TRUE(put("B", "b", "2"));
    // The missing line end is supplied first, then the blank line, then the new section.
    EXPECT_EQ(readBytes(ini), "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n");

    writeBytes(ini, "");
    ASSERT_TRUE(put("C", "c", "3"));
    // An empty file gets no leading blank line, and with no line end to copy the store uses CRLF.
    EXPECT_EQ(readBytes(ini), "[C]\r\nc=3\r\n");

    writeBytes(ini, "; only a comment\n");
    ASSERT_TRUE(put("D", "d", "4"));
    // The only line end in the file is a bare LF, so the new lines follow it.
    EXPECT_EQ(readBytes(ini), "; only a comment\n\n[D]\nd=4\n");
}

TEST_F(ProfileStoreTest, DuplicatesFirstOneCounts)
{
    writeBytes(ini, "[S]\r\nk=1\r\nk=2\r\n[s]\r\nk=3\r\nj=4\r\n");
    EXPECT_EQ(getInt("S", "k"), 1u);
    // The second [s] is not merged into the first, so its j stays out of reach and the default
    // comes back.
    EXPECT_EQ(getInt("S", "j"), 30u);
    // A write changes the line a read would use, the first k of the first section, and leaves the
    // later duplicates alone.
    ASSERT_TRUE(put("S", "K", "5"));
    EXPECT_EQ(readBytes(ini), "[S]\r\nk=5\r\nk=2\r\n[s]\r\nk=3\r\nj=4\r\n");
    // As j does not exist in the first section, it is added there, even though the second one has
    // a j.
    ASSERT_TRUE(put("S", "j", "6"));
    EXPECT_EQ(readBytes(ini), "[S]\r\nk=5\r\nk=2\r\nj=6\r\n[s]\r\nk=3\r\nj=4\r\n");
}

TEST_F(ProfileStoreTest, DeleteKey)
{
    writeBytes(ini, "[A]\r\n a = 1 \r\nb=2\r\nA=dup\r\n[B]\r\na=keep\r\n");
    // Unlike a replacement, a deletion takes out every matching line of the section. Were "A=dup"
    // left behind, the next read would find it. The same key under [B] is not touched.
    ASSERT_TRUE(put("a", "A", nullptr));
    EXPECT_EQ(readBytes(ini), "[A]\r\nb=2\r\n[B]\r\na=keep\r\n");
    EXPECT_EQ(get("A", "a"), "<default>");
    // Deleting what is not there changes nothing.
    ASSERT_TRUE(put("A", "zz", nullptr));
    // A missing section counts as success too, and the section is not created.
    ASSERT_TRUE(put("Z", "zz", nullptr));
    EXPECT_EQ(readBytes(ini), "[A]\r\nb=2\r\n[B]\r\na=keep\r\n");
    // The last line, without a line end.
    writeBytes(ini, "[A]\r\nb=2\r\nc=3");
    ASSERT_TRUE(put("A", "c", nullptr));
    EXPECT_EQ(readBytes(ini), "[A]\r\nb=2\r\n");
}

TEST_F(ProfileStoreTest, DeleteSection)
{
    // B appears twice, once in lower case, and the first has a comment and a blank line after its
    // key.
    writeBytes(ini, "; head\r\n[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n; end of B\r\n\r\n[C]\r\nc=1\r\n[b]\r\nb=2\r\n");
    // Both sections go, each with all its lines up to the next header, so the comment and the
    // blank line leave with the first B.
    ASSERT_TRUE(put("B", nullptr, nullptr));
    EXPECT_EQ(readBytes(ini), "; head\r\n[A]\r\na=1\r\n\r\n[C]\r\nc=1\r\n");
    EXPECT_EQ(get("B", "b"), "<default>");
    // With a null key the text plays no part: the section is deleted whatever it says.
    ASSERT_TRUE(put("C", nullptr, "ignored"));
    EXPECT_EQ(readBytes(ini), "; head\r\n[A]\r\na=1\r\n\r\n");
    ASSERT_TRUE(put("Nope", nullptr, nullptr));
    EXPECT_EQ(readBytes(ini), "; head\r\n[A]\r\na=1\r\n\r\n");
    // A new section after the remaining blank line needs no second one.
    ASSERT_TRUE(put("D", "d", "1"));
    EXPECT_EQ(readBytes(ini), "; head\r\n[A]\r\na=1\r\n\r\n[D]\r\nd=1\r\n");
}

TEST_F(ProfileStoreTest, InvalidWritesFailAndChangeNothing)
{
    writeBytes(ini, "[S]\r\nk=1\r\n");
    EXPECT_FALSE(put(nullptr, "k", "2"));
    // Written as it stands, this text would end the line and start a section [T] of its own.
    EXPECT_FALSE(put("S", "k", "2\r\n[T]\r\nx=1"));
    // On reading, the key would end at the first equals sign, and the pair would come back as a
    // with the value "b=2".
    EXPECT_FALSE(put("S", "a=b", "2"));
    // A closing bracket inside the name would end the section header early.
    EXPECT_FALSE(put("S]", "k", "2"));
    EXPECT_EQ(readBytes(ini), "[S]\r\nk=1\r\n");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"control.ini"});
}

TEST_F(ProfileStoreTest, InterruptedWriteLeavesOldFile)
{
    const std::string before = "[S]\r\nk=1\r\n; keep me\r\n";
    writeBytes(ini, before);
    ::chmod(ini.c_str(), 0640);
    int asked = 0;
    // The last argument is a question the store asks before the rename: true makes the write fail
    // there. The comma operator counts the call first and then gives true as the answer.
    EXPECT_FALSE(store.writeString("S", "k", "2", "control.ini", [&] { return ++asked, true; }));
    EXPECT_EQ(asked, 1);
    // The failed write leaves the bytes and the mode as they were, and no temporary file.
    EXPECT_EQ(readBytes(ini), before);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"control.ini"});
    EXPECT_EQ(modeOf(ini), 0640u);

    // Likewise for a file that does not exist yet.
    EXPECT_FALSE(store.writeString("S", "k", "2", "new.ini", [] { return true; }));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"control.ini"});

    // Not asked when nothing is to be written.
    EXPECT_TRUE(store.writeString("S", "k", "1", "control.ini", [&] { return ++asked, true; }));
    EXPECT_EQ(asked, 1);

    // A write that goes through keeps the file's mode.
    EXPECT_TRUE(store.writeString("S", "k", "2", "control.ini", [] { return false; }));
    EXPECT_EQ(readBytes(ini), "[S]\r\nk=2\r\n; keep me\r\n");
    EXPECT_EQ(modeOf(ini), 0640u);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"control.ini"});
}

TEST_F(ProfileStoreTest, KeeperGetsEachFileBeforeItIsReplacedAndMayRefuseIt)
{
    std::vector<std::pair<std::string, std::string>> seen;
    bool keep = true;
    // The keeper is told the file's name and its new contents before they go on disk, and its
    // answer decides whether the write may go ahead.
    store.keepWrites([&](const std::string &entry, const std::string &bytes) {
        seen.emplace_back(entry, bytes);
        return keep;
    });
    writeBytes(dir / "Control.INI", "[S]\r\nk=1\r\n");

    EXPECT_TRUE(put("S", "k", "2"));
    // A write that changes nothing does not reach the keeper, so it leaves no entry in seen.
    EXPECT_TRUE(put("S", "k", "2"));                 // no change: nothing replaced
    // The list below has no entry for k=3, so the keeper is asked only after the fault question
    // has let the write pass.
    EXPECT_FALSE(store.writeString("S", "k", "3", "control.ini", [] { return true; })); // failed before the rename
    keep = false; // a copy kept elsewhere that is full
    // The refused contents do appear in seen, but the file keeps k=2.
    EXPECT_FALSE(put("S", "k", "4"));
    EXPECT_EQ(readBytes(dir / "Control.INI"), "[S]\r\nk=2\r\n");
    keep = true;
    // Deleting the only section leaves an empty file in place; the file itself is not removed.
    EXPECT_TRUE(store.writeString("S", nullptr, nullptr, "control.ini"));
    // The entry as the directory spells it, and the bytes that go on disk.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                        {"Control.INI", "[S]\r\nk=2\r\n"}, {"Control.INI", "[S]\r\nk=4\r\n"}, {"Control.INI", ""}}));
    EXPECT_EQ(readBytes(dir / "Control.INI"), "");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"Control.INI"});
}

TEST_F(ProfileStoreTest, UnwritableDirectoryFailsCleanly)
{
    // Permission bits do not stop root, so the write would succeed there.
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
    writeBytes(ini, "[S]\r\nk=1\r\n");
    ::chmod(dir.c_str(), 0500);
    // The file itself may still be written, but replacing it means making and renaming an entry in
    // the folder, which mode 0500 forbids.
    EXPECT_FALSE(put("S", "k", "2"));
    ::chmod(dir.c_str(), 0700);
    // The folder's mode has been put back by now, which also lets the fixture clean up.
    EXPECT_EQ(readBytes(ini), "[S]\r\nk=1\r\n");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"control.ini"});
}

// A file that is there but cannot be read is not a missing file: its reads
// fail closed (every integer 65535, every text refused with -1), it is not
// written, and one line on stderr says why, once.
TEST_F(ProfileStoreTest, UnreadableFileFailsClosed)
{
    struct Case {
        const char *name;
        // Sets up the obstacle. It is handed the store because one case breaks the store's memory
        // and not the file.
        std::function<void(ProfileStore &)> make;
        // A part of the message that must appear on stderr.
        std::string reason;
    };
    // The part before the filler is 11 bytes long, so adding the cap less 10 gives one byte more
    // than the cap.
    const std::string overTheCap = "[S]\r\nk=0\r\n;" + std::string(ProfileStore::maxFileBytes - 10, 'x');
    const Case cases[] = {
        {"a directory of the name", [&](ProfileStore &) { fs::create_directory(ini); }, "not a regular file"},
        {"no read permission",
         [&](ProfileStore &) {
             writeBytes(ini, "[S]\r\nk=0\r\n");
             ::chmod(ini.c_str(), 0);
         },
         "Permission denied"},
        {"a folder that cannot be searched",
         [&](ProfileStore &) {
             writeBytes(ini, "[S]\r\nk=0\r\n");
             ::chmod(dir.c_str(), 0);
         },
         "Permission denied"},
        {"one byte over 1 MiB", [&](ProfileStore &) { writeBytes(ini, overTheCap); }, "larger than 1 MiB"},
        {"no memory to read it into",
         [&](ProfileStore &store) {
             writeBytes(ini, "[S]\r\nk=0\r\n");
             // The store asks this before it allocates, and true makes the allocation fail.
             store.failAllocations([] { return true; });
         },
         "out of memory"},
    };
    ASSERT_EQ(overTheCap.size(), ProfileStore::maxFileBytes + 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reason == "Permission denied" && ::geteuid() == 0) continue; // root reads it anyway
        // Each case needs a new store: the message comes once per store, and a failing allocation
        // must not carry over into the next case.
        ProfileStore fresh{dir};
        c.make(fresh);
        testing::internal::CaptureStderr();
        // The files that can hold a value say k=0 and the default here is 0 as well, so 65535 can
        // come only from failing closed. The next call shows that another default makes no
        // difference.
        EXPECT_EQ(fresh.getInt("S", "k", 0, "control.ini"), 65535u);
        EXPECT_EQ(fresh.getInt("S", "k", 7, "control.ini"), 65535u);
        // Filled beforehand, so that an empty text afterwards shows that the refused read cleared
        // it.
        char buffer[21] = "untouched";
        EXPECT_EQ(fresh.getString("S", "k", "default", buffer, sizeof buffer, "control.ini"), -1);
        EXPECT_STREQ(buffer, "");
        // A write would have to build on contents that cannot be read, so it is refused; going
        // ahead could lose them.
        EXPECT_FALSE(fresh.writeString("S", "k", "2", "control.ini"));
        const std::string err = testing::internal::GetCapturedStderr();
        ::chmod(dir.c_str(), 0700);
        // Two integer reads, a text read and a write together produce a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find((dir / "control.ini").string()), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // The folder must be listable again before this, since one case took all its permissions
        // away.
        EXPECT_EQ(entries(dir), std::vector<std::string>{"control.ini"});
        ::chmod(ini.c_str(), 0700);
        // In one case control.ini is a directory, so the removal has to handle both kinds.
        fs::remove_all(ini);
    }
}

// Up to 1 MiB is read, whatever it holds.
TEST_F(ProfileStoreTest, FileOfOneMebibyteIsRead)
{
    const std::string head = "[S]\r\nk=7\r\n;";
    // The filler makes the file exactly as long as the cap, so this is the largest size accepted,
    // one byte below the refused one.
    writeBytes(ini, head + std::string(ProfileStore::maxFileBytes - head.size(), 'x'));
    EXPECT_EQ(getInt("S", "k"), 7u);
    // The new value is as long as the old one, so the file stays at the cap and can be read again.
    EXPECT_TRUE(put("S", "k", "8"));
    EXPECT_EQ(getInt("S", "k"), 8u);
}

// A symbolic link to a file that is not there is a name that is there and
// cannot be read: its reads fail closed, as for an unreadable file.  A write
// makes the file it names (see below).
TEST_F(ProfileStoreTest, LinkToNothingFailsClosed)
{
    // The link is relative and names a file that does not exist in the same folder.
    fs::create_symlink("nowhere.ini", ini);
    testing::internal::CaptureStderr();
    // The default is 0, so 65535 shows that the dangling link is not taken for a missing file.
    EXPECT_EQ(getInt("S", "k", 0), 65535u);
    char buffer[21] = "untouched";
    EXPECT_EQ(store.getString("S", "k", "default", buffer, sizeof buffer, "control.ini"), -1);
    EXPECT_STREQ(buffer, "");
    const std::string err = testing::internal::GetCapturedStderr();
    // The two reads share a single message.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("a symbolic link to a file that is not there"), std::string::npos) << err;
}

// A windows folder that may be searched but not listed (0100, or 0300 with
// writing) is read as the file allows; a write, which needs the folder's
// lock, is refused there and changes nothing.
TEST_F(ProfileStoreTest, FolderThatMayOnlyBeSearchedIsRead)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any folder (the end-to-end table runs this as another user)";
    writeBytes(ini, "[S]\r\nk=7\r\ntext=abc\r\n");
    // Without read permission the folder cannot be listed, so the file can be reached only by its
    // exact name. The trace prints these octal modes in decimal, as 64 and 192.
    for (const unsigned mode : {0100u, 0300u}) {
        SCOPED_TRACE(mode);
        ProfileStore fresh{dir};
        ::chmod(dir.c_str(), mode);
        testing::internal::CaptureStderr();
        EXPECT_EQ(fresh.getInt("S", "k", 0, "control.ini"), 7u);
        char buffer[21];
        EXPECT_EQ(fresh.getString("S", "text", "", buffer, sizeof buffer, "control.ini"), 3);
        EXPECT_STREQ(buffer, "abc");
        // Mode 0300 would allow files to be made in the folder, but the write is refused there as
        // well.
        EXPECT_FALSE(fresh.writeString("S", "k", "8", "control.ini"));
        // Neither the reads nor the refused write count as an unreadable file, so no message
        // appears.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ::chmod(dir.c_str(), 0700);
        EXPECT_EQ(readBytes(ini), "[S]\r\nk=7\r\ntext=abc\r\n");
    }
}

// A symbolic link stays and the file it names is rewritten, in its own
// directory, with its own mode; the temporary file lives there too.
TEST_F(ProfileStoreTest, SymlinkKeptAndItsTargetRewritten)
{
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    struct Case {
        const char *name;
        std::function<void()> link; // makes control.ini a link to shared/target.ini, directly or not
    };
    const Case cases[] = {
        {"absolute link", [&] { fs::create_symlink(shared / "target.ini", ini); }},
        {"relative link", [&] { fs::create_symlink("shared/target.ini", ini); }},
        {"chain of two links",
         [&] {
             // A relative link is resolved from the folder it lies in, so this one names
             // shared/target.ini, while the link in the windows folder has to spell out "shared/".
             fs::create_symlink("target.ini", shared / "middle.ini");
             fs::create_symlink("shared/middle.ini", ini);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(shared / "target.ini", "[S]\r\nk=1\r\n");
        ::chmod((shared / "target.ini").c_str(), 0644);
        c.link();
        EXPECT_EQ(getInt("S", "k"), 1u);
        ASSERT_TRUE(put("S", "k", "2"));
        // Renaming the new file over control.ini itself would have replaced the link with a plain
        // file and left the target at its old value.
        EXPECT_TRUE(fs::is_symlink(ini));
        EXPECT_EQ(readBytes(shared / "target.ini"), "[S]\r\nk=2\r\n");
        // The mode kept is that of the target, not one taken from the link.
        EXPECT_EQ(modeOf(shared / "target.ini"), 0644u);
        EXPECT_EQ(getInt("S", "k"), 2u);
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"control.ini", "shared"}));
        fs::remove(ini);
        // Only the last case makes middle.ini; for the others this removes nothing and raises no
        // error.
        fs::remove(shared / "middle.ini");
    }

    // A link to a file not there yet: the write makes the file the link names.
    fs::remove(shared / "target.ini");
    fs::create_symlink(shared / "target.ini", ini);
    // Reads of such a link fail closed, but a write goes through: it creates the target and leaves
    // the link as it is.
    ASSERT_TRUE(put("S", "k", "3"));
    EXPECT_TRUE(fs::is_symlink(ini));
    EXPECT_EQ(readBytes(shared / "target.ini"), "[S]\r\nk=3\r\n");
    fs::remove(ini);

    // A loop of links is not followed for ever, and nothing is written.
    fs::create_symlink("loop.ini", dir / "loop2.ini");
    fs::create_symlink("loop2.ini", dir / "loop.ini");
    // The two links name each other, so there is no final file to write, and the call must return
    // false and not hang.
    EXPECT_FALSE(store.writeString("S", "k", "1", "loop.ini"));
    EXPECT_TRUE(fs::is_symlink(dir / "loop.ini"));
}

// Root rewriting a user's file (as "sudo frima /c" does) keeps the user as its
// owner and its mode; a new file belongs to the directory's owner.  A writer
// that cannot keep the owner does not write.
TEST_F(ProfileStoreTest, RewriteKeepsOwnerAndMode)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    // Only the numeric ids matter to chown, setgid and setuid, so no account with these numbers
    // has to exist.
    const uid_t user = 65534;
    const gid_t group = 65534;
    writeBytes(ini, "[S]\r\nk=1\r\n");
    ASSERT_EQ(::chown(ini.c_str(), user, group), 0);
    ::chmod(ini.c_str(), 0640);
    ASSERT_TRUE(put("S", "k", "2"));
    struct stat st;
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    // A rewrite puts a new file in place of the old one, and a file made by root would belong to
    // root unless the owner were carried over.
    EXPECT_EQ(st.st_uid, user);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes(ini), "[S]\r\nk=2\r\n");

    const fs::path home = dir / "home";
    fs::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), user, group), 0);
    // Neither folder exists yet; only home does, and it belongs to the user.
    ProfileStore homeStore{home / ".config" / "frima"}; // folders made on the way are the user's too
    ASSERT_TRUE(homeStore.writeString("S", "k", "1", "control.ini"));
    for (const fs::path &made : {home / ".config", home / ".config" / "frima", home / ".config" / "frima" / "control.ini"}) {
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_uid, user) << made;
        // A file is expected to have 0600; a directory also needs the search bit, which makes
        // 0700.
        EXPECT_EQ(st.st_mode & 07777, 0600u | (S_ISDIR(st.st_mode) ? 0100u : 0u)) << made;
    }

    // A user who may replace root's file (the directory is open to all) but
    // cannot give the new file to root leaves it as it was.
    const fs::path open = dir / "open";
    // The folder is opened to all so that the user may replace entries in it, and the fixture's
    // own folder is made searchable so that the user can get there.
    fs::create_directory(open);
    ::chmod(open.c_str(), 0777);
    ::chmod(dir.c_str(), 0755);
    writeBytes(open / "control.ini", "[S]\r\nk=1\r\n");
    ::chmod((open / "control.ini").c_str(), 0666);
    // Giving up root cannot be undone, so it happens in a child process and the test itself stays
    // root.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group must change first: once the user id is no longer root's, setgid would not be
        // allowed. Status 3 tells a failed switch from a write that wrongly succeeded.
        if (::setgid(group) != 0 || ::setuid(user) != 0) ::_exit(3);
        // The child reports 0 when the write is refused and 1 when it goes through. It leaves with
        // _exit, so the fixture it inherited is not torn down and the parent's folder stays.
        ProfileStore theirs{open};
        ::_exit(theirs.writeString("S", "k", "2", "control.ini") ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(readBytes(open / "control.ini"), "[S]\r\nk=1\r\n");
    ASSERT_EQ(::stat((open / "control.ini").c_str(), &st), 0);
    // The file still belongs to root, so it was not replaced by one of the user's.
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(entries(open), std::vector<std::string>{"control.ini"});
}

TEST_F(ProfileStoreTest, EightBitValuesPassThrough)
{
    std::string value;
    // All 128 bytes from 0x80 to 0xFF, followed by two control characters, must come back
    // unchanged.
    for (int c = 0x80; c <= 0xFF; ++c) value += char(c);
    value += "\x01\x7f tail";
    ASSERT_TRUE(put("\xC5ngstr\xF6m", "K\xE9y", value.c_str()));
    EXPECT_EQ(readBytes(ini), "[\xC5ngstr\xF6m]\r\nK\xE9y=" + value + "\r\n");
    // The names are asked for in the other case, while the value keeps its exact bytes: only names
    // are folded.
    EXPECT_EQ(get("\xE5NGSTR\xD6M", "k\xC9Y", "", 512), value);
}

TEST_F(ProfileStoreTest, NullKeyListsKeysNullSectionListsSections)
{
    writeBytes(ini, "[A]\r\nx=1\r\nY=2\r\nx=3\r\n[B]\r\n[a]\r\nz=1\r\n");
    char buffer[32];
    // Each name ends with a null and the list with one more, which the count of 4 leaves out. The
    // repeated x is listed once, and z, in the second section of that name, not at all.
    EXPECT_EQ(store.getString("a", nullptr, "", buffer, 32, "control.ini"), 4);
    EXPECT_EQ(std::string(buffer, 5), std::string("x\0Y\0\0", 5));
    // Section names are listed in the same form, and the later [a] is dropped as a repeat of A.
    EXPECT_EQ(store.getString(nullptr, nullptr, "", buffer, 32, "control.ini"), 4);
    EXPECT_EQ(std::string(buffer, 5), std::string("A\0B\0\0", 5));
    // After "x" and its null, "Y" would need three more bytes with both nulls, and only two are
    // left. So Y is omitted, both bytes become null, and the count is 2.
    EXPECT_EQ(store.getString("A", nullptr, "", buffer, 4, "control.ini"), 2);
    EXPECT_EQ(std::string(buffer, 4), std::string("x\0\0\0", 4));
    // B has no keys, so the list is empty and two nulls are stored.
    EXPECT_EQ(store.getString("B", nullptr, "", buffer, 32, "control.ini"), 0);
    EXPECT_EQ(std::string(buffer, 2), std::string("\0\0", 2));
    // An integer read has no list form; a null key simply gives the default.
    EXPECT_EQ(store.getInt("A", nullptr, 5, "control.ini"), 5u);
}

TEST_F(ProfileStoreTest, TwoProcessesWritingConcurrentlyLoseNothing)
{
    constexpr int writes = 200;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each process opens its own store on the shared folder, so nothing but the file
            // system can keep the two apart.
            ProfileStore own(dir);
            int failures = 0;
            for (int i = 0; i < writes; ++i) {
                // One child uses a0, a1 and so on, the other b0, b1, so the two never write the
                // same key, and a missing key means that one process overwrote the other's change.
                const std::string key = std::string(1, char('a' + c)) + std::to_string(i);
                const std::string value = std::to_string(i * 7 + c);
                // Alternate sections so that both new-key and new-section paths race.
                const char *section = i % 2 ? "Shared" : (c ? "OnlyB" : "OnlyA");
                // Failures are counted and passed on as the exit status, because a failed check
                // inside the child would not be recorded by the parent's test.
                if (!own.writeString(section, key.c_str(), value.c_str(), "control.ini")) ++failures;
            }
            ::_exit(failures ? 1 : 0);
        }
        children[c] = pid;
    }
    for (pid_t pid : children) {
        int status = 0;
        // Both children must have ended before the file is checked.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < writes; ++i) {
            const std::string key = std::string(1, char('a' + c)) + std::to_string(i);
            const char *section = i % 2 ? "Shared" : (c ? "OnlyB" : "OnlyA");
            // The values go up to 199 * 7 + 1 = 1394, so a lost key, which reads as 65535 through
            // the default of -1, cannot be mistaken for a stored one.
            EXPECT_EQ(store.getInt(section, key.c_str(), -1, "control.ini"), unsigned(i * 7 + c)) << key;
        }
    }
    // After 400 writes, neither a temporary file nor a lock file may remain in the folder.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"control.ini"});
}

} // namespace

// Help: the help file reader, the layout of a topic, WinHelp and the help
// window on a headless platform, and the project's own control.hlp.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "user/help/help_file.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// A fresh directory per test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/frima-help-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

void writeBytes(const fs::path &p, const std::string &bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A file in a compact form: "#9000 Title" per topic, then one line per
// paragraph: its kind ("P", "-", or the number label), ": ", and the spans,
// bold as <b>..</b> and jumps as {text|n}.
std::string describe(const HelpFile &file)
{
    std::string out;
    if (!file.title().empty()) out += "title " + file.title() + "\n";
    for (const HelpTopic &t : file.topics()) {
        out += "#" + std::to_string(t.context) + " " + t.title + "\n";
        for (const HelpParagraph &p : t.paragraphs) {
            out += p.kind == HelpParagraph::Kind::Text ? "P" : p.kind == HelpParagraph::Kind::Bullet ? "-" : p.label;
            out += ": ";
            for (const HelpSpan &s : p.spans) {
                if (s.style == HelpSpan::Style::Bold)
                    out += "<b>" + s.text + "</b>";
                else if (s.style == HelpSpan::Style::Jump)
                    out += "{" + s.text + "|" + std::to_string(s.target) + "}";
                else
                    out += s.text;
            }
            out += "\n";
        }
    }
    return out;
}

struct GoodCase {
    const char *name;
    std::string text;
    std::string expected; // describe() of the result
};

const std::vector<GoodCase> goodCases = {
    {"one topic", "#frima-help 1\n#topic 9000 Screen Saver Password\nSome text.\n",
     "#9000 Screen Saver Password\nP: Some text.\n"},
    {"title and two topics", "#frima-help 1\n#title Control Panel Help\n#topic 1 Contents\nA.\n#topic 2 Two\nB.\n",
     "title Control Panel Help\n#1 Contents\nP: A.\n#2 Two\nP: B.\n"},
    {"CR LF line ends", "#frima-help 1\r\n#topic 5 Five\r\nfirst\r\nline\r\n\r\nsecond\r\n",
     "#5 Five\nP: first line\nP: second\n"},
    {"lone CR line ends", "#frima-help 1\r#topic 5 Five\rfirst\rline\r\rsecond\r", "#5 Five\nP: first line\nP: second\n"},
    {"mixed line ends, no final line end", "#frima-help 1\r\n#topic 5 Five\rfirst\nline\r\n\nsecond",
     "#5 Five\nP: first line\nP: second\n"},
    {"byte order mark and trailing blanks", "\xEF\xBB\xBF#frima-help 1  \n#topic 7   Seven  \n  text  \n",
     "#7 Seven\nP: text\n"},
    {"blank lines of blanks end paragraphs", "#frima-help 1\n#topic 1 T\na\n \t \nb\n\n\n\nc\n", "#1 T\nP: a\nP: b\nP: c\n"},
    {"comments anywhere", "#frima-help 1\n; before\n#topic 1 T\nab\n; inside\ncd\n;\n", "#1 T\nP: ab cd\n"},
    {"bold and literal asterisks", "#frima-help 1\n#topic 1 T\nChoose *OK* or ** here\n*all bold*\n",
     "#1 T\nP: Choose <b>OK</b> or * here <b>all bold</b>\n"},
    {"bold across lines", "#frima-help 1\n#topic 1 T\na *b\nc* d\n", "#1 T\nP: a <b>b c</b> d\n"},
    {"jumps and literal braces", "#frima-help 1\n#topic 1 T\nSee { Other |2}, {{x} and a|b.\n#topic 2 Other\n",
     "#1 T\nP: See {Other|2}, {x} and a|b.\n#2 Other\n"},
    {"jump to itself and to topic 0", "#frima-help 1\n#topic 0 Zero\n{here|0}\n", "#0 Zero\nP: {here|0}\n"},
    {"bullets and numbered items",
     "#frima-help 1\n#topic 1 T\nIntro\n- one\ncontinued\n- two\n1. first\n12. twelfth\n\nafter\n",
     "#1 T\nP: Intro\n-: one continued\n-: two\n1.: first\n12.: twelfth\nP: after\n"},
    {"what is not an item", "#frima-help 1\n#topic 1 T\nx\n-nospace\n2.5 million\n1.\n", "#1 T\nP: x -nospace 2.5 million 1.\n"},
    {"escaped line starts", "#frima-help 1\n#topic 1 T\n\\#1 choice\n\\; not a comment\n\\- not an item\n",
     "#1 T\nP: #1 choice ; not a comment - not an item\n"},
    {"topic without text", "#frima-help 1\n#topic 3 Empty\n#topic 4 Next\nx\n", "#3 Empty\n#4 Next\nP: x\n"},
    {"largest context number", "#frima-help 1\n#topic 4294967295 Last\n", "#4294967295 Last\n"},
    {"title of 127 characters", "#frima-help 1\n#topic 1 " + std::string(127, 'x') + "\n",
     "#1 " + std::string(127, 'x') + "\n"},
    {"Windows-1252 characters from UTF-8", "#frima-help 1\n#topic 1 Caf\xC3\xA9\n\xE2\x82\xAC 5 \xE2\x80\x93 na\xC3\xAFve\ttab\n",
     "#1 Caf\xE9\nP: \x80 5 \x96 na\xEFve tab\n"},
};

class HelpFileGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(HelpFileGood, Parses)
{
    std::string error;
    std::optional<HelpFile> file = HelpFile::parse(GetParam().text, &error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(describe(*file), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpFileGood, ::testing::ValuesIn(goodCases),
                         [](const auto &info) {
                             std::string n;
                             for (char c : std::string(info.param.name)) n += std::isalnum((unsigned char)c) ? c : '_';
                             return n;
                         });

struct BadCase {
    const char *name;
    std::string text;
    std::string errorStart; // how the reason begins
};

const std::vector<BadCase> badCases = {
    {"empty file", "", "not a help file"},
    {"no header", "#topic 1 T\nx\n", "not a help file"},
    {"header with a suffix", "#frima-helpx 1\n#topic 1 T\n", "not a help file"},
    {"other version", "#frima-help 2\n#topic 1 T\n", "unsupported help file version \"2\""},
    {"header without version", "#frima-help\n#topic 1 T\n", "unsupported"},
    {"no topics", "#frima-help 1\n#title Only a title\n; and a comment\n", "no topics"},
    {"text before the first topic", "#frima-help 1\nstray\n#topic 1 T\n", "line 2: text before the first topic"},
    {"unknown directive", "#frima-help 1\n#topic 1 T\nx\n#topics 2 U\n", "line 4: unknown directive \"#topics\""},
    {"directive in capitals", "#frima-help 1\n#TOPIC 1 T\n", "line 2: unknown directive"},
    {"topic without number", "#frima-help 1\n#topic Title\n", "line 2: #topic needs a context number"},
    {"negative number", "#frima-help 1\n#topic -1 T\n", "line 2: #topic needs a context number"},
    {"number too large", "#frima-help 1\n#topic 4294967296 T\n", "line 2: #topic needs a context number"},
    {"number with eleven digits", "#frima-help 1\n#topic 00000000001 T\n", "line 2: #topic needs"},
    {"topic without title", "#frima-help 1\n#topic 9000   \n", "line 2: topic 9000 has no title"},
    {"title too long", "#frima-help 1\n#topic 1 " + std::string(128, 'x') + "\n", "line 2: the title of topic 1"},
    {"duplicate topic", "#frima-help 1\n#topic 1 A\n#topic 2 B\n#topic 1 C\n", "line 4: a second topic 1"},
    {"file title after a topic", "#frima-help 1\n#topic 1 A\n#title Late\n", "line 3: #title after the first topic"},
    {"two file titles", "#frima-help 1\n#title A\n#title B\n#topic 1 T\n", "line 3: a second #title"},
    {"empty file title", "#frima-help 1\n#title\n#topic 1 T\n", "line 2: the file has no title"},
    {"bold not closed", "#frima-help 1\n#topic 1 T\nfine\n\nsome *bold\ntext\n\n", "line 5: bold text not closed"},
    {"bold not closed before an item", "#frima-help 1\n#topic 1 T\n*open\n- item\n", "line 3: bold text not closed"},
    {"jump to a missing topic", "#frima-help 1\n#topic 1 T\nx\ny {there|2}\n", "line 4: jump to the missing topic 2"},
    {"jump not closed", "#frima-help 1\n#topic 1 T\n{there|1\n", "line 3: jump not closed"},
    {"jump without number", "#frima-help 1\n#topic 1 T\n{there}\n", "line 3: a jump needs the form"},
    {"jump with empty text", "#frima-help 1\n#topic 1 T\n{ |1}\n", "line 3: a jump needs the form"},
    {"jump with bad number", "#frima-help 1\n#topic 1 T\n{x|1a}\n", "line 3: a jump needs the form"},
    {"bold inside a jump", "#frima-help 1\n#topic 1 T\n{*x*|1}\n", "line 3: a jump needs the form"},
    {"NUL byte", std::string("#frima-help 1\n#topic 1 T\na") + '\0' + "b\n", "line 3: control character"},
    {"escape character", "#frima-help 1\n#topic 1 T\n\x1B[1m\n", "line 3: control character"},
    {"C1 control as UTF-8", "#frima-help 1\n#topic 1 T\n\xC2\x85\n", "line 3: control character"},
    {"bare Windows-1252 byte", "#frima-help 1\n#topic 1 Caf\xE9\n", "line 2: malformed UTF-8"},
    {"stray continuation byte", "#frima-help 1\n#topic 1 T\n\x80\n", "line 3: malformed UTF-8"},
    {"overlong form", "#frima-help 1\n#topic 1 T\n\xC0\xAF\n", "line 3: malformed UTF-8"},
    {"surrogate", "#frima-help 1\n#topic 1 T\n\xED\xA0\x80\n", "line 3: malformed UTF-8"},
    {"truncated at the end", "#frima-help 1\n#topic 1 T\n\xE2\x82", "line 3: malformed UTF-8"},
    {"truncated before a line end", "#frima-help 1\r\n#topic 1 T\r\n\xE2\x82\r\n", "line 3: malformed UTF-8"},
    {"letter outside the ANSI set", "#frima-help 1\n#topic 1 T\n\xC4\x80\n", "line 3: character outside"},
    {"emoji", "#frima-help 1\n#topic 1 T\n\xF0\x9F\x98\x80\n", "line 3: character outside"},
    {"line numbers count CR LF once", "#frima-help 1\r\n\r\n#topic 1 T\r\n\r\n#bad\r\n", "line 5: unknown directive"},
    {"line numbers count lone CR", "#frima-help 1\r\r#topic 1 T\r\r#bad\r", "line 5: unknown directive"},
};

class HelpFileBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(HelpFileBad, Refused)
{
    std::string error;
    std::optional<HelpFile> file = HelpFile::parse(GetParam().text, &error);
    ASSERT_FALSE(file) << describe(*file);
    EXPECT_EQ(error.substr(0, GetParam().errorStart.size()), GetParam().errorStart) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpFileBad, ::testing::ValuesIn(badCases),
                         [](const auto &info) {
                             std::string n;
                             for (char c : std::string(info.param.name)) n += std::isalnum((unsigned char)c) ? c : '_';
                             return n;
                         });

std::string fileOfSize(std::size_t size)
{
    std::string text = "#frima-help 1\n#topic 1 T\n";
    text.append(size - text.size() - 1, 'x');
    text += "\n";
    return text;
}

TEST(HelpFile, SizeLimit)
{
    EXPECT_TRUE(HelpFile::parse(fileOfSize(HelpFile::maxFileSize)));
    std::string error;
    EXPECT_FALSE(HelpFile::parse(fileOfSize(HelpFile::maxFileSize + 1), &error));
    EXPECT_EQ(error, "larger than 1 MiB");
}

TEST(HelpFile, FindsTopicsByContextNumber)
{
    auto file = HelpFile::parse("#frima-help 1\n#topic 20 B\n#topic 10 A\n#topic 0 Z\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->contents().context, 20u); // the first topic, not the lowest number
    for (uint32_t context : {20u, 10u, 0u}) {
        ASSERT_NE(file->find(context), nullptr) << context;
        EXPECT_EQ(file->find(context)->context, context);
    }
    EXPECT_EQ(file->find(30), nullptr);
    EXPECT_EQ(file->find(9000), nullptr);
}

TEST(HelpFile, Load)
{
    TempDir dir;
    const std::string good = "#frima-help 1\n#topic 9000 P\ntext\n";
    writeBytes(dir.path() / "good.hlp", good);
    writeBytes(dir.path() / "bad.hlp", "#frima-help 1\n#topic x P\n");
    writeBytes(dir.path() / "limit.hlp", fileOfSize(HelpFile::maxFileSize));
    writeBytes(dir.path() / "large.hlp", fileOfSize(HelpFile::maxFileSize + 1));
    writeBytes(dir.path() / "empty.hlp", "");
    fs::create_directory(dir.path() / "folder.hlp");

    std::string error;
    auto file = HelpFile::load(dir.path() / "good.hlp", &error);
    ASSERT_TRUE(file) << error;
    EXPECT_NE(file->find(9000), nullptr);
    EXPECT_TRUE(HelpFile::load(dir.path() / "limit.hlp", &error)) << error;

    struct Refused {
        const char *file;
        const char *reason;
    };
    for (const Refused &r : {Refused{"bad.hlp", "line 2: #topic needs"}, Refused{"large.hlp", "larger than 1 MiB"},
                             Refused{"empty.hlp", "not a help file"}, Refused{"missing.hlp", "not a readable file"},
                             Refused{"folder.hlp", "not a readable file"}}) {
        error.clear();
        EXPECT_FALSE(HelpFile::load(dir.path() / r.file, &error)) << r.file;
        const std::string prefix = (dir.path() / r.file).string() + ": ";
        EXPECT_EQ(error.substr(0, prefix.size()), prefix) << error;
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    }
}

TEST(HelpFile, LoadOfUnreadableFile)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    writeBytes(dir.path() / "locked.hlp", "#frima-help 1\n#topic 1 T\n");
    fs::permissions(dir.path() / "locked.hlp", fs::perms::none);
    std::string error;
    EXPECT_FALSE(HelpFile::load(dir.path() / "locked.hlp", &error));
    EXPECT_NE(error.find("cannot be"), std::string::npos) << error;
}

// The project's own help file, as the program ships it.
fs::path projectHelpFile()
{
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "resources" / "help" / "control.hlp";
}

TEST(ControlHlp, ParsesAndHasThePasswordTopic)
{
    std::string error;
    auto file = HelpFile::load(projectHelpFile(), &error);
    ASSERT_TRUE(file) << error;
    EXPECT_FALSE(file->title().empty());
    const HelpTopic *topic = file->find(9000);
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(topic->title, "Screen Saver Password");
    // What the topic must tell the user, as words of its text.
    std::string text;
    for (const HelpParagraph &p : topic->paragraphs)
        for (const HelpSpan &s : p.spans) text += s.text + " ";
    for (const char *phrase : {"Old Password", "New Password", "Retype New Password", "not case-sensitive",
                               "shared by all screen savers", "CONTROL.INI", "[ScreenSaver]", "Password=",
                               "~/.config/frima", "FRIMA_WINDIR", "incorrect"})
        EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
}

} // namespace

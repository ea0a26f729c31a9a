// Help: the help file reader, the layout of a topic, WinHelp and the help
// window on a headless platform, and the project's own control.hlp.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "backend/headless/png_writer.h"
#include "core/context.h"
#include "gdi/bitmap.h"
#include "kernel/profile_store.h"
#include "startup/platform_builder.h"
#include "startup/runtime.h"
#include "temp_dir.h"
#include "user/dialog_manager.h"
#include "user/message_queue.h"
#include "user/window_manager.h"
#include "winhelp/help_file.h"
#include "winhelp/help_layout.h"
#include "winhelp/help_window.h"
#include "winhelp/win_help.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

using support::TempDir;

// Binary mode matters here, because the cases hold CR LF, NUL and other raw bytes that must reach
// the disk unchanged. The stream closes when the function returns, so the whole file is there
// before the next call reads it.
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
    // A file without #title gives no title line at all, so the expected text of such a case starts
    // directly with its first "#number title" line.
    if (!file.title().empty()) out += "title " + file.title() + "\n";
    for (const HelpTopic &t : file.topics()) {
        out += "#" + std::to_string(t.context) + " " + t.title + "\n";
        for (const HelpParagraph &p : t.paragraphs) {
            // A numbered item prints its label with the dot it had in the source, so "12. twelfth"
            // comes out as "12.: twelfth" and cannot be taken for a text paragraph, which starts
            // with "P".
            out += p.kind == HelpParagraph::Kind::Text ? "P" : p.kind == HelpParagraph::Kind::Bullet ? "-" : p.label;
            out += ": ";
            for (const HelpSpan &s : p.spans) {
                // Bold and jump are values of one style field, so a span is never both. That fits
                // the parser, which refuses asterisks inside a jump.
                if (s.style == HelpSpan::Style::Bold)
                    out += "<b>" + s.text + "</b>";
                else if (s.style == HelpSpan::Style::Jump)
                    out += "{" + s.text + "|" + std::to_string(s.target) + "}";
                else
                    out += s.text;
            }
            // Source lines that the parser joined into one paragraph stay on one output line, so a
            // wrong join or a missed paragraph break changes the number of lines in the result.
            out += "\n";
        }
    }
    return out;
}

fs::path projectHelpFile();

// One help source that must parse. The name also becomes part of the test's name, so two names
// must still differ after everything but letters and digits is replaced by an underscore.
struct GoodCase {
    const char *name;
    std::string text;
    std::string expected; // describe() of the result
};

// Input is UTF-8, while the expected text is Windows-1252: the two bytes C3 A9 become the one byte
// E9, and the three bytes E2 82 AC become 80. Line ends inside a paragraph turn into one blank. An
// item needs a blank and text after its mark, which is why "-nospace", "2.5 million" and a bare
// "1." stay in the running paragraph.
const std::vector<GoodCase> goodCases = {
    {"one topic", "#frima-help 1\n#topic 9000 Screen Saver Password\nSome text.\n",
     "#9000 Screen Saver Password\nP: Some text.\n"},
    {"title and two topics", "#frima-help 1\n#title Control Panel Help\n#topic 1 Contents\nA.\n#topic 2 Two\nB.\n",
     "title Control Panel Help\n#1 Contents\nP: A.\n#2 Two\nP: B.\n"},
    {"CR LF line ends", "#frima-help 1\r\n#topic 5 Five\r\nfirst\r\nline\r\n\r\nsecond\r\n",
     "#5 Five\nP: first line\nP: second\n"},
    {"lone CR line ends", "#frima-help 1\r#topic 5 Five\rfirst\rline\r\rsecond\r",
     "#5 Five\nP: first line\nP: second\n"},
    {"mixed line ends, no final line end", "#frima-help 1\r\n#topic 5 Five\rfirst\nline\r\n\nsecond",
     "#5 Five\nP: first line\nP: second\n"},
    {"byte order mark and trailing blanks", "\xEF\xBB\xBF#frima-help 1  \n#topic 7   Seven  \n  text  \n",
     "#7 Seven\nP: text\n"},
    {"blank lines of blanks end paragraphs", "#frima-help 1\n#topic 1 T\na\n \t \nb\n\n\n\nc\n",
     "#1 T\nP: a\nP: b\nP: c\n"},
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
    {"what is not an item", "#frima-help 1\n#topic 1 T\nx\n-nospace\n2.5 million\n1.\n",
     "#1 T\nP: x -nospace 2.5 million 1.\n"},
    {"escaped line starts", "#frima-help 1\n#topic 1 T\n\\#1 choice\n\\; not a comment\n\\- not an item\n",
     "#1 T\nP: #1 choice ; not a comment - not an item\n"},
    {"topic without text", "#frima-help 1\n#topic 3 Empty\n#topic 4 Next\nx\n", "#3 Empty\n#4 Next\nP: x\n"},
    {"largest context number", "#frima-help 1\n#topic 4294967295 Last\n", "#4294967295 Last\n"},
    {"title of 127 characters", "#frima-help 1\n#topic 1 " + std::string(127, 'x') + "\n",
     "#1 " + std::string(127, 'x') + "\n"},
    {"Windows-1252 characters from UTF-8",
     "#frima-help 1\n#topic 1 Caf\xC3\xA9\n\xE2\x82\xAC 5 \xE2\x80\x93 na\xC3\xAFve\ttab\n",
     "#1 Caf\xE9\nP: \x80 5 \x96 na\xEFve tab\n"},
};

// Holds no state of its own; it only carries the parameter, so the cases do not depend on each
// other or on their order.
class HelpFileGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(HelpFileGood, Parses)
{
    std::string error;
    // The reason for a refusal is handed to the assertion below, so a case that fails to parse
    // shows the parser's own message. That assertion must be fatal, since an empty optional may
    // not be dereferenced for describe().
    std::optional<HelpFile> file = HelpFile::parse(GetParam().text, &error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(describe(*file), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpFileGood, ::testing::ValuesIn(goodCases),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // suffixes and wants them unique within the suite. "CR LF line ends"
                             // becomes "CR_LF_line_ends".
                             std::string n;
                             // The cast keeps isalnum() defined: a plain char may be negative for
                             // bytes above 127, and such a value is outside the range the function
                             // accepts.
                             for (char c : std::string(info.param.name)) n += std::isalnum((unsigned char)c) ? c : '_';
                             return n;
                         });

// One help source that must be refused as a whole. Parsing has no partial result: a single bad
// line costs the caller every topic in the file.
struct BadCase {
    const char *name;
    std::string text;
    // Only a prefix is compared, so a case may stop early, as "unsupported" does, and later
    // wording can change without touching the table. The line number, where there is one, stands
    // inside the compared part.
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
    // The text after << is evaluated only when the assertion fails, which is exactly when the
    // optional holds a file, so dereferencing it there is valid. The message then shows what was
    // wrongly accepted.
    ASSERT_FALSE(file) << describe(*file);
    // If the reason is shorter than the expected start, substr() returns all of it and the
    // comparison simply fails. The complete reason is printed in either case.
    EXPECT_EQ(error.substr(0, GetParam().errorStart.size()), GetParam().errorStart) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpFileBad, ::testing::ValuesIn(badCases),
                         [](const auto &info) {
                             // The same conversion as for the good cases. Suffixes have to be
                             // unique only within their own suite, so a good and a bad case may
                             // share a name.
                             std::string n;
                             for (char c : std::string(info.param.name)) n += std::isalnum((unsigned char)c) ? c : '_';
                             return n;
                         });

// Builds a valid help file of exactly this many bytes. The two heading lines take 25 bytes and the
// final line end 1, so a size of 30 gives 25 + 4 + 1 with four letters of text. The size must be
// at least 26: the subtraction is unsigned and would wrap to a huge count below that.
std::string fileOfSize(std::size_t size)
{
    std::string text = "#frima-help 1\n#topic 1 T\n";
    text.append(size - text.size() - 1, 'x');
    text += "\n";
    return text;
}

TEST(HelpFile, SizeLimit)
{
    // The limit is inclusive: a file of exactly maxFileSize bytes parses, and one byte more is
    // refused. The content is valid in both calls, so size alone decides.
    EXPECT_TRUE(HelpFile::parse(fileOfSize(HelpFile::maxFileSize)));
    std::string error;
    EXPECT_FALSE(HelpFile::parse(fileOfSize(HelpFile::maxFileSize + 1), &error));
    // This reason is compared in full and has no line number, since it concerns the file as a
    // whole.
    EXPECT_EQ(error, "larger than 1 MiB");
}

TEST(HelpFile, FindsTopicsByContextNumber)
{
    // The numbers run downwards on purpose, so that a lookup relying on sorted topics, or a
    // contents topic chosen by lowest number, would fail here.
    auto file = HelpFile::parse("#frima-help 1\n#topic 20 B\n#topic 10 A\n#topic 0 Z\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->contents().context, 20u); // the first topic, not the lowest number
    // Zero is a context number like the others and must be found, not taken to mean "no topic".
    for (uint32_t context : {20u, 10u, 0u}) {
        ASSERT_NE(file->find(context), nullptr) << context;
        EXPECT_EQ(file->find(context)->context, context);
    }
    // Only an exact match counts. 30 is above every number in the file, and neither it nor 9000
    // may fall back to a neighbour or to the contents topic.
    EXPECT_EQ(file->find(30), nullptr);
    EXPECT_EQ(file->find(9000), nullptr);
}

TEST(HelpFile, Load)
{
    TempDir dir;
    const std::string good = "#frima-help 1\n#topic 9000 P\ntext\n";
    writeBytes(dir.path() / "good.hlp", good);
    writeBytes(dir.path() / "bad.hlp", "#frima-help 1\n#topic x P\n");
    // The size limit is checked through load() as well as parse(), because reading from disk is a
    // separate path that could cut or refuse a file of exactly the largest size.
    writeBytes(dir.path() / "limit.hlp", fileOfSize(HelpFile::maxFileSize));
    writeBytes(dir.path() / "large.hlp", fileOfSize(HelpFile::maxFileSize + 1));
    // An empty file can be read, so the parser has to refuse it with "not a help file". The
    // missing file and the folder below must fail earlier, with "not a readable file".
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
        // Clearing the reason first keeps a message from the previous round from satisfying the
        // checks of a load() that set none.
        error.clear();
        EXPECT_FALSE(HelpFile::load(dir.path() / r.file, &error)) << r.file;
        const std::string prefix = (dir.path() / r.file).string() + ": ";
        EXPECT_EQ(error.substr(0, prefix.size()), prefix) << error;
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    }
}

TEST(HelpFile, LoadOfUnreadableFile)
{
    // File permissions do not stop root from reading, so the load would succeed there and the test
    // would say nothing about the error path.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    writeBytes(dir.path() / "locked.hlp", "#frima-help 1\n#topic 1 T\n");
    // The file exists and is valid help, so the missing permission is the only thing that can make
    // the load fail.
    fs::permissions(dir.path() / "locked.hlp", fs::perms::none);
    std::string error;
    EXPECT_FALSE(HelpFile::load(dir.path() / "locked.hlp", &error));
    // The search is kept loose: a part of the wording is enough, wherever the path and the
    // system's own reason stand around it.
    EXPECT_NE(error.find("cannot be"), std::string::npos) << error;
}

// The project's own help file, as the program ships it.
fs::path projectHelpFile()
{
    // Three steps up from this source file: the first drops the file name, the second "unit", the
    // third "tests", which leaves the project folder. The path is the one given to the compiler,
    // so moving this file to another depth, or running the tests where the sources are absent,
    // breaks it.
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "resources" / "help" / "control.hlp";
}

TEST(ControlHlp, ParsesAndHasThePasswordTopic)
{
    std::string error;
    auto file = HelpFile::load(projectHelpFile(), &error);
    ASSERT_TRUE(file) << error;
    EXPECT_FALSE(file->title().empty());
    // 9000 is the number the WinHelp tests below ask for, also against this very file, so the
    // topic must keep it.
    const HelpTopic *topic = file->find(9000);
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(topic->title, "Screen Saver Password");
    // What the topic must tell the user, as words of its text.
    std::string text;
    for (const HelpParagraph &p : topic->paragraphs)
        for (const HelpSpan &s : p.spans) text += s.text + " ";
    // Spans are joined with an extra blank, so a phrase is found only if it lies within a single
    // span. Setting part of "Retype New Password" in bold in the help file would make this check
    // fail although the reader sees the same words.
    for (const char *phrase : {"Old Password", "New Password", "Retype New Password", "not case-sensitive",
                               "shared by all screen savers", "CONTROL.INI", "[ScreenSaver]", "Password=",
                               "~/.config/frima", "FRIMA_WINDIR", "incorrect"})
        EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
}


// ---- Layout ----

// The fake faces: text 1 pixel a character; bold as wide plus 1 for the
// whole run (as overstruck text is), so widths do not add up; titles 2.
int fakeMeasure(std::string_view text, HelpFace face)
{
    // The bold run "aa bb" is 5 + 1 = 6 wide as a whole, whereas "aa" and "bb" measured apart are
    // already 3 each before the blank between them is added. A layout that sums up single words
    // therefore gives different positions from one that measures the run.
    const int n = int(text.size());
    return face == HelpFace::Title ? 2 * n : face == HelpFace::Bold ? n + 1 : n;
}

// Each face is given as its height and its ascent, so all three have a descent of 2. Margin,
// indent and the two gaps are all different, so using one in place of another shifts the expected
// numbers.
HelpLayoutStyle fakeStyle()
{
    HelpLayoutStyle s;
    s.text = {10, 8};
    s.bold = {11, 9};
    s.title = {12, 10};
    s.margin = 2;
    s.indent = 4;
    s.paragraphGap = 3;
    s.titleGap = 5;
    return s;
}

// One line per layout line: its top, then each piece as x, a mark ('*' bold,
// '^' title, '#' and the index for a jump) and the text in quotes.
std::string describe(const HelpLayout &layout)
{
    std::string out;
    // Lines come in the layout's own order, and neither height nor the pieces' y is printed. Those
    // are checked separately in FacesShareTheBaseline.
    for (const HelpLayout::Line &line : layout.lines()) {
        out += std::to_string(line.top) + ":";
        for (const HelpLayout::Piece &p : line.pieces) {
            out += " " + std::to_string(p.x);
            if (p.face == HelpFace::Bold) out += "*";
            if (p.face == HelpFace::Title) out += "^";
            // A negative index means that the piece belongs to no jump. Both halves of a jump
            // broken over two lines carry the same index, so they print the same "#0".
            if (p.jump >= 0) out += "#" + std::to_string(p.jump);
            out += "'" + p.text + "'";
        }
        out += "\n";
    }
    return out;
}

// Parses a body as topic 1 and returns a copy of that topic, so the file it came from may go away.
HelpTopic topicOf(const std::string &body)
{
    std::string error;
    // Topic 5 is added only as a target: without it the parser would refuse each body with a jump
    // to 5. The line end before it closes the last line of the body, so bodies need none of their
    // own.
    auto file = HelpFile::parse("#frima-help 1\n#topic 1 T\n" + body + "\n#topic 5 Five\n", &error);
    // ASSERT macros cannot be used in a function that returns a value. GoogleTest reports the
    // exception as a failure of the running test, with the parser's reason as its text.
    if (!file) throw std::runtime_error(error);
    return file->topics().front();
}

// One topic body laid out at one page width, with the complete result in the form of describe().
struct LayoutCase {
    const char *name;
    std::string body;
    // The width includes a margin of 2 on both sides. At 15 there are 11 pixels for text, exactly
    // the length of "aaa bbb ccc"; at 14 there are 10, and "ccc" moves to the next line.
    int width;
    // Positions count from the page's edge. In "a jump over two lines" the room is 11 - 4 = 7:
    // "see one" fills it with "one" at 2 + 3 + 1 = 6, and "two end" fills the next line. Item text
    // hangs at margin plus indent, 2 + 4 = 6, on its later lines too.
    std::string expected;
    // The bottom of the last line plus the margin below it. One plain line gives 19 + 10 + 2 = 31
    // and one with bold 32. Two paragraphs start at 19 and at 19 + 10 + 3 = 32, which ends at 32 +
    // 10 + 2 = 44.
    int height;
};

// The title "T" takes the line at 2 (12 high); the first paragraph starts at
// 2 + 12 + 5 = 19, its lines are 10 high (11 with bold), paragraphs 3 apart.
const std::vector<LayoutCase> layoutCases = {
    {"wraps at blanks", "aaa bbb ccc", 11, "2: 2^'T'\n19: 2'aaa bbb'\n29: 2'ccc'\n", 41},
    {"fills the line exactly", "aaa bbb ccc", 15, "2: 2^'T'\n19: 2'aaa bbb ccc'\n", 31},
    {"one pixel short", "aaa bbb ccc", 14, "2: 2^'T'\n19: 2'aaa bbb'\n29: 2'ccc'\n", 41},
    {"runs of blanks count once", "a     b", 40, "2: 2^'T'\n19: 2'a b'\n", 31},
    {"a word wider than the line is broken", "abcdefghij", 8, "2: 2^'T'\n19: 2'abcd'\n29: 2'efgh'\n39: 2'ij'\n", 51},
    {"a word to break starts a line of its own", "x abcdefghij", 8,
     "2: 2^'T'\n19: 2'x'\n29: 2'abcd'\n39: 2'efgh'\n49: 2'ij'\n", 61},
    {"bold pieces with text blanks around them", "a *bb* c", 40, "2: 2^'T'\n19: 2'a' 4*'bb' 8'c'\n", 32},
    {"bold words measured as one run", "*aa bb* c", 40, "2: 2^'T'\n19: 2*'aa bb' 9'c'\n", 32},
    {"bold glued to text", "*Old*:", 40, "2: 2^'T'\n19: 2*'Old' 6':'\n", 32},
    {"paragraph gaps", "a\n\nb\nc", 40, "2: 2^'T'\n19: 2'a'\n32: 2'b c'\n", 44},
    {"a paragraph of nothing leaves no gap", "\\\n\nb", 40, "2: 2^'T'\n19: 2'b'\n", 31},
    {"bullets hang their lines", "- one two", 12, "2: 2^'T'\n19: 2'\x95' 6'one'\n29: 6'two'\n", 41},
    {"numbers wider than the indent push the text", "12. alpha beta", 13,
     "2: 2^'T'\n19: 2'12.' 6'alpha'\n29: 6'beta'\n", 41},
    {"a jump over two lines", "see {one two|5} end", 11, "2: 2^'T'\n19: 2'see' 6#0'one'\n29: 2#0'two' 6'end'\n", 41},
    {"a jump on one line is one piece", "{one two|5}", 40, "2: 2^'T'\n19: 2#0'one two'\n", 31},
};

class HelpLayoutCases : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(HelpLayoutCases, LinesAndPieces)
{
    HelpLayout layout(topicOf(GetParam().body), GetParam().width, fakeMeasure, fakeStyle());
    EXPECT_EQ(describe(layout), GetParam().expected);
    // The height is compared on its own, because describe() prints only where lines start: a wrong
    // last line height or a lost bottom margin would not show in the text.
    EXPECT_EQ(layout.height(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpLayoutCases, ::testing::ValuesIn(layoutCases),
                         [](const auto &info) {
                             std::string n;
                             for (char c : std::string(info.param.name)) n += std::isalnum((unsigned char)c) ? c : '_';
                             return n;
                         });

TEST(HelpLayout, LongTitleWraps)
{
    // The topic is built by hand and has no paragraphs, so the result holds nothing but the
    // title's lines.
    HelpTopic topic{1, "Screen Saver", {}};
    // 20 less two margins of 2 leaves 16 pixels at 2 a character. "Screen" takes 12 and the whole
    // title 24, so it breaks at the blank, and the second line starts at 2 + 12 = 14.
    HelpLayout layout(topic, 20, fakeMeasure, fakeStyle()); // room for 8 title characters
    EXPECT_EQ(describe(layout), "2: 2^'Screen'\n14: 2^'Saver'\n");
}

TEST(HelpLayout, FacesShareTheBaseline)
{
    HelpLayout layout(topicOf("a *b* c"), 40, fakeMeasure, fakeStyle());
    ASSERT_EQ(layout.lines().size(), 2u);
    const HelpLayout::Line &line = layout.lines()[1];
    EXPECT_EQ(line.height, 11); // bold ascent 9 + the larger descent 2
    // The tallest ascent in the line sets the baseline: 19 + 9 = 28. Every piece is then placed
    // its own ascent above that, so plain text starts at 20 and bold at 19, and the letters stand
    // on one line.
    EXPECT_EQ(line.baseline, 19 + 9);
    ASSERT_EQ(line.pieces.size(), 3u);
    EXPECT_EQ(line.pieces[0].y, 28 - 8);
    EXPECT_EQ(line.pieces[1].y, 28 - 9);
    EXPECT_EQ(line.pieces[2].y, 28 - 8);
    EXPECT_EQ(layout.lines()[0].baseline, 2 + 10);
    // A plain line keeps the plain height.
    HelpLayout plain(topicOf("a"), 40, fakeMeasure, fakeStyle());
    // Bold is larger only where it is used; a line must not reserve room for a face that it does
    // not contain.
    EXPECT_EQ(plain.lines()[1].height, 10);
}

TEST(HelpLayout, JumpAreasAndHitTesting)
{
    HelpLayout layout(topicOf("see {one two|5} end"), 11, fakeMeasure, fakeStyle());
    // A jump broken by the line end is still one jump with one target. It has one area for each
    // piece, so the gap between the pieces is not part of it.
    ASSERT_EQ(layout.jumps().size(), 1u);
    EXPECT_EQ(layout.jumps()[0].target, 5u);
    ASSERT_EQ(layout.jumps()[0].areas.size(), 2u);
    EXPECT_EQ(layout.jumps()[0].areas[0], Rect::ofSize(6, 19, 3, 10));
    EXPECT_EQ(layout.jumps()[0].areas[1], Rect::ofSize(2, 29, 3, 10));
    struct Probe {
        Point p;
        int jump;
    };
    // Right and bottom edges are outside. The first area covers x 6 to 8 and y 19 to 28, so (8,
    // 28) hits and (9, 19) misses; the second ends at y 38, so (2, 39) misses. A miss gives -1.
    for (const Probe &probe : {Probe{{6, 19}, 0}, Probe{{8, 28}, 0}, Probe{{9, 19}, -1}, Probe{{5, 20}, -1},
                               Probe{{2, 29}, 0}, Probe{{4, 38}, 0}, Probe{{6, 30}, -1}, Probe{{2, 39}, -1}})
        EXPECT_EQ(layout.jumpAt(probe.p), probe.jump) << probe.p.x << "," << probe.p.y;
}

TEST(HelpLayout, NarrowPagesStillEnd)
{
    // No room at all: one character per line, and the layout terminates.
    HelpLayout layout(topicOf("ab"), 0, fakeMeasure, fakeStyle());
    // A width of 0 is less than the two margins together, so the room for text is negative. Taking
    // at least one character a line is what makes each step get further.
    EXPECT_EQ(describe(layout), "2: 2^'T'\n19: 2'a'\n29: 2'b'\n");
}

// ---- WinHelp on a headless platform ----

const std::string testHelp = "#frima-help 1\n"
                             "#topic 1 Contents\n"
                             "See {the password topic|9000}.\n"
                             "#topic 9000 Screen Saver Password\n"
                             "A *password* keeps others out.\n"
                             "\n"
                             "- It is shared by all screen savers.\n";

// Puts a single key event into the input queue; nothing handles it until messages are pumped. A
// full key press takes two calls, down and then up. The event's character is not set here, so a
// key that is matched by its character has to be pushed by hand, as Alt+C is in
// JumpsContentsAndBack.
void key(int virtualKey, bool down)
{
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.virtualKey = virtualKey;
    queue().pushInput(e);
}

// Gives each test a fresh headless platform whose Windows directory is an empty temporary folder.
// Tests write their help files there, call WinHelp, pump the messages and then look at the windows
// and at the pixels of the screen bitmap.
class WinHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Options options;
        options.headless = true;
        // WinHelp searches the Windows directory, so pointing it at the temporary folder lets each
        // test decide which help files are found there.
        options.windowsDirectory = dir.path().string();
        std::string error;
        runtime = createRuntime(options, {}, error);
        // A fatal failure in SetUp() makes GoogleTest skip the test's body, so no test runs
        // without a platform.
        ASSERT_TRUE(runtime) << error;
    }

    void pump()
    {
        MSG m;
        // PeekMessage returns false on an empty queue, so this handles what is waiting and comes
        // back. GetMessage would block here, with nobody to send more.
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            // Needed before dispatching, since this step turns key messages into character and
            // menu character messages.
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }

    // A copy of the whole screen, row by row, so pixel (x, y) is at y * width + x. It is a
    // snapshot: drawing done later does not change it.
    std::vector<uint32_t> screenPixels() const
    {
        const Bitmap &s = *context().screen;
        std::vector<uint32_t> out;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) out.push_back(s.pixel(x, y));
        return out;
    }

    // How many pixels of r have this colour.
    int count(const RECT &r, uint32_t rgb) const
    {
        const Bitmap &s = *context().screen;
        int n = 0;
        // The rectangle is clipped to the screen, so a window reaching over the edge can be
        // counted without reading outside the bitmap. Right and bottom are exclusive, and an empty
        // rectangle counts 0.
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, s.height()); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, s.width()); ++x) n += s.pixel(x, y) == rgb;
        return n;
    }

    std::string title(HWND h) const
    {
        // Captions longer than 127 characters come back cut. The zeroed buffer gives an empty
        // string if the call writes nothing.
        char text[128] = {};
        GetWindowText(h, text, sizeof text);
        return text;
    }

    // In screen coordinates, also for child windows, so the result can be used directly with
    // count() and the screen bitmap.
    RECT rectOf(HWND h) const
    {
        RECT r;
        GetWindowRect(h, &r);
        return r;
    }

    // Declared before the runtime so that it is destroyed after it: the platform's Windows
    // directory exists for as long as the platform does.
    TempDir dir;
    std::unique_ptr<Runtime> runtime;
};

TEST_F(WinHelpTest, OpensTheTopicFromTheWindowsDirectory)
{
    // Stored in capitals but asked for in small letters. The caption checked below shows the
    // spelling found on disk, because this file has no #title.
    writeBytes(dir.path() / "CONTROL.HLP", testHelp);
    // Taken before Help opens, for the pixel by pixel comparison further down.
    const std::vector<uint32_t> before = screenPixels();
    ASSERT_TRUE(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000));
    pump();
    HWND h = helpWindow();
    ASSERT_NE(h, 0);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_TRUE(IsWindowEnabled(h));
    EXPECT_EQ(GetActiveWindow(), h);
    EXPECT_EQ(title(h), "Help - CONTROL.HLP");
    EXPECT_EQ(windows().traceName(h), "help");
    EXPECT_EQ(GetWindow(h, GW_OWNER), 0); // Help belongs to no window of the program
    Window *w = windows().get(h);
    // WS_CHILD and WS_POPUP are in the mask but not in the expected value, so the check also
    // demands that they are absent.
    EXPECT_EQ(w->style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CHILD | WS_POPUP),
              DWORD(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME));

    // On the right of the screen, about three fifths of its height.
    const RECT r = rectOf(h);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_GT(r.left, sw / 4);
    EXPECT_LE(r.right, sw);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, sh);
    // On a screen 480 high this means 288, give or take 24. The slack allows for rounding and
    // frame sizes.
    EXPECT_NEAR(r.bottom - r.top, sh * 3 / 5, sh / 20);

    // The window changed the screen, and only inside its rectangle.
    const std::vector<uint32_t> after = screenPixels();
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            const bool changed = before[std::size_t(y * sw + x)] != after[std::size_t(y * sw + x)];
            // The same half-open rule as for RECT: the pixels at r.right and r.bottom already
            // belong to the desktop.
            const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            (inside ? changedInside : changedOutside) += changed;
        }
    // More than half is enough, because a pixel of the window may happen to have the colour the
    // desktop had there. Outside the window there is no such slack: a single changed pixel is an
    // error.
    EXPECT_GT(changedInside, (r.right - r.left) * (r.bottom - r.top) / 2);
    EXPECT_EQ(changedOutside, 0);

    // The page: white, with black text in its top lines (the title and the text).
    HWND page = GetDlgItem(h, helpPage);
    ASSERT_NE(page, 0);
    const RECT p = rectOf(page);
    EXPECT_GT(count(p, 0xFFFFFF), (p.right - p.left) * (p.bottom - p.top) * 3 / 4);
    // The bands are fixed strips measured from the top of the page: the first 24 rows must contain
    // ink from the title, the next 56 from the text.
    const RECT titleBand{p.left, p.top, p.right, p.top + 24};
    const RECT textBand{p.left, p.top + 24, p.right, p.top + 80};
    const RECT lowerHalf{p.left, (p.top + p.bottom) / 2, p.right, p.bottom};
    EXPECT_GT(count(titleBand, 0x000000), 50);
    EXPECT_GT(count(textBand, 0x000000), 50);
    EXPECT_EQ(count(lowerHalf, 0x000000), 0); // a short topic
    // The page has the focus from the start, so scrolling keys and Tab work without a click first.
    EXPECT_EQ(GetFocus(), page);

    // The button row above the page.
    for (int id : {helpContentsButton, helpSearchButton, helpBackButton, helpHistoryButton}) {
        HWND b = GetDlgItem(h, id);
        ASSERT_TRUE(b) << id;
        EXPECT_LE(rectOf(b).bottom, p.top);
        // Back has nothing to return to while the first topic is showing, so only Contents is
        // enabled. Comparing with 0 turns the BOOL into a real truth value, as it may be any
        // nonzero number.
        EXPECT_EQ(IsWindowEnabled(b) != 0, id == helpContentsButton) << id;
    }
    char text[32] = {};
    GetWindowText(GetDlgItem(h, helpContentsButton), text, sizeof text);
    // GetWindowText returns the ampersand as it stands. It marks C as the access key, which the
    // Alt+C step in JumpsContentsAndBack relies on.
    EXPECT_STREQ(text, "&Contents");

    std::string error;
    // Leaves a picture of the screen in GoogleTest's temporary folder for a person to look at.
    // Only the writing itself is checked.
    ASSERT_TRUE(writePng((fs::path(::testing::TempDir()) / "frima-help.png").string(), *context().screen, error))
        << error;
}

TEST_F(WinHelpTest, ShowsTheProjectsOwnPasswordTopic)
{
    fs::copy_file(projectHelpFile(), dir.path() / "control.hlp");
    ASSERT_TRUE(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000));
    pump();
    // The caption comes from the #title line of the shipped file, so changing that line means
    // changing this text.
    EXPECT_EQ(title(helpWindow()), "Control Panel Help");
    // The topic is longer than the page.
    if (HWND bar = GetDlgItem(GetDlgItem(helpWindow(), helpPage), helpScrollBar)) {
        EXPECT_TRUE(IsWindowVisible(bar));
    }
}

TEST_F(WinHelpTest, TheFileTitleIsTheCaption)
{
    writeBytes(dir.path() / "titled.hlp", "#frima-help 1\n#title Control Panel Help\n#topic 9000 P\nx\n");
    ASSERT_TRUE(WinHelp(0, "TITLED.HLP", HELP_CONTEXT, 9000));
    // No pump() is needed: the caption is already set when WinHelp returns.
    EXPECT_EQ(title(helpWindow()), "Control Panel Help");
}

TEST_F(WinHelpTest, Failures)
{
    writeBytes(dir.path() / "control.hlp", testHelp);
    writeBytes(dir.path() / "broken.hlp", "#frima-help 1\n#topic 1 T\n*open\n");
    writeBytes(dir.path() / "large.hlp", std::string(HelpFile::maxFileSize + 1, 'x'));
    fs::create_directories(dir.path() / "sub");
    // A valid help file with the wanted topic really exists here, so "sub/control.hlp" can only be
    // refused for the form of its name.
    writeBytes(dir.path() / "sub" / "control.hlp", testHelp);
    fs::create_directories(dir.path() / "folder.hlp");
    // Kept in a named string because the case below stores only the pointer from c_str(), which
    // must stay valid through the loop.
    const std::string absolutePath = (dir.path() / "control.hlp").string();

    struct Case {
        const char *what;
        const char *file;
        UINT command;
        DWORD data;
    };
    for (const Case &c : {
             Case{"missing file", "nothere.hlp", HELP_CONTEXT, 9000},
             Case{"missing topic", "control.hlp", HELP_CONTEXT, 9001},
             Case{"malformed file", "broken.hlp", HELP_CONTEXT, 1},
             Case{"oversized file", "large.hlp", HELP_CONTEXT, 1},
             Case{"a folder", "folder.hlp", HELP_CONTEXT, 1},
             Case{"a path", "sub/control.hlp", HELP_CONTEXT, 9000},
             Case{"an absolute path", absolutePath.c_str(), HELP_CONTEXT, 9000},
             Case{"a parent folder", "../control.hlp", HELP_CONTEXT, 9000},
             Case{"two dots", "..", HELP_CONTEXT, 9000},
             Case{"a backslash", "sub\\control.hlp", HELP_CONTEXT, 9000},
             Case{"an empty name", "", HELP_CONTEXT, 9000},
             Case{"no name", nullptr, HELP_CONTEXT, 9000},
             Case{"help on help", "control.hlp", HELP_HELPONHELP, 0},
             Case{"an unknown command", "control.hlp", 0x99, 0},
         }) {
        EXPECT_FALSE(WinHelp(0, c.file, c.command, c.data)) << c.what;
        // A refused call must leave no empty window behind. As no case opens one, each starts from
        // the same state as the first.
        EXPECT_EQ(helpWindow(), 0) << c.what;
    }
}

TEST_F(WinHelpTest, InjectedFault)
{
    writeBytes(dir.path() / "control.hlp", testHelp);
    // The fault strikes one call and is then used up: the next call, with the same arguments,
    // succeeds. That also shows that the failed call left nothing behind that gets in the way.
    context().faults.add("WinHelp", 1);
    EXPECT_FALSE(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000));
    EXPECT_EQ(helpWindow(), 0);
    EXPECT_TRUE(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000));
}

TEST_F(WinHelpTest, LaterCallsReuseTheWindow)
{
    writeBytes(dir.path() / "control.hlp", testHelp);
    ASSERT_TRUE(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000));
    pump();
    HWND h = helpWindow();
    HWND page = GetDlgItem(h, helpPage);
    // Measured once and used to the end, which works because later calls keep the window where it
    // is.
    const RECT p = rectOf(page);
    // Jumps are drawn in this green, so the count tells the topics apart: the contents topic has a
    // jump, topic 9000 has none.
    const int jumpPixels = count(p, 0x008000);
    EXPECT_EQ(jumpPixels, 0); // topic 9000 has no jump

    ASSERT_TRUE(WinHelp(0, "control.hlp", HELP_CONTENTS, 0));
    pump();
    EXPECT_EQ(helpWindow(), h);
    // One top-level window in all: the second call must change the topic in place and not open
    // another window beside the first.
    EXPECT_EQ(windows().topLevelWindows().size(), 1u);
    EXPECT_GT(count(p, 0x008000), 10); // the contents topic's green jump
    if (HWND back = GetDlgItem(h, helpBackButton)) {
        // Topics shown by a WinHelp call enter the history as well, so Back can return to topic
        // 9000.
        EXPECT_TRUE(IsWindowEnabled(back));
    }

    // The other spelling must lead to the same file and window.
    ASSERT_TRUE(WinHelp(0, "CONTROL.HLP", HELP_CONTEXT, 9000));
    pump();
    EXPECT_EQ(helpWindow(), h);
    EXPECT_EQ(count(p, 0x008000), 0);
}

TEST_F(WinHelpTest, HelpQuitClosesTheWindow)
{
    writeBytes(dir.path() / "control.hlp", testHelp);
    EXPECT_TRUE(WinHelp(0, "control.hlp", HELP_QUIT, 0)); // nothing open: still fine
    ASSERT_TRUE(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000));
    HWND h = helpWindow();
    // Read while the window still exists, since its place on the desktop is inspected after it has
    // gone.
    const RECT r = rectOf(h);
    EXPECT_TRUE(WinHelp(0, "control.hlp", HELP_QUIT, 0));
    pump();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(helpWindow(), 0);
    // The desktop shows again where the window was.
    EXPECT_EQ(count(r, windows().desktopColour()), (r.right - r.left) * (r.bottom - r.top));
    // And it opens again.
    EXPECT_TRUE(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000));
    EXPECT_NE(helpWindow(), 0);
}

TEST_F(WinHelpTest, KeysAndCommandsThatClose)
{
    writeBytes(dir.path() / "control.hlp", testHelp);
    struct Closer {
        const char *what;
        // Receives the help window. The key cases ignore it, because their input goes to whichever
        // window has the focus.
        std::function<void(HWND)> act;
    };
    const std::vector<Closer> closers = {
        {"Esc",
         [](HWND) {
             key(VK_ESCAPE, true);
             key(VK_ESCAPE, false);
         }},
        {"Alt+F4",
         [](HWND) {
             // Alt goes down before F4 and up after it, so that F4 arrives as a system key, the
             // form that Windows turns into a close command.
             key(VK_MENU, true);
             key(VK_F4, true);
             key(VK_F4, false);
             key(VK_MENU, false);
         }},
        {"Close", [](HWND h) { SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Closer &c : closers) {
        // Every round opens Help anew, as the one before has closed it.
        ASSERT_TRUE(WinHelp(0, "control.hlp", HELP_CONTEXT, 9000)) << c.what;
        // Handles the messages of the opening first, so the keys that follow meet a window that is
        // fully shown and focused.
        pump();
        HWND h = helpWindow();
        c.act(h);
        pump();
        EXPECT_FALSE(IsWindow(h)) << c.what;
    }
}

TEST_F(WinHelpTest, JumpsContentsAndBack)
{
    writeBytes(dir.path() / "control.hlp", testHelp);
    ASSERT_TRUE(WinHelp(0, "control.hlp", HELP_CONTENTS, 0));
    pump();
    HWND h = helpWindow();
    HWND page = GetDlgItem(h, helpPage);
    const RECT p = rectOf(page);
    ASSERT_GT(count(p, 0x008000), 10);

    // Tab selects the jump, Enter follows it.
    key(VK_TAB, true);
    key(VK_TAB, false);
    // Enter acts on the selected jump, so the Tab before it is needed.
    key(VK_RETURN, true);
    key(VK_RETURN, false);
    pump();
    EXPECT_EQ(count(p, 0x008000), 0);

    // Back returns to the contents.
    SendMessage(h, WM_COMMAND, helpBackButton, 0);
    pump();
    EXPECT_GT(count(p, 0x008000), 10);
    // The focus has to come back to the page; otherwise the keys after a use of Back would go to
    // the button.
    EXPECT_EQ(GetFocus(), page);

    // A click on the jump follows it too.
    int jx = -1, jy = -1;
    const Bitmap &s = *context().screen;
    // Finds the first green pixel, row by row. A pixel of the jump's text is surely inside one of
    // the jump's areas. The inner loop ends by break, the outer one by its test of jx.
    for (int y = p.top; y < p.bottom && jx < 0; ++y)
        for (int x = p.left; x < p.right; ++x)
            if (s.pixel(x, y) == 0x008000) {
                // Mouse messages carry positions relative to the window that gets them, so the
                // page's corner is subtracted from the screen position.
                jx = x - p.left;
                jy = y - p.top;
                break;
            }
    // Without a pixel both values would still be -1, and the click would land outside the page.
    ASSERT_GE(jx, 0);
    SendMessage(page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(jx, jy));
    SendMessage(page, WM_LBUTTONUP, 0, MAKELPARAM(jx, jy));
    pump();
    EXPECT_EQ(count(p, 0x008000), 0);

    // Contents (Alt+C) goes back to the first topic.
    key(VK_MENU, true);
    InputEvent c;
    c.kind = InputEvent::Kind::KeyDown;
    c.virtualKey = 'C';
    // This is why the event is built by hand: the access key is matched with a character, which
    // key() leaves unset.
    c.character = 'c';
    queue().pushInput(c);
    c.kind = InputEvent::Kind::KeyUp;
    queue().pushInput(c);
    key(VK_MENU, false);
    pump();
    EXPECT_GT(count(p, 0x008000), 10);
}

TEST_F(WinHelpTest, LongTopicsScroll)
{
    // One word of 400 letters without a blank. It can only be broken between characters, so it
    // fills its lines to the full width, which the check of the right margin below makes use of.
    std::string body = std::string(400, 'x') + "\n\n";
    for (int i = 0; i < 80; ++i)
        body += "Line " + std::to_string(i) + " has words enough to reach the edge of the page.\n\n";
    writeBytes(dir.path() / "long.hlp", "#frima-help 1\n#topic 1 Long\n" + body + "#topic 2 Short\nx\n");
    ASSERT_TRUE(WinHelp(0, "long.hlp", HELP_CONTEXT, 1));
    pump();
    HWND page = GetDlgItem(helpWindow(), helpPage);
    const RECT p = rectOf(page);
    const RECT titleBand{p.left, p.top, p.right, p.top + 20};
    // The amount of black in the top strip serves as a fingerprint of the unscrolled page.
    // Scrolling by even one line puts other pixels there, and equal ink is taken to mean that the
    // page is back at the top.
    const int titleInk = count(titleBand, 0x000000);
    ASSERT_GT(titleInk, 0);
    const RECT lowerHalf{p.left, (p.top + p.bottom) / 2, p.right, p.bottom};
    EXPECT_GT(count(lowerHalf, 0x000000), 0); // the page is full

    struct Step {
        int key;
        bool titleShows;
    };
    // The steps build on each other. Up undoes the one line of Down, Home undoes Page Down, and
    // Page Up from the end must still be below the top because the topic is several pages long.
    // The last Home leaves the page at the top for the check that follows.
    for (const Step &s : {Step{VK_DOWN, false}, Step{VK_UP, true}, Step{VK_NEXT, false}, Step{VK_HOME, true},
                          Step{VK_END, false}, Step{VK_PRIOR, false}, Step{VK_HOME, true}}) {
        key(s.key, true);
        key(s.key, false);
        pump();
        EXPECT_EQ(count(titleBand, 0x000000) == titleInk, s.titleShows) << s.key;
    }
    // Up at the top stays at the top.
    key(VK_UP, true);
    pump();
    EXPECT_EQ(count(titleBand, 0x000000), titleInk);

    // The scroll bar at the right edge of the page follows and moves the page.
    HWND bar = GetDlgItem(page, helpScrollBar);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(IsWindowVisible(bar));
    const RECT b = rectOf(bar);
    EXPECT_GE(b.right, p.right);
    // The one extra pixel lets the bar's border lie over the page's edge. With a bar 17 wide and
    // the page ending at 600, its left edge may be at 584 at most.
    EXPECT_LE(b.left, p.right - GetSystemMetrics(SM_CXVSCROLL) + 1);
    // Values that a correct range cannot have, so a call that stores nothing is noticed.
    int low = -1, high = -1;
    GetScrollRange(bar, SB_CTL, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_GT(high, 40); // 80 paragraphs of one line, a unit per line
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    key(VK_END, true);
    pump();
    // The last scroll position equals the upper end of the range, so the thumb reaches the end of
    // the bar exactly when the text does.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), high);
    // The low word holds the new position, here 0, and the high word the bar. The message goes to
    // the page, as a scroll bar control reports to its parent.
    SendMessage(page, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(0, bar));
    pump();
    EXPECT_EQ(count(titleBand, 0x000000), titleInk);
    SendMessage(page, WM_VSCROLL, SB_PAGEDOWN, MAKELPARAM(0, bar));
    pump();
    EXPECT_GT(GetScrollPos(bar, SB_CTL), 10);
    EXPECT_NE(count(titleBand, 0x000000), titleInk);
    // The text wraps before the bar, not under it: a word broken between
    // characters fills its lines up to the margin left of the bar.
    SendMessage(page, WM_VSCROLL, SB_TOP, MAKELPARAM(0, bar));
    pump();
    const RECT wordBand{p.left, p.top + 20, p.right, p.top + 60};
    // The 6 pixels next to the bar must be empty and the 14 before them must hold ink. Together
    // they show that lines end at the margin beside the bar: neither beneath it nor far too early.
    EXPECT_EQ(count(RECT{b.left - 6, wordBand.top, b.left, wordBand.bottom}, 0x000000), 0);
    EXPECT_GT(count(RECT{b.left - 20, wordBand.top, b.left - 6, wordBand.bottom}, 0x000000), 0);

    // A short topic needs no bar.
    ASSERT_TRUE(WinHelp(0, "long.hlp", HELP_CONTEXT, 2));
    pump();
    // The same bar window is hidden, not destroyed, so its handle from the long topic can still be
    // asked.
    EXPECT_FALSE(IsWindowVisible(bar));
}

// A modal dialog box disables its owner, not Help: Help is owned by no window.
TEST_F(WinHelpTest, StaysUsableBesideAModalDialog)
{
    writeBytes(dir.path() / "control.hlp", testHelp);
    // Each default is the opposite of what the test expects, so a step of the dialog that never
    // ran makes the expectations fail.
    struct Seen {
        HWND help = 0;
        bool helpEnabled = false;
        bool ownerEnabled = true;
        bool helpClosedByEsc = false;
        bool dialogAlive = false;
    };
    // Static because the dialog procedure is a lambda without captures, which cannot reach
    // ordinary local variables. The line after it resets the values in case the test is repeated
    // in one process.
    static Seen seen;
    seen = Seen{};
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "HelpTestOwner";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND owner = CreateWindowEx(0, "HelpTestOwner", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ASSERT_NE(owner, 0);
    auto proc = [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_INITDIALOG) {
            // Posted rather than done at once, so that Help opens only when the dialog is complete
            // and its modal loop is running. The wParam says which step comes next.
            PostMessage(d, WM_USER + 7, 1, 0);
            return TRUE;
        }
        if (m == WM_USER + 7 && w == 1) {
            WinHelp(d, "control.hlp", HELP_CONTEXT, 9000);
            // Going through the queue once more gives Help its own messages before its state is
            // read.
            PostMessage(d, WM_USER + 7, 2, 0);
        } else if (m == WM_USER + 7 && w == 2) {
            seen.help = helpWindow();
            seen.helpEnabled = IsWindowEnabled(seen.help);
            // Has to be read while the dialog is open, since the owner is disabled only for that
            // time.
            seen.ownerEnabled = IsWindowEnabled(GetWindow(d, GW_OWNER));
            // Esc typed into Help closes Help, not the dialog.  The timer comes
            // after the key, which comes after posted messages.
            key(VK_ESCAPE, true);
            key(VK_ESCAPE, false);
            SetTimer(d, 1, 10, nullptr);
        } else if (m == WM_TIMER) {
            // A timer repeats until it is stopped, and this step must run once.
            KillTimer(d, 1);
            seen.helpClosedByEsc = !IsWindow(seen.help);
            seen.dialogAlive = IsWindow(d);
            // The only way this procedure ends the dialog. The 5 comes back from runModalDialog,
            // which shows that the whole chain of steps ran through.
            EndDialog(d, 5);
        } else {
            // Tells the dialog manager that the message was not handled here, so its default
            // treatment goes on.
            return FALSE;
        }
        return TRUE;
    };
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog.cx = 174;
    dialog.cy = 79;
    dialog.caption = "Change Password";
    // Blocks until EndDialog is called, so everything between is driven by the messages that the
    // procedure posts and by the timer.
    EXPECT_EQ(runModalDialog(dialog, context().instance, owner, proc, 0), 5);
    EXPECT_NE(seen.help, 0);
    EXPECT_TRUE(seen.helpEnabled);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_TRUE(seen.helpClosedByEsc);
    EXPECT_TRUE(seen.dialogAlive);
}

// ---- Finding the file ----

TEST(HelpFileNames, Validity)
{
    struct Case {
        const char *name;
        bool valid;
    };
    // A valid name is a bare file name. Slashes and backslashes are refused anywhere, and so are
    // two dots in a row, even inside a name such as "a..b". A single leading dot is allowed.
    for (const Case &c : {Case{"control.hlp", true}, Case{"CONTROL.HLP", true}, Case{"a", true}, Case{".hlp", true},
                          Case{"", false}, Case{"/control.hlp", false}, Case{"dir/control.hlp", false},
                          Case{"..", false}, Case{"..hlp", false}, Case{"a..b", false},
                          Case{"c:\\windows\\x.hlp", false},
                          Case{"x\\y", false}})
        EXPECT_EQ(validHelpFileName(c.name), c.valid) << c.name;
    // 255 characters is the longest name accepted.
    EXPECT_TRUE(validHelpFileName(std::string(255, 'h')));
    EXPECT_FALSE(validHelpFileName(std::string(256, 'h')));
}

TEST(HelpFileNames, SearchOrderAndCase)
{
    TempDir a, b, c;
    // The first folder is left empty for now, so the search has to go on to the second, where only
    // the letter case differs from the name asked for.
    writeBytes(b.path() / "Control.Hlp", "b");
    writeBytes(c.path() / "control.hlp", "c");
    const std::vector<fs::path> folders{a.path(), b.path(), c.path()};
    // The first folder that has the name in any case wins.
    EXPECT_EQ(locateHelpFile("control.hlp", folders), b.path() / "Control.Hlp");
    // With the folders the other way round the other file wins: the order of the folders decides,
    // not how well the spelling fits.
    EXPECT_EQ(locateHelpFile("CONTROL.HLP", {c.path(), b.path()}), c.path() / "control.hlp");
    writeBytes(a.path() / "CONTROL.HLP", "a");
    EXPECT_EQ(locateHelpFile("control.hlp", folders), a.path() / "CONTROL.HLP");
    // The exact spelling before others; among others the first by name.
    writeBytes(a.path() / "control.HLP", "a2");
    // Now two files in one folder differ only in case, which needs a file system that tells them
    // apart. The exact spelling is preferred.
    EXPECT_EQ(locateHelpFile("control.HLP", folders), a.path() / "control.HLP");
    // Neither file is spelled like this, so the first by name is taken. Capitals sort before small
    // letters, which puts "CONTROL.HLP" ahead of "control.HLP".
    EXPECT_EQ(locateHelpFile("Control.hlp", folders), a.path() / "CONTROL.HLP");
    // Folders and other files of the name do not count; nor do missing folders.
    fs::create_directory(c.path() / "other.hlp");
    // A missing folder is passed over without an error, and the directory named "other.hlp" is no
    // match. With nothing left the result is empty.
    EXPECT_EQ(locateHelpFile("other.hlp", {a.path() / "missing", c.path()}), std::nullopt);
    EXPECT_EQ(locateHelpFile("nothere.hlp", folders), std::nullopt);
    EXPECT_EQ(locateHelpFile("../control.hlp", {c.path() / "x"}), std::nullopt);
}

TEST(HelpFileNames, SearchPath)
{
    Context ctx;
    // This folder does not exist. The search path only lists where to look, so it must appear all
    // the same.
    PlatformBuilder(ctx).profiles("/some/windir");
    std::vector<fs::path> path = helpSearchPath();
    // At least three, so further folders may follow. The check is fatal because the entries are
    // read by index below.
    ASSERT_GE(path.size(), 3u);
    // On Linux this link names the running program. For a program /opt/bin/x the expected folders
    // are /opt/bin and /opt/share/frima, both after the Windows directory, so a file there takes
    // precedence.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(path[0], fs::path("/some/windir"));
    EXPECT_EQ(path[1], exe.parent_path());
    EXPECT_EQ(path[2], exe.parent_path().parent_path() / "share" / "frima");
}

} // namespace

/*
 * Turns a plain-text help format into a HelpFile: titled, numbered topics made of paragraphs,
 * whose text is cut into plain, bold and jump spans. The bytes pass through in stages: they are
 * decoded from UTF-8 to ANSI, split into lines, and fed to HelpParser one line at a time. The
 * first fault ends the work, and its message names the line wherever one is to blame. Parsing
 * needs only bytes in memory; loading adds the reading from disk, under the same size limit, and
 * puts the path in front of the message.
 */
#include "winhelp/help_file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <system_error>

#include "kernel/resource_module.h"

namespace platform {

namespace {

constexpr std::string_view header = "#frima-help";
constexpr std::string_view version = "1";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The result is a view into the same text and must not outlive it. A string of blanks only gives
// an empty view.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A context number: 1 to 10 decimal digits, at most 4294967295.
std::optional<uint32_t> parseNumber(std::string_view s)
{
    // Ten digits keep the value below ten thousand million, far inside 64 bits, so the loop cannot
    // overflow and the range can wait until after it. 4294967296 passes here and fails there.
    if (s.empty() || s.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : s) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return uint32_t(value);
}

std::string lineError(int line, const std::string &message)
{
    return "line " + std::to_string(line) + ": " + message;
}

// The file's UTF-8 turned into ANSI bytes.  Line ends stay as they are and tabs
// become spaces; a character the ANSI set lacks, a control character or a
// malformed sequence is a fault on the line where it stands.
class AnsiDecoder {
public:
    explicit AnsiDecoder(std::string_view bytes) : bytes_(bytes) {}

    bool run(std::string &out, std::string &error)
    {
        // Each character ends as one byte and none starts as less, so the input's size is always
        // enough.
        out.reserve(bytes_.size());
        while (pos_ < bytes_.size()) {
            const auto b = static_cast<unsigned char>(bytes_[pos_]);
            char32_t c = 0;
            if (b < 0x80) {
                c = b;
                ++pos_;
            } else if (!decodeSequence(c)) {
                error = lineError(line_, "malformed UTF-8");
                return false;
            }
            if (c == '\n' || c == '\r') {
                // CR LF counts as one line end.
                if (!(c == '\n' && lastWasCr_)) ++line_;
                // An LF clears this again, so CR LF LF counts as two line ends.
                lastWasCr_ = c == '\r';
                out.push_back(char(c));
                continue;
            }
            lastWasCr_ = false;
            if (c == '\t') c = ' ';
            // This looks at code points, before the conversion. U+0080 to U+009F are control
            // characters, even where the ANSI bytes of the same values stand for printable ones.
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
                error = lineError(line_, "control character");
                return false;
            }
            // Such a character needs two UTF-16 units, and the conversion below is given exactly
            // one.
            if (c > 0xFFFF) {
                error = lineError(line_, "character outside the ANSI character set");
                return false;
            }
            std::u16string one(1, char16_t(c));
            std::string ansi = ansiFromUtf16(one);
            // A '?' coming back for any other character is taken as the converter's substitute for
            // one it could not map. A real question mark in the text passes.
            if (ansi.size() != 1 || (ansi[0] == '?' && c != '?')) {
                error = lineError(line_, "character outside the ANSI character set");
                return false;
            }
            out += ansi;
        }
        return true;
    }

private:
    // One multi-byte sequence at pos_: no overlong forms, no surrogates, at most U+10FFFF.
    bool decodeSequence(char32_t &c)
    {
        const auto b = static_cast<unsigned char>(bytes_[pos_]);
        int extra = 0;
        char32_t minimum = 0;
        // C0 and C1 could only begin overlong forms, and F5 upwards would lead past U+10FFFF, so
        // none of them is accepted as a first byte.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, minimum = 0x80, c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, minimum = 0x800, c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, minimum = 0x10000, c = b & 0x07;
        } else {
            return false;
        }
        // pos_ is still at the first byte, so more than extra bytes must remain.
        if (bytes_.size() - pos_ <= std::size_t(extra)) return false;
        for (int i = 1; i <= extra; ++i) {
            const auto next = static_cast<unsigned char>(bytes_[pos_ + std::size_t(i)]);
            if ((next & 0xC0) != 0x80) return false;
            // For the bytes E2 82 AC, c goes from 2 to 0x82 to 0x20AC, the euro sign.
            c = c << 6 | (next & 0x3F);
        }
        // The minimum catches overlong forms: E0 80 80 yields 0, which is below 0x800.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        pos_ += std::size_t(extra) + 1;
        return true;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
    int line_ = 1;
    bool lastWasCr_ = false;
};

// The lines of the decoded text, split at LF, CR LF and lone CR.
std::vector<std::string_view> splitLines(std::string_view text)
{
    // The lines are views, so the text must outlive them. They break where AnsiDecoder counts,
    // which keeps the line numbers of both stages in step. A line end at the very end adds no
    // empty line: "a" and one LF give one line.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

} // namespace

// Builds a HelpFile line by line.  Paragraph text is gathered first and its
// inline markup read when the paragraph ends; jump targets are checked once
// every topic is known.
class HelpParser {
public:
    // Good for one run only: the gathered state is not reset, and the finished file is moved out.
    // The error is filled in when the result is empty.
    std::optional<HelpFile> run(std::string_view bytes, std::string &error)
    {
        if (bytes.size() > HelpFile::maxFileSize) {
            error = "larger than 1 MiB";
            return std::nullopt;
        }
        // A byte order mark would stand in front of the header and make the file fail.
        if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
        std::string text;
        if (!AnsiDecoder(bytes).run(text, error)) return std::nullopt;
        std::vector<std::string_view> lines = splitLines(text);

        if (!readHeader(lines.empty() ? std::string_view{} : lines.front(), error)) return std::nullopt;
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (!readLine(trim(lines[i]), int(i) + 1, error)) return std::nullopt;
        // The last paragraph need not be followed by a blank line, so it is closed here.
        if (!endParagraph(error)) return std::nullopt;
        if (file_.topics_.empty()) {
            error = "no topics";
            return std::nullopt;
        }
        for (const auto &[target, line] : jumps_)
            if (!file_.find(target)) {
                error = lineError(line, "jump to the missing topic " + std::to_string(target));
                return std::nullopt;
            }
        return std::move(file_);
    }

private:
    bool readHeader(std::string_view line, std::string &error)
    {
        line = trim(line);
        // A blank or the line's end must follow, so "#frima-helper 1" is refused. The size test
        // comes first to keep the index inside the line.
        if (!line.starts_with(header) || (line.size() > header.size() && !isBlank(line[header.size()]))) {
            error = "not a help file (the first line must be \"#frima-help 1\")";
            return false;
        }
        std::string_view v = trim(line.substr(header.size()));
        // Compared as text, so "01" and "1.0" are refused too.
        if (v != version) {
            error = "unsupported help file version \"" + std::string(v) + "\"";
            return false;
        }
        return true;
    }

    // The start of the trimmed line decides what it is, and the order of the tests matters. A ';'
    // line is dropped before anything else and so does not end a paragraph, while a blank line or
    // a directive does.
    bool readLine(std::string_view line, int number, std::string &error)
    {
        if (line.starts_with(';')) return true;
        if (line.starts_with('#')) {
            // Closed before the directive is read, because the text belongs to the topic that is
            // still last in the list.
            if (!endParagraph(error)) return false;
            return readDirective(line, number, error);
        }
        if (line.empty()) return endParagraph(error);
        // A finished paragraph goes into topics_.back(), so there has to be a topic before any
        // text.
        if (file_.topics_.empty()) {
            error = lineError(number, "text before the first topic");
            return false;
        }
        // Only the first backslash is dropped. The line "\- x" adds "- x" to the paragraph instead
        // of starting a bullet, but markup further on still counts.
        if (line.starts_with('\\')) {
            addText(line.substr(1), number);
            return true;
        }
        if (line.starts_with("- ")) {
            if (!endParagraph(error)) return false;
            startParagraph(HelpParagraph::Kind::Bullet, {}, number);
            addText(trim(line.substr(2)), number);
            return true;
        }
        // "12. Save" gives the label "12." and the text "Save". The label is kept as written, not
        // counted up. "3.5 mm" has no blank after the dot and stays ordinary text.
        std::size_t digits = 0;
        while (digits < line.size() && isDigit(line[digits])) ++digits;
        if (digits > 0 && digits + 1 < line.size() && line[digits] == '.' && line[digits + 1] == ' ') {
            if (!endParagraph(error)) return false;
            startParagraph(HelpParagraph::Kind::Numbered, std::string(line.substr(0, digits + 1)), number);
            addText(trim(line.substr(digits + 2)), number);
            return true;
        }
        addText(line, number);
        return true;
    }

    // The name runs to the first blank and must match exactly. A fault inside a directive stops
    // the whole parse, as does an unknown one.
    bool readDirective(std::string_view line, int number, std::string &error)
    {
        std::size_t end = 0;
        while (end < line.size() && !isBlank(line[end])) ++end;
        std::string_view name = line.substr(0, end);
        std::string_view rest = trim(line.substr(end));
        if (name == "#title") {
            if (!file_.topics_.empty()) {
                error = lineError(number, "#title after the first topic");
                return false;
            }
            if (titleSeen_) {
                error = lineError(number, "a second #title");
                return false;
            }
            if (!checkTitle(rest, number, "the file", error)) return false;
            titleSeen_ = true;
            file_.title_ = rest;
            return true;
        }
        if (name == "#topic") {
            std::size_t split = 0;
            while (split < rest.size() && !isBlank(rest[split])) ++split;
            // "#topic 12 Saving files" gives the number 12 and the title "Saving files".
            std::optional<uint32_t> context = parseNumber(rest.substr(0, split));
            if (!context) {
                error = lineError(number, "#topic needs a context number from 0 to 4294967295");
                return false;
            }
            // Numbers must be unique, since find returns the first match and a second topic could
            // never be reached.
            if (!contexts_.insert(*context).second) {
                error = lineError(number, "a second topic " + std::to_string(*context));
                return false;
            }
            std::string_view title = trim(rest.substr(split));
            if (!checkTitle(title, number, "topic " + std::to_string(*context), error)) return false;
            file_.topics_.push_back(HelpTopic{*context, std::string(title), {}});
            return true;
        }
        error = lineError(number, "unknown directive \"" + std::string(name) + "\"");
        return false;
    }

    // The length is counted in bytes, which equals characters here because the text is already
    // ANSI.
    static bool checkTitle(std::string_view title, int number, const std::string &what, std::string &error)
    {
        if (title.empty()) {
            error = lineError(number, what + " has no title");
            return false;
        }
        if (title.size() > HelpFile::maxTitleLength) {
            error = lineError(number, "the title of " + what + " is longer than 127 characters");
            return false;
        }
        return true;
    }

    // Throws away whatever was gathered, so an open paragraph has to be ended first. The entry at
    // offset 0 is what lets lineAt use the front of the list unchecked.
    void startParagraph(HelpParagraph::Kind kind, std::string label, int number)
    {
        open_ = true;
        paragraph_ = HelpParagraph{kind, std::move(label), {}};
        raw_.clear();
        lineStarts_.clear();
        lineStarts_.push_back({0, number});
    }

    // Without an open paragraph this starts a plain one. Otherwise the line continues what is
    // open, so a plain line after a bullet belongs to the bullet.
    void addText(std::string_view text, int number)
    {
        if (!open_) {
            startParagraph(HelpParagraph::Kind::Text, {}, number);
        } else {
            // The lines of a paragraph are joined with single spaces.
            if (!raw_.empty() && !text.empty()) raw_.push_back(' ');
            lineStarts_.push_back({raw_.size(), number});
        }
        raw_ += text;
    }

    int lineAt(std::size_t offset) const
    {
        int line = lineStarts_.front().second;
        for (const auto &[start, number] : lineStarts_)
            if (start <= offset) line = number;
        return line;
    }

    // Reads the markup of the gathered text into the paragraph's spans.
    bool endParagraph(std::string &error)
    {
        // With nothing open there is nothing to do, so callers need not check.
        if (!open_) return true;
        open_ = false;
        bool bold = false;
        std::size_t boldStart = 0;
        std::string text;
        // The span takes its style from bold as it stands, so this has to run before bold is
        // switched.
        auto flush = [&] {
            if (!text.empty())
                paragraph_.spans.push_back({bold ? HelpSpan::Style::Bold : HelpSpan::Style::Plain, text, 0});
            text.clear();
        };
        for (std::size_t i = 0; i < raw_.size();) {
            char c = raw_[i];
            char next = i + 1 < raw_.size() ? raw_[i + 1] : 0;
            // A doubled sign stands for itself and is tested before the single ones. "2**3 *x*"
            // gives a plain "2*3 " and a bold "x".
            if ((c == '*' || c == '{') && next == c) {
                text.push_back(c);
                i += 2;
            } else if (c == '*') {
                flush();
                bold = !bold;
                boldStart = i;
                ++i;
            } else if (c == '{') {
                flush();
                std::size_t end = 0;
                HelpSpan jump;
                if (!readJump(i, end, jump, error)) return false;
                // The line is worked out now, because the offsets are cleared when the next
                // paragraph starts.
                jumps_.push_back({jump.target, lineAt(i)});
                paragraph_.spans.push_back(std::move(jump));
                i = end;
            } else {
                text.push_back(c);
                ++i;
            }
        }
        // Bold cannot run on into the next paragraph. The fault is reported at the line of the
        // opening star, not at the paragraph's end.
        if (bold) {
            error = lineError(lineAt(boldStart), "bold text not closed with '*'");
            return false;
        }
        flush();
        file_.topics_.back().paragraphs.push_back(std::move(paragraph_));
        return true;
    }

    // A jump "{text|number}" starting at raw_[start]; end is set after its '}'.
    bool readJump(std::size_t start, std::size_t &end, HelpSpan &jump, std::string &error)
    {
        std::size_t bar = start + 1;
        while (bar < raw_.size() && raw_[bar] != '|') {
            char c = raw_[bar];
            if (c == '*' || c == '{' || c == '}') {
                error = lineError(lineAt(start), "a jump needs the form {text|number}");
                return false;
            }
            ++bar;
        }
        // If no bar was found, bar is at the end of the text and this search finds nothing either.
        std::size_t close = raw_.find('}', bar);
        if (bar >= raw_.size() || close == std::string::npos) {
            error = lineError(lineAt(start), "jump not closed with '}'");
            return false;
        }
        // "{Save|12}" gives the label "Save" and the target 12. The label is trimmed but the
        // number is not, so "{Save| 12}" is refused.
        std::string_view label = trim(std::string_view(raw_).substr(start + 1, bar - start - 1));
        std::optional<uint32_t> target = parseNumber(std::string_view(raw_).substr(bar + 1, close - bar - 1));
        if (label.empty() || !target) {
            error = lineError(lineAt(start), "a jump needs the form {text|number}");
            return false;
        }
        jump = HelpSpan{HelpSpan::Style::Jump, std::string(label), *target};
        end = close + 1;
        return true;
    }

    HelpFile file_;
    bool titleSeen_ = false;
    std::set<uint32_t> contexts_;
    std::vector<std::pair<uint32_t, int>> jumps_; // target and line, checked at the end

    bool open_ = false;
    HelpParagraph paragraph_;
    std::string raw_;
    std::vector<std::pair<std::size_t, int>> lineStarts_; // offset in raw_ and line number
};

// The error may be null, and it is written only when parsing fails.
std::optional<HelpFile> HelpFile::parse(std::string_view bytes, std::string *error)
{
    std::string reason;
    std::optional<HelpFile> file = HelpParser().run(bytes, reason);
    if (!file && error) *error = reason;
    return file;
}

std::optional<HelpFile> HelpFile::load(const std::filesystem::path &path, std::string *error)
{
    auto fail = [&](const std::string &reason) -> std::optional<HelpFile> {
        if (error) *error = path.string() + ": " + reason;
        return std::nullopt;
    };
    std::error_code ec;
    // The forms with an error code report trouble through it or their result instead of throwing.
    // A directory is refused here.
    if (!std::filesystem::is_regular_file(path, ec)) return fail("not a readable file");
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return fail("not a readable file");
    if (size > maxFileSize) return fail("larger than 1 MiB");

    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot be opened");
    // Read at most one byte past the limit, in case the file grew meanwhile.
    std::string bytes;
    std::array<char, 64 * 1024> chunk;
    while (bytes.size() <= maxFileSize) {
        in.read(chunk.data(), std::streamsize(chunk.size()));
        std::size_t got = std::size_t(in.gcount());
        // Once maxFileSize bytes are in, just one more is taken, which is enough to fail the size
        // test below.
        bytes.append(chunk.data(), std::min(got, maxFileSize + 1 - bytes.size()));
        // The last, short read sets the fail state as well, so its bytes are appended before this
        // test. The check of bad() below tells a real read error from the end of the file.
        if (!in) break;
    }
    if (in.bad()) return fail("cannot be read");
    if (bytes.size() > maxFileSize) return fail("larger than 1 MiB");

    std::string reason;
    std::optional<HelpFile> file = parse(bytes, &reason);
    if (!file) return fail(reason);
    return file;
}

// The pointer leads into topics_, so it is good only as long as this file and its topics stay in
// place. An unknown number gives null.
const HelpTopic *HelpFile::find(uint32_t context) const
{
    auto it = std::find_if(topics_.begin(), topics_.end(), [&](const HelpTopic &t) { return t.context == context; });
    return it == topics_.end() ? nullptr : &*it;
}

} // namespace platform

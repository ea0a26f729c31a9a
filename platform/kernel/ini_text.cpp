/*
 * Reads and edits INI text held in one byte buffer, so that comments, spacing and line ends
 * outside an edit stay as they were. No parsed form is kept: lookups and edits of sections and
 * keys call lines() afresh, find their place in that list and work on the buffer at the byte
 * offsets it gives. An edit shifts the offsets behind it, so a list serves for one change, or for
 * several made from back to front. Edits make room by hand and wipe their working strings, because
 * the text may hold secrets.
 */
#include "kernel/ini_text.h"

#include "core/secrets/wipe.h"
#include "kernel/ansi.h"

namespace platform::ini {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool hasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }
} // namespace

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Strips one pair of double quotes at most; a lone quote is shorter than two characters and stays.
// Callers trim first, so blanks inside the quotes survive.
std::string_view unquote(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

// Reads a leading number and ignores what follows: "12ab" gives 12, and text without digits gives
// 0. The result keeps the low 16 bits, so "70000" gives 4464 and "-1" gives 65535.
uint16_t parseInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    uint32_t result = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
        else break;
        // In base 10 the letters a to f count as digits of 10 and up, and end the number here.
        if (digit >= base) break;
        result = result * base + digit; // wraps on 32 bits
    }
    if (negative) result = 0u - result;
    return static_cast<uint16_t>(result);
}

// A ']' would end the header early when lines() reads it back. An empty name passes.
bool validSectionName(std::string_view section)
{
    return !hasLineEnd(section) && section.find(']') == std::string_view::npos;
}

// Refuses names that lines() would not read back as the same key: a leading '[' makes a header, a
// leading ';' a comment, and an '=' would cut the name short.
bool validKeyName(std::string_view key)
{
    const std::string_view k = trimBlanks(key);
    return !k.empty() && !hasLineEnd(k) && k.find('=') == std::string_view::npos && k.front() != '[' &&
           k.front() != ';';
}

bool validValue(std::string_view value) { return !hasLineEnd(value); }

IniText::~IniText() { wipe(bytes_); }

// Grows the buffer by hand, so that the old one is wiped rather than freed as it is.
void IniText::makeRoom(std::size_t extra)
{
    // Later inserts of up to extra bytes then fit without the string reallocating by itself, which
    // would free the old buffer unwiped. Views into the buffer do not survive a move.
    if (bytes_.capacity() - bytes_.size() >= extra) return;
    std::string larger;
    larger.reserve(bytes_.size() + extra + bytes_.size() / 2);
    larger.append(bytes_);
    wipe(bytes_);
    bytes_.swap(larger);
}

// Skips a UTF-8 byte order mark, which would otherwise hide a '[' or ';' at the start of the first
// line.
std::size_t IniText::textStart() const
{
    return bytes_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

// The first line end in the text sets the style for lines added later; text without one gets CRLF.
std::string_view IniText::lineEnd() const
{
    const std::size_t at = bytes_.find_first_of("\r\n", textStart());
    if (at == std::string::npos) return "\r\n";
    if (bytes_[at] == '\n') return "\n";
    return at + 1 < bytes_.size() && bytes_[at + 1] == '\n' ? "\r\n" : "\r";
}

// Offsets count from the start of the buffer, byte order mark included. The range begin to
// contentEnd leaves out the line end, begin to end takes it in; the two ends are equal only on a
// last line without a line end. Text ending in a line end yields no extra empty line.
std::vector<Line> IniText::lines() const
{
    std::vector<Line> out;
    const std::string_view all(bytes_);
    std::size_t pos = textStart();
    while (pos < all.size()) {
        Line line;
        line.begin = pos;
        // A line ends at "\r\n", "\n" or a lone "\r".
        const std::size_t at = all.find_first_of("\r\n", pos);
        if (at == std::string_view::npos) {
            line.contentEnd = line.end = all.size();
        } else {
            line.contentEnd = at;
            line.end = all[at] == '\r' && at + 1 < all.size() && all[at + 1] == '\n' ? at + 2 : at + 1;
        }
        const std::string_view content = all.substr(pos, line.contentEnd - pos);
        const std::string_view t = trimBlanks(content);
        if (t.empty()) {
            line.kind = Line::Kind::Blank;
        } else if (t.front() == ';') {
            line.kind = Line::Kind::Comment;
        } else if (t.front() == '[') {
            line.kind = Line::Kind::Section;
            const std::size_t close = t.find(']', 1);
            // Without a ']' the rest of the line is the name; with one, what follows it is
            // ignored.
            line.name = trimBlanks(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        } else if (const std::size_t eq = content.find('='); eq != std::string_view::npos &&
                                                              !trimBlanks(content.substr(0, eq)).empty()) {
            // The first '=' splits the line: "a = b = c" has the name "a" and the value " b = c",
            // still untrimmed. A line with nothing before the '=' is of kind Other.
            line.kind = Line::Kind::Key;
            line.name = trimBlanks(content.substr(0, eq));
            line.value = content.substr(eq + 1);
        } else {
            line.kind = Line::Kind::Other;
        }
        out.push_back(line);
        pos = line.end;
    }
    return out;
}

namespace {

// Index of the first header of section, or npos.
std::size_t findSection(const std::vector<Line> &lines, std::string_view section)
{
    section = trimBlanks(section);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Kind::Section && ansiEqualNoCase(lines[i].name, section)) return i;
    return std::string::npos;
}

// One past the last line of the section whose header is at index header.
std::size_t sectionEnd(const std::vector<Line> &lines, std::size_t header)
{
    std::size_t j = header + 1;
    while (j < lines.size() && lines[j].kind != Line::Kind::Section) ++j;
    return j;
}

// Keeps the spelling and position of the first occurrence.
void addOnce(std::vector<std::string> &names, std::string_view name)
{
    for (const std::string &n : names)
        if (ansiEqualNoCase(n, name)) return;
    names.emplace_back(name);
}

} // namespace

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const
{
    const std::vector<Line> ls = lines();
    const std::size_t header = findSection(ls, section);
    if (header == std::string::npos) return std::nullopt;
    key = trimBlanks(key);
    // The first of several equal keys wins, and only under the first header of that name.
    for (std::size_t j = header + 1, end = sectionEnd(ls, header); j < end; ++j)
        if (ls[j].kind == Line::Kind::Key && ansiEqualNoCase(ls[j].name, key))
            return std::string(unquote(trimBlanks(ls[j].value)));
    return std::nullopt;
}

std::vector<std::string> IniText::sectionNames() const
{
    std::vector<std::string> names;
    for (const Line &l : lines())
        if (l.kind == Line::Kind::Section) addOnce(names, l.name);
    return names;
}

std::vector<std::string> IniText::keyNames(std::string_view section) const
{
    std::vector<std::string> names;
    const std::vector<Line> ls = lines();
    const std::size_t header = findSection(ls, section);
    if (header == std::string::npos) return names;
    for (std::size_t j = header + 1, end = sectionEnd(ls, header); j < end; ++j)
        if (ls[j].kind == Line::Kind::Key) addOnce(names, ls[j].name);
    return names;
}

// False means a name or value was refused and nothing changed. The value is stored trimmed, so
// outer blanks last only inside quotes that the caller supplies.
bool IniText::set(std::string_view section, std::string_view key, std::string_view value)
{
    if (!validSectionName(section) || !validKeyName(key) || !validValue(value)) return false;
    section = trimBlanks(section);
    key = trimBlanks(key);
    value = trimBlanks(value);
    // Every text made below holds the value in one buffer that never grows,
    // so that wiping it wipes every copy.
    const std::size_t room = section.size() + key.size() + value.size() + 16;
    // The 16 spare bytes cover the longest addition: four line ends of two bytes, the brackets and
    // '=' make 11, and insertText may add 2 more.
    makeRoom(room);
    const std::string le(lineEnd());
    const std::vector<Line> ls = lines();

    const std::size_t header = findSection(ls, section);
    if (header != std::string::npos) {
        // A new key goes after the section's last key, or after the header if there is none, so
        // blank lines and comments that close the section stay below it.
        std::size_t lastKey = header;
        for (std::size_t j = header + 1, end = sectionEnd(ls, header); j < end; ++j) {
            if (ls[j].kind != Line::Kind::Key) continue;
            if (ansiEqualNoCase(ls[j].name, key)) {
                std::string line;
                line.reserve(room);
                line += ls[j].name;
                line += '=';
                line += value;
                // Stops short of the line end, which keeps its own style. The name keeps the
                // spelling it has in the file, but blanks around it and the '=' go.
                bytes_.replace(ls[j].begin, ls[j].contentEnd - ls[j].begin, line);
                wipe(line);
                return true;
            }
            lastKey = j;
        }
        const Line &after = ls[lastKey];
        std::string insert;
        insert.reserve(room);
        if (after.end == after.contentEnd) insert += le; // the file's last line, without a line end
        insert += key;
        insert += '=';
        insert += value;
        insert += le;
        insertText(after.end, insert);
        wipe(insert);
        return true;
    }

    std::string append;
    append.reserve(room);
    if (!ls.empty()) {
        if (ls.back().end == ls.back().contentEnd) append += le; // the last line has no line end
        // Sets the new section off by a blank line unless the text already ends in one.
        if (ls.back().kind != Line::Kind::Blank) append += le;
    }
    append += '[';
    append += section;
    append += ']';
    append += le;
    append += key;
    append += '=';
    append += value;
    append += le;
    insertText(bytes_.size(), append);
    wipe(append);
    return true;
}

// A lone CR right before an LF would become one CRLF line end and join two
// lines into one; the edits below keep every line end a line end.
void IniText::insertText(std::size_t at, std::string_view text)
{
    const bool crBefore = text.starts_with('\n') && at > 0 && bytes_[at - 1] == '\r';
    const bool lfAfter = text.ends_with('\r') && at < bytes_.size() && bytes_[at] == '\n';
    makeRoom(text.size() + 2);
    // All three inserts use the same offset, so they run from last to first: the LF that completes
    // the text's final CR, the text, then the CR that goes before it.
    if (lfAfter) bytes_.insert(at, "\n");
    bytes_.insert(at, text);
    if (crBefore) bytes_.insert(at, "\r");
}

// Never grows the text: every line erased is longer than the two bytes put in
// its place.
void IniText::eraseText(std::size_t from, std::size_t to)
{
    // With "a=1\r", "b=2\r\n" and "\n", erasing the middle line would leave "\r\n", one line end
    // instead of two.
    const bool joins = from > 0 && bytes_[from - 1] == '\r' && to < bytes_.size() && bytes_[to] == '\n';
    bytes_.replace(from, to - from, joins ? "\r\n" : ""); // a blank line keeps the two apart
}

bool IniText::removeKey(std::string_view section, std::string_view key)
{
    const std::vector<Line> ls = lines();
    const std::size_t header = findSection(ls, section);
    if (header == std::string::npos) return false;
    key = trimBlanks(key);
    bool removed = false;
    // Goes backwards so that the offsets of lines still to be visited stay valid. Removes every
    // duplicate of the key, or value() would then find the next one.
    for (std::size_t j = sectionEnd(ls, header); j-- > header + 1;) {
        if (ls[j].kind == Line::Kind::Key && ansiEqualNoCase(ls[j].name, key)) {
            eraseText(ls[j].begin, ls[j].end);
            removed = true;
        }
    }
    return removed;
}

bool IniText::removeSection(std::string_view section)
{
    const std::vector<Line> ls = lines();
    section = trimBlanks(section);
    bool removed = false;
    // Unlike removeKey, takes every section of this name, each with all lines up to the next
    // header, comments included. Going backwards keeps the earlier offsets valid.
    for (std::size_t i = ls.size(); i-- > 0;) {
        if (ls[i].kind != Line::Kind::Section || !ansiEqualNoCase(ls[i].name, section)) continue;
        const std::size_t end = sectionEnd(ls, i);
        const std::size_t to = end < ls.size() ? ls[end].begin : bytes_.size();
        eraseText(ls[i].begin, to);
        removed = true;
    }
    return removed;
}

} // namespace platform::ini

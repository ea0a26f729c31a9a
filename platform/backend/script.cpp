/*
 * Turns script text into a list of events, one for each line that holds one, and translates
 * between key names, virtual keys and characters of the US layout. parseScript cuts the text into
 * lines and words, parseLine picks the event by its first word, and Arguments hands out the
 * remaining words and words the errors. A bad line throws LineError, which parseScript turns into
 * a ScriptError with the line number, dropping the events read so far. Lines and words are views
 * into the caller's buffer, so it must stay unchanged until parsing ends; the finished events own
 * their strings.
 */
#include "script.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string_view>

#include "core/secrets/wipe.h"
#include "kernel/ansi.h"

namespace platform {

namespace {

// The US layout's punctuation keys; the public header stops at the function keys.
constexpr int vkSemicolon = 0xBA, vkEquals = 0xBB, vkComma = 0xBC, vkMinus = 0xBD, vkPeriod = 0xBE,
              vkSlash = 0xBF, vkBackquote = 0xC0, vkLeftBracket = 0xDB, vkBackslash = 0xDC,
              vkRightBracket = 0xDD, vkQuote = 0xDE;

// One table serves three searches: name to key, key to character and, by trying keys in turn,
// character to key. An alias must repeat the key and characters of its main entry.
struct NamedKey {
    std::string_view name;
    int virtualKey;
    char plain;   // the character typed without Shift, 0 for none
    char shifted; // with Shift
};

// Letters, digits and F1..F12 are recognised by their form; these by name.
// Aliases come after the main name so lookups by key find the main entry.
constexpr std::array<NamedKey, 36> namedKeys{{
    {"Enter", VK_RETURN, '\r', '\r'},
    {"Return", VK_RETURN, '\r', '\r'},
    {"Esc", VK_ESCAPE, 0x1B, 0x1B},
    {"Escape", VK_ESCAPE, 0x1B, 0x1B},
    {"Tab", VK_TAB, '\t', '\t'},
    {"Space", VK_SPACE, ' ', ' '},
    {"Backspace", VK_BACK, '\b', '\b'},
    {"Left", VK_LEFT, 0, 0},
    {"Right", VK_RIGHT, 0, 0},
    {"Up", VK_UP, 0, 0},
    {"Down", VK_DOWN, 0, 0},
    {"Home", VK_HOME, 0, 0},
    {"End", VK_END, 0, 0},
    {"Delete", VK_DELETE, 0, 0},
    {"Insert", VK_INSERT, 0, 0},
    {"PageUp", VK_PRIOR, 0, 0},
    {"PageDown", VK_NEXT, 0, 0},
    {"Shift", VK_SHIFT, 0, 0},
    {"Ctrl", VK_CONTROL, 0, 0},
    {"Control", VK_CONTROL, 0, 0},
    {"Alt", VK_MENU, 0, 0},
    {"Minus", vkMinus, '-', '_'},
    {"Equals", vkEquals, '=', '+'},
    {"Comma", vkComma, ',', '<'},
    {"Period", vkPeriod, '.', '>'},
    {"Slash", vkSlash, '/', '?'},
    {"Semicolon", vkSemicolon, ';', ':'},
    {"Quote", vkQuote, '\'', '"'},
    {"LeftBracket", vkLeftBracket, '[', '{'},
    {"RightBracket", vkRightBracket, ']', '}'},
    {"Backslash", vkBackslash, '\\', '|'},
    {"Backquote", vkBackquote, '`', '~'},
    {"Del", VK_DELETE, 0, 0},
    {"Ins", VK_INSERT, 0, 0},
    {"PgUp", VK_PRIOR, 0, 0},
    {"PgDn", VK_NEXT, 0, 0},
}};

// Indexed by the digit itself: position 0 is ')' and position 2 is '@'.
constexpr std::string_view shiftedDigits = ")!@#$%^&*(";

// The text must be longer than the tail, so ".png" alone does not count as a file name.
bool endsWithNoCase(std::string_view text, std::string_view tail)
{
    return text.size() > tail.size() && ansiEqualNoCase(text.substr(text.size() - tail.size()), tail);
}

// Thrown while reading one line; parseScript adds the line number.
struct LineError {
    std::string message;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Runs of blanks give no empty words. The words point into line itself, which parseLine needs to
// find where typed text starts.
std::vector<std::string_view> splitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        // Trailing blanks bring start to the end of the line, where there is no word to add.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The arguments of one event, taken in order, with errors that name the event.
class Arguments {
public:
    // event_ and the words are views, so this object must not outlive the line it was made from.
    Arguments(std::string_view event, std::vector<std::string_view> words) : event_(event), words_(std::move(words)) {}

    bool more() const { return next_ < words_.size(); }
    // Valid only while more() is true.
    std::string_view peek() const { return words_[next_]; }

    std::string_view take(std::string_view what)
    {
        if (!more()) fail("missing " + std::string(what));
        return words_[next_++];
    }

    // Takes the next word; the overload below reads a word already taken, such as the id after
    // '#'. The range must fit T, as the checked value is simply cast to it.
    template <typename T> T number(std::string_view what, long long lo, long long hi)
    {
        return number<T>(take(what), what, lo, hi);
    }

    template <typename T> T number(std::string_view word, std::string_view what, long long lo, long long hi)
    {
        long long value = 0;
        // The whole word must be a decimal number: "12px" stops before the word's end, "+5" does
        // not parse, and a value too big for long long sets ec. All of them get the same message
        // as a number out of range.
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (word.empty() || ec != std::errc() || end != word.data() + word.size() || value < lo || value > hi)
            fail("expected " + std::string(what) + " " + std::to_string(lo) + ".." + std::to_string(hi) + ", got '" +
                 std::string(word) + "'");
        return T(value);
    }

    void end() const
    {
        if (more()) fail("unexpected '" + std::string(peek()) + "'");
    }

    [[noreturn]] void fail(const std::string &message) const { throw LineError{std::string(event_) + ": " + message}; }

private:
    std::string_view event_;
    std::vector<std::string_view> words_;
    std::size_t next_ = 0;
};

// The position in the list is the button number ScriptEvent uses: 0 left, 1 right, 2 middle.
std::optional<int> buttonFromName(std::string_view name)
{
    constexpr std::array<std::string_view, 3> names{"left", "right", "middle"};
    for (std::size_t i = 0; i < names.size(); ++i)
        if (ansiEqualNoCase(name, names[i])) return int(i);
    return std::nullopt;
}

int button(Arguments &args)
{
    std::string_view word = args.take("button");
    std::optional<int> b = buttonFromName(word);
    if (!b) args.fail("expected left, right or middle, got '" + std::string(word) + "'");
    return *b;
}

constexpr long long coordinateMin = -32768, coordinateMax = 32767;

// Two forms: "click X Y [button]" and "click #ID [DX DY] [button] [if-present]". Words left over
// are reported by parseLine's end().
void parseClick(Arguments &args, ScriptEvent &e)
{
    std::string_view first = args.take("X or #ID");
    if (first.starts_with('#')) {
        e.kind = ScriptEvent::Kind::ClickControl;
        // The range takes a 16-bit id written signed or unsigned. The number is kept as written,
        // so -1 and 65535 remain different ids.
        e.controlId = args.number<int>(first.substr(1), "a control id", -32768, 65535);
        // Whatever is neither a button nor "if-present" must begin an offset, so a misspelt button
        // here is reported as a bad DX.
        if (args.more() && !buttonFromName(args.peek()) && !ansiEqualNoCase(args.peek(), "if-present")) {
            e.hasOffset = true;
            e.x = args.number<int>("DX", coordinateMin, coordinateMax);
            e.y = args.number<int>("DY", coordinateMin, coordinateMax);
        }
        // The button has to come before "if-present"; one after it is left over and refused.
        if (args.more() && !ansiEqualNoCase(args.peek(), "if-present")) e.button = button(args);
        // A click that is left out when the control is not there, where a plain one ends the run.
        if (args.more() && ansiEqualNoCase(args.peek(), "if-present")) {
            args.take("if-present");
            e.ifPresent = true;
        }
        return;
    }
    e.kind = ScriptEvent::Kind::Click;
    e.x = args.number<int>(first, "X", coordinateMin, coordinateMax);
    e.y = args.number<int>("Y", coordinateMin, coordinateMax);
    if (args.more()) e.button = button(args);
}

// "Shift+Ctrl+A": modifiers in any order and case, then the key.
KeyChord parseChord(Arguments &args, std::string_view spec)
{
    KeyChord chord;
    std::string_view rest = spec;
    // Each pass takes one modifier off the front, and what follows the last '+' is the key. The
    // plus character therefore has to be written as "Shift+Equals".
    for (auto plus = rest.find('+'); plus != std::string_view::npos; plus = rest.find('+')) {
        std::string_view modifier = rest.substr(0, plus);
        bool *flag = ansiEqualNoCase(modifier, "Shift")                                         ? &chord.shift
                     : ansiEqualNoCase(modifier, "Ctrl") || ansiEqualNoCase(modifier, "Control") ? &chord.control
                     : ansiEqualNoCase(modifier, "Alt")                                       ? &chord.alt
                                                                                          : nullptr;
        if (!flag) args.fail("unknown modifier '" + std::string(modifier) + "' in '" + std::string(spec) + "'");
        // This catches "Ctrl+Control+A" as well, since both names lead to the same flag.
        if (*flag) args.fail("'" + std::string(modifier) + "' given twice in '" + std::string(spec) + "'");
        *flag = true;
        rest.remove_prefix(plus + 1);
    }
    if (rest.empty()) args.fail("missing key after '+' in '" + std::string(spec) + "'");
    chord.virtualKey = virtualKeyFromName(std::string(rest));
    if (!chord.virtualKey) args.fail("unknown key '" + std::string(rest) + "'");
    // A modifier pressed while others are held is held with them, so the
    // flags always name every key that is down at the chord's peak.
    bool anyModifier = chord.shift || chord.control || chord.alt;
    if (anyModifier) {
        // "Ctrl+Shift" gives the key VK_SHIFT with both control and shift set, while "Shift" alone
        // leaves all flags clear. "Shift+Shift" gets past the loop, which saw only one modifier,
        // and is refused here.
        bool *own = chord.virtualKey == VK_SHIFT     ? &chord.shift
                    : chord.virtualKey == VK_CONTROL ? &chord.control
                    : chord.virtualKey == VK_MENU    ? &chord.alt
                                                     : nullptr;
        if (own && *own) args.fail("'" + std::string(rest) + "' given twice in '" + std::string(spec) + "'");
        if (own) *own = true;
    }
    return chord;
}

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool decodeUtf8(std::string_view bytes, std::vector<char32_t> &out)
{
    // Returns false at the first malformed sequence, with the characters before it already in out,
    // so out is of use only when the result is true.
    for (std::size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        // The leading bits give the sequence length; 0 marks a byte that cannot start one, such as
        // a stray continuation byte.
        int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (!length || i + length > bytes.size()) return false;
        // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. The bytes E2 82 AC give 0x2, then 0x82, then 0x20AC.
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            auto cont = static_cast<unsigned char>(bytes[i + k]);
            if ((cont & 0xC0) != 0x80) return false;
            c = (c << 6) | (cont & 0x3F);
        }
        // The smallest value that needs each length; C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        constexpr std::array<char32_t, 5> smallest{0, 0, 0x80, 0x800, 0x10000};
        if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        out.push_back(c);
        i += length;
    }
    return true;
}

// Code page 1252 bytes 0x80..0x9F that stand for characters (the other five are unassigned).
constexpr std::array<std::pair<char32_t, unsigned char>, 27> upper1252{{
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
    {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
    {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
    {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
}};

std::optional<unsigned char> ansiFromUnicode(char32_t c)
{
    // In these ranges the code page and Unicode have the same numbers. The control characters 0x80
    // to 0x9F are not in the table either, so they yield nothing.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (const auto &[unicode, ansi] : upper1252)
        if (unicode == c) return ansi;
    return std::nullopt;
}

// Scripts are usually UTF-8, the program's text is ANSI: convert when the
// text is UTF-8 beyond ASCII, take other bytes as ANSI already.
std::string ansiText(std::string_view text)
{
    std::vector<char32_t> chars;
    // Equal counts mean every character took one byte, which is plain ASCII and needs no
    // conversion. A lone byte E9 announces two more that are not there, so it fails to decode and
    // is kept as ANSI.
    if (!decodeUtf8(text, chars) || chars.size() == text.size()) return std::string(text);
    std::string out;
    out.reserve(chars.size()); // one buffer, no copies left behind by growth
    for (char32_t c : chars) {
        std::optional<unsigned char> b = ansiFromUnicode(c);
        if (!b) {
            char code[16];
            // At least four digits, so 0x416 is shown as U+0416.
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            throw LineError{"type: " + std::string(code) + " has no Windows-1252 form"};
        }
        out += char(*b);
    }
    return out;
}

// Reads one non-blank, non-comment line.
ScriptEvent parseLine(std::string_view line, const std::vector<std::string_view> &words)
{
    // words must hold at least one word, and its views must point into line.
    ScriptEvent e;
    std::string_view name = words[0];
    Arguments args(name, std::vector<std::string_view>(words.begin() + 1, words.end()));
    if (ansiEqualNoCase(name, "wait")) {
        e.kind = ScriptEvent::Kind::Wait;
        e.waitMs = args.number<uint32_t>("milliseconds", 0, 0xFFFFFFFFLL);
    } else if (ansiEqualNoCase(name, "move")) {
        e.kind = ScriptEvent::Kind::Move;
        e.x = args.number<int>("X", coordinateMin, coordinateMax);
        e.y = args.number<int>("Y", coordinateMin, coordinateMax);
    } else if (ansiEqualNoCase(name, "click")) {
        parseClick(args, e);
    } else if (ansiEqualNoCase(name, "key")) {
        e.kind = ScriptEvent::Kind::Key;
        e.key = parseChord(args, args.take("key"));
    } else if (ansiEqualNoCase(name, "type")) {
        // The text is everything after the one blank that follows the word,
        // inner and outer blanks included.
        e.kind = ScriptEvent::Kind::Type;
        // For "type hi" this is 0 + 4 + 1 = 5, the 'h'. With two blanks after the word, the second
        // belongs to the text.
        std::size_t start = std::size_t(name.data() - line.data()) + name.size() + 1;
        // Both a bare "type" and one followed by a single blank end up here.
        if (start >= line.size()) args.fail("missing text");
        e.text = ansiText(line.substr(start));
        // Returns before end(), which would refuse the text as unused arguments.
        return e;
    } else if (ansiEqualNoCase(name, "snapshot")) {
        e.kind = ScriptEvent::Kind::Snapshot;
        std::string_view file = args.take("file name");
        // The name is a single word, so it cannot contain blanks.
        if (!endsWithNoCase(file, ".png")) args.fail("expected a file name ending in .png, got '" + std::string(file) + "'");
        e.text = std::string(file);
    } else if (ansiEqualNoCase(name, "deactivate")) {
        e.kind = ScriptEvent::Kind::Deactivate;
    } else if (ansiEqualNoCase(name, "activate")) {
        e.kind = ScriptEvent::Kind::Activate;
    } else if (ansiEqualNoCase(name, "resize")) {
        e.kind = ScriptEvent::Kind::Resize;
        e.x = args.number<int>("width", 1, 8192);
        e.y = args.number<int>("height", 1, 8192);
    } else {
        throw LineError{"unknown event '" + std::string(name) + "'"};
    }
    // Extra words are an error for every event that gets here, rather than being ignored.
    args.end();
    return e;
}

} // namespace

ParsedScript parseScript(std::string_view script)
{
    // Typed text may be a password: the events are parsed from views of the
    // caller's buffer and moved without leaving copies of it behind.
    std::vector<ScriptEvent> events;
    // One slot for each line is the most that can be needed, so push_back never reallocates.
    // Growth would move the events and could leave short texts behind in the freed block.
    events.reserve(std::size_t(std::count(script.begin(), script.end(), '\n')) + 1);
    std::size_t pos = 0;
    for (int number = 1; pos < script.size(); ++number) {
        const std::size_t nl = script.find('\n', pos);
        std::string_view text = script.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // A last line without a newline moves pos to the end, which stops the loop; a final
        // newline does not produce another line.
        pos = nl == std::string_view::npos ? script.size() : nl + 1;
        if (number == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3); // a UTF-8 byte order mark
        // Without this, text from a file with CRLF line ends would be typed with a carriage return
        // at its end.
        if (text.ends_with('\r')) text.remove_suffix(1);
        std::vector<std::string_view> words = splitWords(text);
        // A '#' begins a comment only as the first character of the first word, so "click #5"
        // keeps its id. Skipped lines are still counted, which keeps the reported numbers true to
        // the script.
        if (words.empty() || words[0].starts_with('#')) continue;
        try {
            ScriptEvent e = parseLine(text, words);
            e.line = number;
            events.push_back(std::move(e));
            wipe(e.text); // a short text stays in the moved-from event's own storage
        } catch (const LineError &error) {
            // The first bad line ends the parse; no partial list of events is returned.
            return ScriptError{number, error.message};
        }
    }
    return events;
}

ParsedScript parseScript(std::istream &in)
{
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The result holds no views into text, so the buffer can be wiped as soon as this returns.
    ParsedScript parsed = parseScript(std::string_view(text));
    wipe(text);
    return parsed;
}

// Single letters and digits are tried first, so "F" is the letter and only longer names can be
// function keys.
int virtualKeyFromName(const std::string &name)
{
    if (name.size() == 1) {
        char c = name[0];
        // Letter and digit keys have the codes of 'A' to 'Z' and '0' to '9', so a small letter
        // only needs raising.
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    }
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        // "F12" gives VK_F1 + 11. "F05" and "F13" are refused here, match nothing in the table and
        // end as 0.
        if (ec == std::errc() && end == name.data() + name.size() && name[1] != '0' && n >= 1 && n <= 12)
            return VK_F1 + n - 1;
    }
    for (const NamedKey &key : namedKeys)
        if (ansiEqualNoCase(name, key.name)) return key.virtualKey;
    return 0;
}

char characterForKey(int virtualKey, bool shift)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z') return char(shift ? virtualKey : virtualKey + 32);
    // With Shift, '2' picks position 2 of shiftedDigits, which is '@'.
    if (virtualKey >= '0' && virtualKey <= '9') return shift ? shiftedDigits[virtualKey - '0'] : char(virtualKey);
    // Keys that type nothing have 0 in both columns, and keys missing from the table also give 0.
    for (const NamedKey &key : namedKeys)
        if (key.virtualKey == virtualKey) return shift ? key.shifted : key.plain;
    return 0;
}

// Searches characterForKey backwards, so the two cannot disagree: '!' is found as the key '1' with
// Shift. Control and alt are never set in the result.
KeyChord chordForCharacter(unsigned char c)
{
    // Every key that types something, unshifted first so a character both
    // states type (Space, Enter) comes without Shift.
    auto typedBy = [c](int vk) -> std::optional<KeyChord> {
        // The test for c != 0 is needed because 0 is what keys without a character return;
        // otherwise the first such key would match.
        for (bool shift : {false, true})
            if (characterForKey(vk, shift) == char(c) && c != 0) return KeyChord{vk, shift, false, false};
        return std::nullopt;
    };
    // The range also crosses the codes between '9' and 'A'. No key in the table has them, so they
    // give 0 and never match.
    for (int vk = '0'; vk <= 'Z'; ++vk)
        if (auto chord = typedBy(vk)) return *chord;
    for (const NamedKey &key : namedKeys)
        if (auto chord = typedBy(key.virtualKey)) return *chord;
    return KeyChord{};
}

} // namespace platform

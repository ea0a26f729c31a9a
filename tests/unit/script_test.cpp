/*
 * Checks the script parser and the mappings between key names, characters and virtual keys, almost
 * wholly through tables of input and expected result. The parsing tests feed text through parse,
 * which returns a variant holding either the list of events or one ScriptError, and each test
 * checks which alternative it got before reading it. Expected events are built by event and its
 * wrappers keyEvent and typeEvent, which start from a default ScriptEvent and change only the
 * fields a case names. The key tests call the mapping functions directly, with virtual key 0
 * meaning that there is no such key.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "backend/script.h"

namespace platform {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScriptEvent. Without it a failed comparison of two events would not show their fields by name.
void PrintTo(const ScriptEvent &e, std::ostream *os)
{
    *os << "{kind=" << int(e.kind) << " line=" << e.line << " wait=" << e.waitMs << " x=" << e.x << " y=" << e.y
        << " button=" << e.button << " id=" << e.controlId << " offset=" << e.hasOffset << " key=" << e.key.virtualKey
        << (e.key.shift ? "+S" : "") << (e.key.control ? "+C" : "") << (e.key.alt ? "+A" : "") << " text='";
    // Reading the bytes as unsigned keeps those from 0x80 up positive, so 0xE9 prints as \xe9 and
    // a tab as \x9. Going back to std::dec matters because the hex setting would otherwise stay on
    // the stream and change later numbers.
    for (unsigned char c : e.text) {
        if (c >= 0x20 && c < 0x7F) *os << c;
        else *os << "\\x" << std::hex << int(c) << std::dec;
    }
    *os << "'}";
}

} // namespace platform

namespace {

using platform::KeyChord;
using platform::ParsedScript;
using platform::ScriptError;
using platform::ScriptEvent;
using Kind = ScriptEvent::Kind;

// Adds no line ending of its own, so each caller decides whether the last line ends in a newline
// or at the end of input.
ParsedScript parse(const std::string &text)
{
    std::istringstream in(text);
    return platform::parseScript(in);
}

// Shared by the parsing table and the character table, so that both expect the same code for the
// same key.
constexpr int vkQuote = 0xDE, vkBackquote = 0xC0, vkMinus = 0xBD;

// Fields that change leaves alone keep their defaults in the expected event. The line is 1 because
// every case built this way is a one-line script.
ScriptEvent event(Kind kind, auto change)
{
    ScriptEvent e;
    e.kind = kind;
    e.line = 1;
    change(e);
    return e;
}

// The flags follow the order of KeyChord's members, not the order in the script: "key
// Alt+Control+Delete" is expected as VK_DELETE, false, true, true.
ScriptEvent keyEvent(int vk, bool shift = false, bool control = false, bool alt = false)
{
    return event(Kind::Key, [&](ScriptEvent &e) { e.key = KeyChord{vk, shift, control, alt}; });
}

// The text is given as the bytes expected after conversion, not as written in the script: C3 A9 in
// a UTF-8 line becomes the single byte E9.
ScriptEvent typeEvent(std::string text)
{
    return event(Kind::Type, [&](ScriptEvent &e) { e.text = text; });
}

// The line is stored without its newline, which the test adds, so it can also serve as the trace
// label.
struct LineCase {
    std::string line;
    ScriptEvent expected;
};

TEST(ScriptParse, EveryEventForm)
{
    auto none = [](ScriptEvent &) {};
    // Some rows differ only in small ways. "click #5 0 0 middle" leaves x and y at 0, so hasOffset
    // alone tells it from a click without an offset. In "type  x" one space separates and the
    // second belongs to the text. "key Alt" has the alt flag clear, while in "key Shift+Alt" the
    // same key also sets it.
    const std::vector<LineCase> cases = {
        {"wait 0", event(Kind::Wait, none)},
        {"wait 4294967295", event(Kind::Wait, [](ScriptEvent &e) { e.waitMs = 4294967295u; })},
        {"  WAIT\t60  ", event(Kind::Wait, [](ScriptEvent &e) { e.waitMs = 60; })},
        {"move 10 20", event(Kind::Move, [](ScriptEvent &e) { e.x = 10, e.y = 20; })},
        {"move -5 32767", event(Kind::Move, [](ScriptEvent &e) { e.x = -5, e.y = 32767; })},
        {"click 1 2", event(Kind::Click, [](ScriptEvent &e) { e.x = 1, e.y = 2; })},
        {"click 1 2 right", event(Kind::Click, [](ScriptEvent &e) { e.x = 1, e.y = 2, e.button = 1; })},
        {"click 1 2 MIDDLE", event(Kind::Click, [](ScriptEvent &e) { e.x = 1, e.y = 2, e.button = 2; })},
        {"click 1 2 left", event(Kind::Click, [](ScriptEvent &e) { e.x = 1, e.y = 2; })},
        {"click #1", event(Kind::ClickControl, [](ScriptEvent &e) { e.controlId = 1; })},
        {"click #-1 3 4",
         event(Kind::ClickControl, [](ScriptEvent &e) { e.controlId = -1, e.hasOffset = true, e.x = 3, e.y = 4; })},
        {"click #1002 right", event(Kind::ClickControl, [](ScriptEvent &e) { e.controlId = 1002, e.button = 1; })},
        {"click #5 0 0 middle", event(Kind::ClickControl,
                                      [](ScriptEvent &e) { e.controlId = 5, e.hasOffset = true, e.button = 2; })},
        {"key A", keyEvent('A')},
        {"key z", keyEvent('Z')},
        {"key 0", keyEvent('0')},
        {"key F1", keyEvent(VK_F1)},
        {"key f12", keyEvent(VK_F12)},
        {"key F10", keyEvent(VK_F10)},
        {"key Enter", keyEvent(VK_RETURN)},
        {"key esc", keyEvent(VK_ESCAPE)},
        {"key Tab", keyEvent(VK_TAB)},
        {"key Space", keyEvent(VK_SPACE)},
        {"key Backspace", keyEvent(VK_BACK)},
        {"key PageDown", keyEvent(VK_NEXT)},
        {"key pageup", keyEvent(VK_PRIOR)},
        {"key Quote", keyEvent(vkQuote)},
        {"key Backquote", keyEvent(vkBackquote)},
        {"key Shift+Minus", keyEvent(vkMinus, true)},
        {"key shift+ctrl+ALT+F12", keyEvent(VK_F12, true, true, true)},
        {"key Alt+Control+Delete", keyEvent(VK_DELETE, false, true, true)},
        {"key Ctrl+A", keyEvent('A', false, true)},
        // A modifier on its own is a plain key; after others it is held with them.
        {"key Alt", keyEvent(VK_MENU)},
        {"key Shift", keyEvent(VK_SHIFT)},
        {"key Ctrl", keyEvent(VK_CONTROL)},
        {"key Shift+Alt", keyEvent(VK_MENU, true, false, true)},
        {"type hello  world ", typeEvent("hello  world ")},
        {"type  x", typeEvent(" x")},
        {"type\tab", typeEvent("ab")},
        {"type # not a comment", typeEvent("# not a comment")},
        {"  type a", typeEvent("a")},
        {"type caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8", typeEvent("caf\xE9 \x80 \x9F")},
        {"type caf\xE9", typeEvent("caf\xE9")},          // not UTF-8: already ANSI
        {"type \xC3\xA9\xE9", typeEvent("\xC3\xA9\xE9")}, // mixed, so not UTF-8 as a whole
        {"type \xC0\xAF", typeEvent("\xC0\xAF")},         // overlong form: not UTF-8
        {"snapshot out.png", event(Kind::Snapshot, [](ScriptEvent &e) { e.text = "out.png"; })},
        {"snapshot dir/A.PNG", event(Kind::Snapshot, [](ScriptEvent &e) { e.text = "dir/A.PNG"; })},
        {"deactivate", event(Kind::Deactivate, [](ScriptEvent &) {})},
        {"Activate", event(Kind::Activate, [](ScriptEvent &) {})},
        {"resize 800 600", event(Kind::Resize, [](ScriptEvent &e) { e.x = 800, e.y = 600; })},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.line);
        ParsedScript parsed = parse(c.line + "\n");
        // This must stop the test, since std::get on the wrong alternative throws. The message
        // after << is evaluated only on failure, so reading ScriptError there does no harm when
        // parsing succeeded.
        ASSERT_TRUE(std::holds_alternative<std::vector<ScriptEvent>>(parsed)) << std::get<ScriptError>(parsed).message;
        const auto &events = std::get<std::vector<ScriptEvent>>(parsed);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], c.expected);
    }
}

TEST(ScriptParse, CommentsBlankLinesAndLineNumbers)
{
    const std::string script = "\xEF\xBB\xBF# a script\r\n"
                               "\r\n"
                               "wait 100\r\n"
                               "   \t\n"
                               "   # indented comment\n"
                               "#wait 5\n"
                               "type a b\r\n"
                               "key Esc"; // no final newline
    ParsedScript parsed = parse(script);
    ASSERT_TRUE(std::holds_alternative<std::vector<ScriptEvent>>(parsed)) << std::get<ScriptError>(parsed).message;
    const auto &events = std::get<std::vector<ScriptEvent>>(parsed);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::Wait);
    EXPECT_EQ(events[0].line, 3);
    EXPECT_EQ(events[1].text, "a b"); // the CR of a CRLF line is not text
    EXPECT_EQ(events[1].line, 7);
    EXPECT_EQ(events[2].key.virtualKey, VK_ESCAPE);
    EXPECT_EQ(events[2].line, 8);

    // An empty script is a success with no events, not an error.
    EXPECT_TRUE(std::get<std::vector<ScriptEvent>>(parse("")).empty());
}

// The message is compared in full and does not contain the line number, which is checked
// separately and counts from 1.
struct ErrorCase {
    std::string script;
    int line;
    std::string message;
};

TEST(ScriptParse, ErrorsNameTheLine)
{
    // Messages quote the script's own spelling, so 'Shift+shift+A' reports 'shift', the second
    // one. A number after a control id starts an offset, hence "click #5 5" lacks DY. Valid UTF-8
    // with no Windows-1252 form is an error, unlike the invalid UTF-8 that the event table expects
    // to pass through as ANSI bytes.
    const std::vector<ErrorCase> cases = {
        {"jump 1 2", 1, "unknown event 'jump'"},
        {"\n# c\nwait", 3, "wait: missing milliseconds"},
        {"wait 1\nwait -1", 2, "wait: expected milliseconds 0..4294967295, got '-1'"},
        {"wait 4294967296", 1, "wait: expected milliseconds 0..4294967295, got '4294967296'"},
        {"wait 10 20", 1, "wait: unexpected '20'"},
        {"wait 5 # trailing", 1, "wait: unexpected '#'"}, // comments take whole lines only
        {"move 1", 1, "move: missing Y"},
        {"resize 0 10", 1, "resize: expected width 1..8192, got '0'"},
        {"resize 10", 1, "resize: missing height"},
        {"move 1 40000", 1, "move: expected Y -32768..32767, got '40000'"},
        {"move 1 2 3", 1, "move: unexpected '3'"},
        {"click", 1, "click: missing X or #ID"},
        {"click 1 2 up", 1, "click: expected left, right or middle, got 'up'"},
        {"click 1 2 left 3", 1, "click: unexpected '3'"},
        {"click #5 5", 1, "click: missing DY"},
        {"click #x", 1, "click: expected a control id -32768..65535, got 'x'"},
        {"click #", 1, "click: expected a control id -32768..65535, got ''"},
        {"click #5 1 2 3", 1, "click: expected left, right or middle, got '3'"},
        {"key", 1, "key: missing key"},
        {"key A B", 1, "key: unexpected 'B'"},
        {"key Meta+A", 1, "key: unknown modifier 'Meta' in 'Meta+A'"},
        {"key Shift+shift+A", 1, "key: 'shift' given twice in 'Shift+shift+A'"},
        {"key Alt+Alt", 1, "key: 'Alt' given twice in 'Alt+Alt'"},
        {"key Ctrl+", 1, "key: missing key after '+' in 'Ctrl+'"},
        {"key F13", 1, "key: unknown key 'F13'"},
        {"key F01", 1, "key: unknown key 'F01'"},
        {"key Shift+Foo", 1, "key: unknown key 'Foo'"},
        {"type", 1, "type: missing text"},
        {"type ", 1, "type: missing text"},
        {"type \xE4\xB8\xAD", 1, "type: U+4E2D has no Windows-1252 form"},
        {"type \xC2\x81", 1, "type: U+0081 has no Windows-1252 form"},
        {"snapshot", 1, "snapshot: missing file name"},
        {"snapshot a.bmp", 1, "snapshot: expected a file name ending in .png, got 'a.bmp'"},
        {"snapshot a.png b.png", 1, "snapshot: unexpected 'b.png'"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.script);
        ParsedScript parsed = parse(c.script);
        ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed));
        EXPECT_EQ(std::get<ScriptError>(parsed).line, c.line);
        EXPECT_EQ(std::get<ScriptError>(parsed).message, c.message);
    }
}

TEST(ScriptKeys, NamesToVirtualKeys)
{
    // The function takes one key name, so "Shift+A" is unknown here although the parser accepts
    // such chords. "F" is the letter key, while "F0" and "F13" fall just outside the function keys
    // F1 to F12.
    const std::vector<std::pair<std::string, int>> cases = {
        {"A", 'A'},          {"q", 'Q'},          {"9", '9'},         {"F1", VK_F1},      {"F9", VK_F9},
        {"F12", VK_F12},     {"ENTER", VK_RETURN}, {"Return", VK_RETURN}, {"Escape", VK_ESCAPE},
        {"Left", VK_LEFT},   {"right", VK_RIGHT}, {"Up", VK_UP},      {"Down", VK_DOWN},  {"Home", VK_HOME},
        {"End", VK_END},     {"Insert", VK_INSERT}, {"Delete", VK_DELETE}, {"Alt", VK_MENU},
        {"Comma", 0xBC},     {"Period", 0xBE},    {"Slash", 0xBF},    {"Semicolon", 0xBA}, {"Equals", 0xBB},
        {"LeftBracket", 0xDB}, {"RightBracket", 0xDD}, {"Backslash", 0xDC},
        // Unknown names.
        {"", 0},             {"F0", 0},           {"F13", 0},         {"F", 'F'},           {"AA", 0},
        {"Shift+A", 0},      {"!", 0},            {"F1x", 0},
    };
    for (const auto &[name, vk] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::virtualKeyFromName(name), vk);
    }
}

TEST(ScriptKeys, CharactersOfTheUsLayout)
{
    struct Case {
        unsigned char c;
        KeyChord chord;
    };
    // Only the key and shift are listed, as no character may need control or alt. Carriage return
    // maps to Enter but line feed has no key, and an empty chord stands for virtual key 0.
    const std::vector<Case> cases = {
        {'a', {'A', false}},      {'A', {'A', true}},       {'z', {'Z', false}},      {'0', {'0', false}},
        {'!', {'1', true}},       {')', {'0', true}},       {'@', {'2', true}},       {' ', {VK_SPACE, false}},
        {'\r', {VK_RETURN, false}}, {'\t', {VK_TAB, false}}, {'\b', {VK_BACK, false}}, {0x1B, {VK_ESCAPE, false}},
        {'-', {vkMinus, false}},  {'_', {vkMinus, true}},   {'~', {vkBackquote, true}}, {'"', {vkQuote, true}},
        {'\'', {vkQuote, false}}, {'+', {0xBB, true}},      {'|', {0xDC, true}},      {'{', {0xDB, true}},
        {'?', {0xBF, true}},      {':', {0xBA, true}},      {'<', {0xBC, true}},      {'>', {0xBE, true}},
        // No key: the backend delivers these as bare characters.
        {0xE9, {}},               {'\n', {}},               {0x7F, {}},               {0, {}},
    };
    for (const Case &c : cases) {
        // As a number the trace stays readable for control characters and bytes above ASCII.
        SCOPED_TRACE(int(c.c));
        KeyChord chord = platform::chordForCharacter(c.c);
        EXPECT_EQ(chord.virtualKey, c.chord.virtualKey);
        EXPECT_EQ(chord.shift, c.chord.shift);
        EXPECT_FALSE(chord.control || chord.alt);
    }

    // The two directions agree on every byte, and every printable ASCII
    // character has a key.
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        KeyChord chord = platform::chordForCharacter(static_cast<unsigned char>(c));
        // Bytes without a key have nothing to map back, so they skip the round trip. For '!' it
        // goes to '1' with shift and must return to '!'.
        if (chord.virtualKey) {
            EXPECT_EQ(static_cast<unsigned char>(platform::characterForKey(chord.virtualKey, chord.shift)), c);
        }
        // Covers 0x20 to 0x7E. Without it the round trip would also pass if no character had a key
        // at all.
        if (c >= 0x20 && c < 0x7F) {
            EXPECT_NE(chord.virtualKey, 0);
        }
    }

    // Keys that produce no character must give 0 with and without shift, and so must virtual key 0
    // itself.
    for (int vk : {VK_LEFT, VK_F1, VK_SHIFT, VK_MENU, VK_DELETE, VK_INSERT, 0})
        for (bool shift : {false, true}) EXPECT_EQ(platform::characterForKey(vk, shift), 0) << vk;
}

} // namespace

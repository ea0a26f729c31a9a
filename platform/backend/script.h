// Event scripts for the headless backend (--input FILE).
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

struct KeyChord {
    int virtualKey = 0; // VK_* code
    bool shift = false;
    bool control = false;
    bool alt = false;

    bool operator==(const KeyChord &) const = default;
};

struct ScriptEvent {
    // Deactivate and Activate: another program takes the input from this one, or gives it back.
    // Resize: the display's screen takes the size x by y.
    enum class Kind { Wait, Move, Click, ClickControl, Key, Type, Snapshot, Deactivate, Activate, Resize };
    Kind kind = Kind::Wait;
    int line = 0;          // 1-based line in the script
    uint32_t waitMs = 0;   // Wait
    int x = 0, y = 0;      // Move, Click: screen position; ClickControl: offset when hasOffset; Resize: size
    int button = 0;        // Click, ClickControl: 0 left, 1 right, 2 middle
    int controlId = 0;     // ClickControl
    bool hasOffset = false;
    bool ifPresent = false; // ClickControl: skipped, not an error, when the control is not there
    KeyChord key;          // Key
    std::string text;      // Type: ANSI (Windows-1252) bytes; Snapshot: file name

    bool operator==(const ScriptEvent &) const = default;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

using ParsedScript = std::variant<std::vector<ScriptEvent>, ScriptError>;

ParsedScript parseScript(std::string_view script);
ParsedScript parseScript(std::istream &in);

// The virtual key for a key name such as "A", "F1", "Enter" (case-insensitive); 0 when unknown.
int virtualKeyFromName(const std::string &name);
// The character a key types with the given shift state (US layout), 0 for none.
char characterForKey(int virtualKey, bool shift);
// The key chord that types an ANSI character (US layout); virtualKey 0 when none.
KeyChord chordForCharacter(unsigned char c);

} // namespace platform

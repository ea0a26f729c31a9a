// The event-script parser: any bytes give either events or one error, never
// a crash.  Events carry their line numbers in order; an error names a line
// of the script.  Key names and the characters they type agree both ways.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <variant>

#include "backend/script.h"

namespace {

void require(bool ok, const char *what)
{
    if (ok) return;
    std::fprintf(stderr, "script fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    int lines = 0;
    for (char c : bytes) lines += c == '\n';
    if (!bytes.empty() && bytes.back() != '\n') ++lines;

    std::istringstream in(bytes);
    const platform::ParsedScript parsed = platform::parseScript(in);
    if (const auto *error = std::get_if<platform::ScriptError>(&parsed)) {
        require(error->line >= 1 && error->line <= lines, "the error names no line of the script");
        require(!error->message.empty(), "an error without a message");
    } else {
        int last = 0;
        for (const platform::ScriptEvent &e : std::get<std::vector<platform::ScriptEvent>>(parsed)) {
            require(e.line > last && e.line <= lines, "event lines out of order");
            last = e.line;
            switch (e.kind) {
            case platform::ScriptEvent::Kind::Type: require(!e.text.empty(), "type without text"); break;
            case platform::ScriptEvent::Kind::Snapshot: require(e.text.size() > 4, "snapshot without a file"); break;
            case platform::ScriptEvent::Kind::Key: require(e.key.virtualKey != 0, "key without a key"); break;
            case platform::ScriptEvent::Kind::Click:
            case platform::ScriptEvent::Kind::ClickControl:
                require(e.button >= 0 && e.button <= 2, "no such button");
                break;
            default: break;
            }
        }
    }

    // Every character a key types is typed by the chord the parser picks for it.
    for (std::size_t i = 0; i < size && i < 64; ++i) {
        const platform::KeyChord chord = platform::chordForCharacter(data[i]);
        if (chord.virtualKey)
            require(platform::characterForKey(chord.virtualKey, chord.shift) == char(data[i]),
                    "the chord for a character types another");
    }
    // A word of the input as a key name.
    const std::string word = bytes.substr(0, bytes.find_first_of(" \t\r\n"));
    if (word.size() <= 16) {
        const int vk = platform::virtualKeyFromName(word);
        require(vk >= 0 && vk <= 0xFF, "a key name gave no virtual key");
    }
    return 0;
}

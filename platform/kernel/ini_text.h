// The pure profile text: parses and edits the bytes of one profile file
// ("control.ini") and knows nothing of the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ini {

// Drops spaces and tabs at both ends.
std::string_view trimBlanks(std::string_view text);
// Drops one pair of double quotes around the whole text.
std::string_view unquote(std::string_view text);
// The integer of a profile value (already trimmed): optional sign, then "0x"
// and hex digits or decimal digits, as far as they go; no digits give 0.
// Wraps on 32 bits; the result is the low 16 bits.
uint16_t parseInt(std::string_view text);

// Names the editing functions accept.  A section name must not contain a line
// end or ']'; a key must not be empty after trimming, contain a line end or
// '=', or start with '[' or ';'; a value must not contain a line end.
bool validSectionName(std::string_view section);
bool validKeyName(std::string_view key);
bool validValue(std::string_view value);

// One line of a profile file, as offsets into the file's bytes.
struct Line {
    enum class Kind : uint8_t { Blank, Comment, Section, Key, Other };
    Kind kind = Kind::Blank;
    std::size_t begin = 0;      // first byte of the line
    std::size_t contentEnd = 0; // end of the text before the line end
    std::size_t end = 0;        // after the line end ("\r\n", "\n" or "\r"), if any
    std::string_view name;      // Section: the name; Key: the key; both trimmed
    std::string_view value;     // Key: everything after the first '=', untrimmed
};

// The bytes of one profile file.  Lookups follow the first section of a name
// and, in it, the first key of a name; lines before the first section belong
// to none.  Edits change only the lines they must and keep every other byte.
class IniText {
public:
    IniText() = default;
    explicit IniText(std::string bytes) : bytes_(std::move(bytes)) {}
    // The bytes may hold a stored password: no copy of them outlives the text.
    ~IniText();
    IniText(const IniText &) = default;
    IniText(IniText &&) = default;
    IniText &operator=(const IniText &) = default;
    IniText &operator=(IniText &&) = default;

    const std::string &bytes() const { return bytes_; }
    // "\r\n", "\n" or a lone "\r", after the first line end of the file;
    // "\r\n" without one.
    std::string_view lineEnd() const;
    // The lines after a UTF-8 byte order mark, which belongs to no line and
    // stays in place.
    std::vector<Line> lines() const;

    // The value with blanks and one pair of double quotes dropped; nullopt when
    // the section or the key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Names as spelt in the file, each name once (the first spelling).
    std::vector<std::string> sectionNames() const;
    std::vector<std::string> keyNames(std::string_view section) const;

    // Sets key to value (trimmed of blanks): an existing key's line becomes
    // "Key=value" with the file's spelling of the key and the line's own line
    // end; a new key goes after the last key line of its section; a new section
    // goes at the end of the file, after a blank line when the file does not
    // already end with one.  False (and no change) for invalid names or value.
    bool set(std::string_view section, std::string_view key, std::string_view value);
    // Removes every line of the key in the section.  True when a line went.
    bool removeKey(std::string_view section, std::string_view key);
    // Removes every section of the name, each from its header up to the next
    // header or the end of the file.  True when a line went.
    bool removeSection(std::string_view section);

private:
    std::size_t textStart() const; // 3 after a byte order mark, else 0
    void makeRoom(std::size_t extra);
    void insertText(std::size_t at, std::string_view text);
    void eraseText(std::size_t from, std::size_t to);

    std::string bytes_;
};

} // namespace platform::ini

// The profile files ("control.ini"): the settings store behind
// GetPrivateProfileInt, GetPrivateProfileString and WritePrivateProfileString.
//
// Two layers.  The pure one (namespace platform::ini) parses and edits the
// bytes of one file and knows nothing of the disk; the ProfileStore reads and
// replaces files inside the windows directory, with locking and crash-safe
// replacement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace ini {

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

} // namespace ini

// A file that exists but cannot be read (no permission, an I/O error, not a
// regular file, a symbolic link to nothing, larger than maxFileBytes, no
// memory to read it into) is never taken for a missing one, since its
// settings may be the ones that protect the screen: reads from it fail
// closed, and one line on stderr says why, once for each file and reason.
//
// Every look-up reads the file afresh, so another program's change counts at
// once; the bytes read are wiped after each look-up, since they hold the
// stored password.  Reading needs no more than reading the file needs: a
// windows directory that may be searched but not listed will do.
class ProfileStore {
public:
    enum class ReadStatus { Ok, Missing, Unreadable };
    // What GetPrivateProfileInt gives for every key of an unreadable file: a
    // flag reads as on, a count as its largest value.
    static constexpr unsigned unreadableInt = 0xFFFF;
    // Larger files are unreadable (Windows 3.1's were a few KB).
    static constexpr std::size_t maxFileBytes = std::size_t(1) << 20;

    explicit ProfileStore(std::filesystem::path windowsDirectory);

    const std::filesystem::path &windowsDirectory() const { return directory_; }

    // GetPrivateProfileInt: the value as an unsigned 16-bit number, or the
    // default (its low 16 bits) when the file, section or key is missing or the
    // value is empty; unreadableInt when the file cannot be read.
    unsigned getInt(const char *section, const char *key, int defaultValue, const char *fileName) const;
    // GetPrivateProfileString: copies the value, or the default text when the
    // key is missing, cut to size - 1 characters and a NUL; returns the number
    // of characters copied.  A null key lists the section's keys, a null section
    // the file's sections, each name NUL-terminated and the list ended by a
    // second NUL (cut to size - 2 characters and two NULs).  A file that cannot
    // be read gives the empty text (or list) and -1, so that a caller that
    // compares what it read can refuse.
    int getString(const char *section, const char *key, const char *defaultText, char *buffer, int size,
                  const char *fileName) const;
    // WritePrivateProfileString: a null key removes the section, a null text
    // the key.  Replaces the file atomically under an exclusive lock on the
    // windows directory, keeping its owner and mode (refused when the owner
    // cannot be kept); a symbolic link stays and the file it names is replaced
    // in its own directory (a link to nothing gets the file it names).  A file
    // that cannot be read is not written.  On any failure the old file stays
    // as it was.
    // failBeforeRename, when given, is asked just before the rename and a true
    // answer makes the write fail there (test support).
    bool writeString(const char *section, const char *key, const char *text, const char *fileName,
                     const std::function<bool()> &failBeforeRename = {});

    // Given the entry name and new bytes of every file a write is about to
    // replace, just before the rename; false fails the write, and the file
    // stays as it was (a copy kept elsewhere that cannot take the change).
    using WriteKeeper = std::function<bool(const std::string &entry, const std::string &bytes)>;
    void keepWrites(WriteKeeper keeper) { keeper_ = std::move(keeper); }
    // Asked before the bytes of a file are read into memory; true makes that
    // allocation fail (test support).
    void failAllocations(std::function<bool()> fail) { failAllocation_ = std::move(fail); }

    // The file's bytes; nullopt when the file is missing, unreadable, or the
    // name is refused (empty, "." or "..", a path separator, absolute).
    std::optional<std::string> readFile(const char *fileName) const;
    // The file's bytes and whether it was there; a refused name counts as
    // missing.  The caller wipes the bytes when done with them.
    ReadStatus read(const char *fileName, std::string &bytes) const;

private:
    bool rewrite(const char *section, const char *key, const char *text, const char *fileName,
                 const std::function<bool()> &failBeforeRename);
    static int copyString(const ini::IniText &text, const char *section, const char *key, const char *defaultText,
                          char *buffer, int size);
    void reportUnreadable(const char *fileName, const std::string &reason) const;

    std::filesystem::path directory_;
    mutable std::set<std::string> reported_; // files and reasons already on stderr
    WriteKeeper keeper_;
    std::function<bool()> failAllocation_;
};

} // namespace platform

// The profile files ("control.ini"): the settings store behind
// GetPrivateProfileInt, GetPrivateProfileString and WritePrivateProfileString.
//
// The store reads and replaces files inside the windows directory: the text
// of a file is edited by ini::IniText (kernel/ini_text.h), which knows nothing
// of the disk, and the file is replaced by kernel/atomic_file.h, which knows
// nothing of what it holds.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "kernel/atomic_file.h"
#include "kernel/ini_text.h"

namespace platform {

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
    using ReadStatus = atomic_file::ReadStatus;
    // What GetPrivateProfileInt gives for every key of an unreadable file: a
    // flag reads as on, a count as its largest value.
    static constexpr unsigned unreadableInt = 0xFFFF;
    // Larger files are unreadable (Windows 3.1's were a few KB).
    static constexpr std::size_t maxFileBytes = atomic_file::maxFileBytes;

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

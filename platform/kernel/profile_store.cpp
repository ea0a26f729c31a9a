/*
 * Answers profile look-ups and applies profile edits against files in one directory, reading the
 * file again on each call. Look-ups go through read, which separates a missing file from an
 * unreadable one, then hand the bytes to a temporary ini::IniText and copy the answer out. Edits
 * go through rewrite, which holds an exclusive directory lock from before the read until the
 * replacement, so no other writer taking that lock can slip in between. What carries over between
 * calls is the directory, the two hooks and the set of failures already reported.
 */
#include "kernel/profile_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "core/secrets/wipe.h"
#include "kernel/atomic_file.h"

#include <sys/file.h>
#include <sys/stat.h>

namespace platform {

using atomic_file::Fd;
using atomic_file::findEntry;
using atomic_file::lockDirectory;
using atomic_file::makeDirectories;
using atomic_file::openDirectory;
using atomic_file::openDirectoryToRead;
using atomic_file::Ownership;
using atomic_file::readEntry;
using atomic_file::replaceEntry;
using atomic_file::resolveTarget;

namespace {

// The program names files inside the windows directory only.
bool acceptableFileName(const char *name)
{
    if (!name || !*name) return false;
    const std::string_view n(name);
    if (n == "." || n == "..") return false;
    // Refusing both separators keeps directory_ / name directly inside the directory, and rules
    // out absolute paths such as "/etc/x".
    return n.find_first_of("/\\") == std::string_view::npos;
}

} // namespace

ProfileStore::ProfileStore(std::filesystem::path windowsDirectory) : directory_(std::move(windowsDirectory)) {}

ProfileStore::ReadStatus ProfileStore::read(const char *fileName, std::string &bytes) const
{
    if (!acceptableFileName(fileName) || directory_.empty()) return ReadStatus::Missing;
    bool lockable = false;
    const Fd dir = openDirectoryToRead(directory_, lockable);
    if (!dir) {
        // A directory that is there but cannot be searched may hold the file.
        if (errno == ENOENT) return ReadStatus::Missing;
        reportUnreadable(fileName, std::strerror(errno));
        return ReadStatus::Unreadable;
    }
    // The rename makes a write atomic for readers anyway; the shared lock only
    // keeps a read from overlapping a writer's whole read-modify-write, so a
    // directory that cannot be opened for it is read without.
    if (lockable) lockDirectory(dir.get(), LOCK_SH);
    struct stat st;
    std::string reason;
    const ReadStatus status =
        readEntry(dir.get(), findEntry(dir.get(), fileName), bytes, st, reason, failAllocation_);
    if (status == ReadStatus::Unreadable) reportUnreadable(fileName, reason);
    return status;
}

void ProfileStore::reportUnreadable(const char *fileName, const std::string &reason) const
{
    const std::string path = (directory_ / fileName).string();
    // The pair of path and reason is the set's key, so a program that polls a setting prints one
    // line, while a new reason for the same file prints again.
    if (!reported_.insert(path + '\n' + reason).second) return;
    std::fprintf(stderr, "frima: cannot read %s (%s); its settings count as protected and no password is accepted\n",
                 path.c_str(), reason.c_str());
}

std::optional<std::string> ProfileStore::readFile(const char *fileName) const
{
    std::string bytes;
    // Missing and unreadable both end as nullopt here; a caller that must tell them apart uses
    // read.
    if (read(fileName, bytes) != ReadStatus::Ok) return std::nullopt;
    return bytes;
}

namespace {

} // namespace

unsigned ProfileStore::getInt(const char *section, const char *key, int defaultValue, const char *fileName) const
{
    // A default of -1 becomes 65535, the same number as unreadableInt, so with that default the
    // two cases look alike to the caller.
    const unsigned fallback = static_cast<uint16_t>(defaultValue);
    if (!section || !key) return fallback;
    std::string bytes;
    // Declared after the string it refers to, so it is destroyed first and the string still exists
    // when it runs, on every return path.
    const WipeOnExit wipeBytes(bytes);
    std::optional<std::string> value;
    const WipeOnExit wipeValue(value);
    const ReadStatus status = read(fileName, bytes);
    if (status == ReadStatus::Unreadable) return unreadableInt;
    if (status == ReadStatus::Missing) return fallback;
    try {
        value = ini::IniText(std::move(bytes)).value(section, key);
    } catch (const std::bad_alloc &) {
        reportUnreadable(fileName, "out of memory");
        return unreadableInt;
    }
    // "Key=" gives the default, but "Key=abc" reaches parseInt and gives 0.
    if (!value || value->empty()) return fallback;
    return ini::parseInt(*value);
}

int ProfileStore::getString(const char *section, const char *key, const char *defaultText, char *buffer, int size,
                            const char *fileName) const
{
    // Without room for a single NUL the file is not even read, so the result is 0 here and not -1,
    // whatever the file's state.
    if (!buffer || size <= 0) return 0;
    auto refuse = [&] {
        buffer[0] = '\0';
        // A list request gets its second NUL too, so a caller walking the names stops at once.
        if (size > 1 && (!section || !key)) buffer[1] = '\0';
        return -1;
    };
    std::string bytes;
    const WipeOnExit wipeBytes(bytes);
    const ReadStatus status = read(fileName, bytes);
    if (status == ReadStatus::Unreadable) return refuse();
    try {
        // A missing file is treated as an empty text, so the default text and the empty list come
        // from the same code as for a missing key.
        return copyString(ini::IniText(status == ReadStatus::Ok ? std::move(bytes) : std::string()), section,
                          key, defaultText, buffer, size);
    } catch (const std::bad_alloc &) {
        reportUnreadable(fileName, "out of memory");
        return refuse();
    }
}

int ProfileStore::copyString(const ini::IniText &text, const char *section, const char *key,
                             const char *defaultText, char *buffer, int size)
{
    if (!section || !key) {
        // A null section wins over the key: the sections are listed even when a key is given.
        const std::vector<std::string> names = section ? text.keyNames(section) : text.sectionNames();
        std::string list;
        for (const std::string &n : names) {
            list += n;
            list += '\0';
        }
        if (list.empty()) {
            buffer[0] = '\0';
            if (size > 1) buffer[1] = '\0';
            return 0;
        }
        list += '\0';
        // Names "A" and "BC" make 6 bytes with all NULs. Size 6 takes them whole and returns 5,
        // leaving out only the final NUL; size 5 gets "A", NUL, "B" and two NULs, and returns 3.
        if (list.size() <= static_cast<std::size_t>(size)) {
            std::memcpy(buffer, list.data(), list.size());
            return static_cast<int>(list.size() - 1);
        }
        // With size 1, size - 2 would be negative and turn into a huge count in the memcpy below.
        if (size < 2) {
            buffer[0] = '\0';
            return 0;
        }
        std::memcpy(buffer, list.data(), static_cast<std::size_t>(size - 2));
        buffer[size - 2] = '\0';
        buffer[size - 1] = '\0';
        return size - 2;
    }

    std::optional<std::string> value = text.value(section, key);
    const WipeOnExit wipeValue(value);
    // A key that is present but empty gives the empty text, not the default, unlike getInt. The
    // view points into value or defaultText, so value must outlive it.
    const std::string_view result =
        value ? std::string_view(*value) : std::string_view(defaultText ? defaultText : "");
    const std::size_t n = std::min(result.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, result.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

bool ProfileStore::writeString(const char *section, const char *key, const char *text, const char *fileName,
                               const std::function<bool()> &failBeforeRename)
{
    try {
        return rewrite(section, key, text, fileName, failBeforeRename);
    } catch (const std::bad_alloc &) {
        return false; // before the rename, so the old file stays
    }
}

bool ProfileStore::rewrite(const char *section, const char *key, const char *text, const char *fileName,
                           const std::function<bool()> &failBeforeRename)
{
    // All arguments are checked before the disk is touched, so a refused write cannot create the
    // directory.
    if (!section || !acceptableFileName(fileName) || directory_.empty()) return false;
    if (!ini::validSectionName(section)) return false;
    if (key && !ini::validKeyName(key)) return false;
    if (key && text && !ini::validValue(text)) return false;
    const bool removing = !key || !text;

    Fd dir = openDirectory(directory_);
    if (!dir) {
        if (errno != ENOENT) return false;
        if (removing) return true; // nothing there to remove
        if (!makeDirectories(directory_)) return false;
        dir = openDirectory(directory_);
        if (!dir) return false;
    }
    // The lock is on the directory because the rename puts a new file in place of the old one, and
    // a lock on the old file would not hold back whoever opens the new one. Unlike a read, a write
    // does not go on without it.
    if (!lockDirectory(dir.get(), LOCK_EX)) return false;

    // Under the lock: the file as it is now, whatever other writers did.  A
    // symbolic link is followed to the file it names, which is rewritten in
    // its own directory.
    Fd targetDir;
    // The name within targetDir; entry stays the name within the windows directory, and that is
    // the one the keeper is given.
    std::string target;
    const std::string entry = findEntry(dir.get(), fileName);
    if (!resolveTarget(dir.get(), entry, targetDir, target)) return false;
    std::string old;
    const WipeOnExit wipeOld(old);
    struct stat st;
    std::string reason;
    const ReadStatus status = readEntry(targetDir.get(), target, old, st, reason, failAllocation_);
    if (status == ReadStatus::Unreadable) return false;

    ini::IniText edited(old);
    bool changed;
    if (!key) {
        changed = edited.removeSection(section);
    } else if (!text) {
        changed = edited.removeKey(section, key);
    } else {
        if (!edited.set(section, key, text)) return false;
        // Setting a value the file already holds leaves the bytes equal, so nothing is replaced
        // and the keeper is not asked. Removing from a missing file likewise succeeds without
        // creating it.
        changed = status == ReadStatus::Missing || edited.bytes() != old;
    }
    if (!changed) return true;

    // A rewrite keeps the file's owner and mode, or does not happen; a new
    // file belongs to the owner of its directory where the writer may give it.
    Ownership owner{st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), true};
    // The directory asked is the target's own, which a symbolic link may place elsewhere. Mode
    // 0600 keeps a new file, which may come to hold the password, readable by its owner alone.
    if (status == ReadStatus::Missing) {
        struct stat directory;
        if (::fstat(targetDir.get(), &directory) != 0) return false;
        owner = Ownership{directory.st_uid, directory.st_gid, 0600, false};
    }
    // True from this callback stops the replacement, so the keeper's answer is inverted. The test
    // hook comes first: when it fails the write, the keeper never hears of bytes that were not
    // stored.
    return replaceEntry(targetDir.get(), target, edited.bytes(), owner, [&] {
        if (failBeforeRename && failBeforeRename()) return true;
        return keeper_ && !keeper_(entry, edited.bytes());
    });
}

} // namespace platform

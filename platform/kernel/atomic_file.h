// Files replaced whole and atomically, on POSIX descriptors: the folder's
// lock, making folders, reading one entry of a folder (with a size cap, and
// symbolic links told from missing files) and replacing it with a temporary
// file renamed over it, keeping its owner and mode.  Knows nothing of what
// the files hold.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform::atomic_file {

// A descriptor owned: closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd(Fd &&other) noexcept : fd_(other.release()) {}
    Fd &operator=(Fd &&other) noexcept
    {
        reset();
        fd_ = other.fd_;
        other.fd_ = -1;
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Forgets the descriptor without closing it.
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

enum class ReadStatus { Ok, Missing, Unreadable };
// Larger files are unreadable.
constexpr std::size_t maxFileBytes = std::size_t(1) << 20;

Fd openDirectory(const std::filesystem::path &path);
// The directory for reading a file in it: opened for listing (which its lock
// needs) where that is allowed, else only for searching, which is all that
// reading a file by its name needs.  lockable tells which.
Fd openDirectoryToRead(const std::filesystem::path &path, bool &lockable);
// flock, retried when interrupted.
bool lockDirectory(int fd, int operation);
// mkdir -p, every directory made with mode 0700 and given to the owner of the
// directory it is made in where the writer may (root making a user's folder).
bool makeDirectories(const std::filesystem::path &path);

// The directory entry that names the file: the name itself when it exists,
// else the first (in byte order) entry equal to it without regard to case,
// else the name itself.
std::string findEntry(int dir, const char *name);

// Reads the file entry of dir; st receives its status when Ok, reason says
// why when Unreadable (an I/O error, no permission, not a regular file, a
// symbolic link to nothing, larger than maxFileBytes, no memory).  The bytes
// are read straight into one buffer, and wiped on failure.  failAllocation,
// when given, may make the buffer's allocation fail.
ReadStatus readEntry(int dir, const std::string &entry, std::string &bytes, struct stat &st, std::string &reason,
                     const std::function<bool()> &failAllocation);

// Where a rewrite of entry goes: the entry itself, or the end of its chain of
// symbolic links, so that the links stay and every name for the file sees the
// change.  dirOut is the directory that holds nameOut.
bool resolveTarget(int dir, const std::string &entry, Fd &dirOut, std::string &nameOut);

// Who owns the replacement and its mode.  required: a file that cannot get
// this owner is not written at all (the old file's owner must not change).
struct Ownership {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool required;
};

// Replaces entry in dir by a file of bytes with the given owner and mode: a
// temporary file beside it, written and synced, renamed over it, then the
// directory synced.  failBeforeRename, when given, is asked just before the
// rename and a true answer fails the replacement there.  On failure before
// the rename the old file is untouched and the temporary file is gone.
bool replaceEntry(int dir, const std::string &entry, const std::string &bytes, const Ownership &owner,
                  const std::function<bool()> &failBeforeRename);

} // namespace platform::atomic_file

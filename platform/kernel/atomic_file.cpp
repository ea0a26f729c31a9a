#include "kernel/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>

#include "core/secrets/wipe.h"
#include "kernel/ansi.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>

namespace platform::atomic_file {

Fd openDirectory(const std::filesystem::path &path)
{
    return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Fd openDirectoryToRead(const std::filesystem::path &path, bool &lockable)
{
    Fd dir = openDirectory(path);
    lockable = bool(dir);
#ifdef O_PATH
    if (!dir && errno == EACCES) dir = Fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
#endif
    return dir;
}

bool lockDirectory(int fd, int operation)
{
    while (::flock(fd, operation) != 0)
        if (errno != EINTR) return false;
    return true;
}

namespace {

// One directory made with mode 0700, belonging to the owner of the directory
// it is made in where the writer may give it (root making a user's folder),
// so that its user can still read what goes into it.
bool makeDirectory(const std::filesystem::path &path)
{
    if (::mkdir(path.c_str(), 0700) != 0) return errno == EEXIST;
    struct stat parent;
    if (::stat(path.parent_path().empty() ? "." : path.parent_path().c_str(), &parent) == 0)
        (void)::chown(path.c_str(), parent.st_uid, parent.st_gid);
    return true;
}

} // namespace

// mkdir -p, every directory made by makeDirectory.
bool makeDirectories(const std::filesystem::path &path)
{
    if (makeDirectory(path)) return true;
    if (errno != ENOENT) return false;
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty() || parent == path || !makeDirectories(parent)) return false;
    return makeDirectory(path);
}

std::string findEntry(int dir, const char *name)
{
    struct stat st;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return name;
    const int scanFd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scanFd < 0) return name;
    DIR *scan = ::fdopendir(scanFd);
    if (!scan) {
        ::close(scanFd);
        return name;
    }
    std::optional<std::string> best;
    while (const dirent *e = ::readdir(scan)) {
        if (ansiEqualNoCase(e->d_name, name) && (!best || *best > e->d_name)) best = e->d_name;
    }
    ::closedir(scan);
    return best ? *best : std::string(name);
}

namespace {

const char *const tooLarge = "larger than 1 MiB";

bool isSymbolicLink(int dir, const std::string &entry)
{
    struct stat st;
    return ::fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The rest of fd into bytes, read straight into one buffer sized for
// expected bytes and one more (which tells a file that grew): no chunk of the
// file stays behind on the stack or in a buffer given back unwiped.  False,
// with a reason, on a read error or past maxFileBytes.
bool readAll(int fd, std::size_t expected, std::string &bytes, std::string &reason)
{
    bytes.resize(std::min(expected, maxFileBytes) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > maxFileBytes) {
                reason = tooLarge;
                return false;
            }
            std::string larger(std::min(done * 2, maxFileBytes + 1), '\0');
            std::memcpy(larger.data(), bytes.data(), done);
            wipe(bytes);
            bytes.swap(larger);
        }
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return true;
}

} // namespace

ReadStatus readEntry(int dir, const std::string &entry, std::string &bytes, struct stat &st, std::string &reason,
                     const std::function<bool()> &failAllocation)
{
    using Status = ReadStatus;
    wipe(bytes);
    Fd fd(::openat(dir, entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) {
        if (errno != ENOENT) {
            reason = std::strerror(errno);
            return Status::Unreadable;
        }
        // The name is there, the file it names is not.
        if (!isSymbolicLink(dir, entry)) return Status::Missing;
        reason = "a symbolic link to a file that is not there";
        return Status::Unreadable;
    }
    if (::fstat(fd.get(), &st) != 0) {
        reason = std::strerror(errno);
        return Status::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        return Status::Unreadable;
    }
    if (st.st_size > off_t(maxFileBytes)) {
        reason = tooLarge;
        return Status::Unreadable;
    }
    try {
        if (failAllocation && failAllocation()) throw std::bad_alloc();
        if (readAll(fd.get(), std::size_t(st.st_size), bytes, reason)) return Status::Ok;
    } catch (const std::bad_alloc &) {
        reason = "out of memory";
    }
    wipe(bytes);
    return Status::Unreadable;
}

bool resolveTarget(int dir, const std::string &entry, Fd &dirOut, std::string &nameOut)
{
    std::filesystem::path path = entry; // relative to dir unless absolute
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::fstatat(dir, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) break;
        if (hops == 16) return false; // a loop, or a chain too long to trust
        char link[4096];
        const ssize_t n = ::readlinkat(dir, path.c_str(), link, sizeof link);
        if (n <= 0 || n == ssize_t(sizeof link)) return false;
        const std::filesystem::path to(std::string(link, std::size_t(n)));
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    nameOut = path.filename().string();
    if (nameOut.empty() || nameOut == "." || nameOut == "..") return false;
    const std::filesystem::path parent = path.parent_path();
    dirOut = Fd(parent.empty() ? ::fcntl(dir, F_DUPFD_CLOEXEC, 0)
                               : ::openat(dir, parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return bool(dirOut);
}

namespace {

bool writeAll(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A number for a temporary file's name.  The system's entropy rather than
// std::random_device, whose first use binds library symbols lazily, which
// saves the vector registers on the stack, and with them the bytes of the file
// being written.
unsigned temporaryNumber()
{
    unsigned n = 0;
    if (::getentropy(&n, sizeof n) != 0) n = unsigned(::getpid()) ^ unsigned(std::time(nullptr));
    return n;
}

} // namespace

bool replaceEntry(int dir, const std::string &entry, const std::string &bytes, const Ownership &owner,
                  const std::function<bool()> &failBeforeRename)
{
    std::string temporary;
    Fd fd;
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", temporaryNumber());
        temporary = ".~" + entry.substr(0, 200) + suffix;
        fd = Fd(::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd && errno != EEXIST) return false;
    }
    if (!fd) return false;

    auto fail = [&] {
        fd.reset();
        ::unlinkat(dir, temporary.c_str(), 0);
        return false;
    };
    struct stat made;
    if (::fstat(fd.get(), &made) != 0) return fail();
    // The owner first: a change of owner clears the set-id bits that the mode then sets.
    if ((made.st_uid != owner.uid || made.st_gid != owner.gid) && ::fchown(fd.get(), owner.uid, owner.gid) != 0 &&
        owner.required)
        return fail();
    if (::fchmod(fd.get(), owner.mode) != 0) return fail();
    if (!writeAll(fd.get(), bytes)) return fail();
    if (::fsync(fd.get()) != 0) return fail();
    if (::close(fd.release()) != 0) return fail();
    if (failBeforeRename && failBeforeRename()) return fail();
    if (::renameat(dir, temporary.c_str(), dir, entry.c_str()) != 0) return fail();
    // The new file is in place; a directory that cannot be synced at all
    // (EINVAL) is not an error, a failed sync is.
    return ::fsync(dir) == 0 || errno == EINVAL;
}

} // namespace platform::atomic_file

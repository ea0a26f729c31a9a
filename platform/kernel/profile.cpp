#include "kernel/profile.h"

#include "kernel/ansi.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "core/secure_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace ini {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool hasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }
} // namespace

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view unquote(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

uint16_t parseInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    uint32_t result = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
        else break;
        if (digit >= base) break;
        result = result * base + digit; // wraps on 32 bits
    }
    if (negative) result = 0u - result;
    return static_cast<uint16_t>(result);
}

bool validSectionName(std::string_view section)
{
    return !hasLineEnd(section) && section.find(']') == std::string_view::npos;
}

bool validKeyName(std::string_view key)
{
    const std::string_view k = trimBlanks(key);
    return !k.empty() && !hasLineEnd(k) && k.find('=') == std::string_view::npos && k.front() != '[' &&
           k.front() != ';';
}

bool validValue(std::string_view value) { return !hasLineEnd(value); }

IniText::~IniText() { wipeString(bytes_); }

// Grows the buffer by hand, so that the old one is wiped rather than freed as it is.
void IniText::makeRoom(std::size_t extra)
{
    if (bytes_.capacity() - bytes_.size() >= extra) return;
    std::string larger;
    larger.reserve(bytes_.size() + extra + bytes_.size() / 2);
    larger.append(bytes_);
    wipeString(bytes_);
    bytes_.swap(larger);
}

std::size_t IniText::textStart() const
{
    return bytes_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

std::string_view IniText::lineEnd() const
{
    const std::size_t at = bytes_.find_first_of("\r\n", textStart());
    if (at == std::string::npos) return "\r\n";
    if (bytes_[at] == '\n') return "\n";
    return at + 1 < bytes_.size() && bytes_[at + 1] == '\n' ? "\r\n" : "\r";
}

std::vector<Line> IniText::lines() const
{
    std::vector<Line> out;
    const std::string_view all(bytes_);
    std::size_t pos = textStart();
    while (pos < all.size()) {
        Line line;
        line.begin = pos;
        // A line ends at "\r\n", "\n" or a lone "\r".
        const std::size_t at = all.find_first_of("\r\n", pos);
        if (at == std::string_view::npos) {
            line.contentEnd = line.end = all.size();
        } else {
            line.contentEnd = at;
            line.end = all[at] == '\r' && at + 1 < all.size() && all[at + 1] == '\n' ? at + 2 : at + 1;
        }
        const std::string_view content = all.substr(pos, line.contentEnd - pos);
        const std::string_view t = trimBlanks(content);
        if (t.empty()) {
            line.kind = Line::Kind::Blank;
        } else if (t.front() == ';') {
            line.kind = Line::Kind::Comment;
        } else if (t.front() == '[') {
            line.kind = Line::Kind::Section;
            const std::size_t close = t.find(']', 1);
            line.name = trimBlanks(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        } else if (const std::size_t eq = content.find('='); eq != std::string_view::npos &&
                                                              !trimBlanks(content.substr(0, eq)).empty()) {
            line.kind = Line::Kind::Key;
            line.name = trimBlanks(content.substr(0, eq));
            line.value = content.substr(eq + 1);
        } else {
            line.kind = Line::Kind::Other;
        }
        out.push_back(line);
        pos = line.end;
    }
    return out;
}

namespace {

// Index of the first header of section, or npos.
std::size_t findSection(const std::vector<Line> &lines, std::string_view section)
{
    section = trimBlanks(section);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Kind::Section && ansiEqualNoCase(lines[i].name, section)) return i;
    return std::string::npos;
}

// One past the last line of the section whose header is at index header.
std::size_t sectionEnd(const std::vector<Line> &lines, std::size_t header)
{
    std::size_t j = header + 1;
    while (j < lines.size() && lines[j].kind != Line::Kind::Section) ++j;
    return j;
}

void addOnce(std::vector<std::string> &names, std::string_view name)
{
    for (const std::string &n : names)
        if (ansiEqualNoCase(n, name)) return;
    names.emplace_back(name);
}

} // namespace

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const
{
    const std::vector<Line> ls = lines();
    const std::size_t header = findSection(ls, section);
    if (header == std::string::npos) return std::nullopt;
    key = trimBlanks(key);
    for (std::size_t j = header + 1, end = sectionEnd(ls, header); j < end; ++j)
        if (ls[j].kind == Line::Kind::Key && ansiEqualNoCase(ls[j].name, key))
            return std::string(unquote(trimBlanks(ls[j].value)));
    return std::nullopt;
}

std::vector<std::string> IniText::sectionNames() const
{
    std::vector<std::string> names;
    for (const Line &l : lines())
        if (l.kind == Line::Kind::Section) addOnce(names, l.name);
    return names;
}

std::vector<std::string> IniText::keyNames(std::string_view section) const
{
    std::vector<std::string> names;
    const std::vector<Line> ls = lines();
    const std::size_t header = findSection(ls, section);
    if (header == std::string::npos) return names;
    for (std::size_t j = header + 1, end = sectionEnd(ls, header); j < end; ++j)
        if (ls[j].kind == Line::Kind::Key) addOnce(names, ls[j].name);
    return names;
}

bool IniText::set(std::string_view section, std::string_view key, std::string_view value)
{
    if (!validSectionName(section) || !validKeyName(key) || !validValue(value)) return false;
    section = trimBlanks(section);
    key = trimBlanks(key);
    value = trimBlanks(value);
    // Every text made below holds the value in one buffer that never grows,
    // so that wiping it wipes every copy.
    const std::size_t room = section.size() + key.size() + value.size() + 16;
    makeRoom(room);
    const std::string le(lineEnd());
    const std::vector<Line> ls = lines();

    const std::size_t header = findSection(ls, section);
    if (header != std::string::npos) {
        std::size_t lastKey = header;
        for (std::size_t j = header + 1, end = sectionEnd(ls, header); j < end; ++j) {
            if (ls[j].kind != Line::Kind::Key) continue;
            if (ansiEqualNoCase(ls[j].name, key)) {
                std::string line;
                line.reserve(room);
                line += ls[j].name;
                line += '=';
                line += value;
                bytes_.replace(ls[j].begin, ls[j].contentEnd - ls[j].begin, line);
                wipeString(line);
                return true;
            }
            lastKey = j;
        }
        const Line &after = ls[lastKey];
        std::string insert;
        insert.reserve(room);
        if (after.end == after.contentEnd) insert += le; // the file's last line, without a line end
        insert += key;
        insert += '=';
        insert += value;
        insert += le;
        insertText(after.end, insert);
        wipeString(insert);
        return true;
    }

    std::string append;
    append.reserve(room);
    if (!ls.empty()) {
        if (ls.back().end == ls.back().contentEnd) append += le; // the last line has no line end
        if (ls.back().kind != Line::Kind::Blank) append += le;
    }
    append += '[';
    append += section;
    append += ']';
    append += le;
    append += key;
    append += '=';
    append += value;
    append += le;
    insertText(bytes_.size(), append);
    wipeString(append);
    return true;
}

// A lone CR right before an LF would become one CRLF line end and join two
// lines into one; the edits below keep every line end a line end.
void IniText::insertText(std::size_t at, std::string_view text)
{
    const bool crBefore = text.starts_with('\n') && at > 0 && bytes_[at - 1] == '\r';
    const bool lfAfter = text.ends_with('\r') && at < bytes_.size() && bytes_[at] == '\n';
    makeRoom(text.size() + 2);
    if (lfAfter) bytes_.insert(at, "\n");
    bytes_.insert(at, text);
    if (crBefore) bytes_.insert(at, "\r");
}

// Never grows the text: every line erased is longer than the two bytes put in
// its place.
void IniText::eraseText(std::size_t from, std::size_t to)
{
    const bool joins = from > 0 && bytes_[from - 1] == '\r' && to < bytes_.size() && bytes_[to] == '\n';
    bytes_.replace(from, to - from, joins ? "\r\n" : ""); // a blank line keeps the two apart
}

bool IniText::removeKey(std::string_view section, std::string_view key)
{
    const std::vector<Line> ls = lines();
    const std::size_t header = findSection(ls, section);
    if (header == std::string::npos) return false;
    key = trimBlanks(key);
    bool removed = false;
    for (std::size_t j = sectionEnd(ls, header); j-- > header + 1;) {
        if (ls[j].kind == Line::Kind::Key && ansiEqualNoCase(ls[j].name, key)) {
            eraseText(ls[j].begin, ls[j].end);
            removed = true;
        }
    }
    return removed;
}

bool IniText::removeSection(std::string_view section)
{
    const std::vector<Line> ls = lines();
    section = trimBlanks(section);
    bool removed = false;
    for (std::size_t i = ls.size(); i-- > 0;) {
        if (ls[i].kind != Line::Kind::Section || !ansiEqualNoCase(ls[i].name, section)) continue;
        const std::size_t end = sectionEnd(ls, i);
        const std::size_t to = end < ls.size() ? ls[end].begin : bytes_.size();
        eraseText(ls[i].begin, to);
        removed = true;
    }
    return removed;
}

} // namespace ini

namespace {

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

// The program names files inside the windows directory only.
bool acceptableFileName(const char *name)
{
    if (!name || !*name) return false;
    const std::string_view n(name);
    if (n == "." || n == "..") return false;
    return n.find_first_of("/\\") == std::string_view::npos;
}

Fd openDirectory(const std::filesystem::path &path)
{
    return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The directory for reading a file in it: opened for listing (which its lock
// needs) where that is allowed, else only for searching, which is all that
// reading a file by its name needs.  lockable tells which.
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

// mkdir -p, every directory made by makeDirectory.
bool makeDirectories(const std::filesystem::path &path)
{
    if (makeDirectory(path)) return true;
    if (errno != ENOENT) return false;
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty() || parent == path || !makeDirectories(parent)) return false;
    return makeDirectory(path);
}

// The directory entry that names the file: the name itself when it exists,
// else the first (in byte order) entry equal to it without regard to case,
// else the name itself.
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

constexpr std::size_t maxFileBytes = ProfileStore::maxFileBytes;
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
            wipeString(bytes);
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

// Reads the file entry of dir; st receives its status when Ok, reason says
// why when Unreadable.  failAllocation, when given, may make the buffer's
// allocation fail.
ProfileStore::ReadStatus readEntry(int dir, const std::string &entry, std::string &bytes, struct stat &st,
                                   std::string &reason, const std::function<bool()> &failAllocation)
{
    using Status = ProfileStore::ReadStatus;
    wipeString(bytes);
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
    wipeString(bytes);
    return Status::Unreadable;
}

// Where a rewrite of entry goes: the entry itself, or the end of its chain of
// symbolic links, so that the links stay and every name for the file sees the
// change.  dirOut is the directory that holds nameOut.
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

// Who owns the replacement and its mode.  required: a file that cannot get
// this owner is not written at all (the old file's owner must not change).
struct Ownership {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    bool required;
};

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

// Replaces entry in dir by a file of bytes with the given owner and mode: a
// temporary file beside it, written and synced, renamed over it, then the
// directory synced.  On failure before the rename the old file is untouched
// and the temporary file is gone.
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
    if (!reported_.insert(path + '\n' + reason).second) return;
    std::fprintf(stderr, "frima: cannot read %s (%s); its settings count as protected and no password is accepted\n",
                 path.c_str(), reason.c_str());
}

std::optional<std::string> ProfileStore::readFile(const char *fileName) const
{
    std::string bytes;
    if (read(fileName, bytes) != ReadStatus::Ok) return std::nullopt;
    return bytes;
}

namespace {

// A copy of profile text (a value, a file's bytes): wiped when it goes.
struct Wiped {
    std::string text;
    std::optional<std::string> value;
    ~Wiped()
    {
        wipeString(text);
        if (value) wipeString(*value);
    }
};

} // namespace

unsigned ProfileStore::getInt(const char *section, const char *key, int defaultValue, const char *fileName) const
{
    const unsigned fallback = static_cast<uint16_t>(defaultValue);
    if (!section || !key) return fallback;
    Wiped bytes;
    const ReadStatus status = read(fileName, bytes.text);
    if (status == ReadStatus::Unreadable) return unreadableInt;
    if (status == ReadStatus::Missing) return fallback;
    try {
        bytes.value = ini::IniText(std::move(bytes.text)).value(section, key);
    } catch (const std::bad_alloc &) {
        reportUnreadable(fileName, "out of memory");
        return unreadableInt;
    }
    if (!bytes.value || bytes.value->empty()) return fallback;
    return ini::parseInt(*bytes.value);
}

int ProfileStore::getString(const char *section, const char *key, const char *defaultText, char *buffer, int size,
                            const char *fileName) const
{
    if (!buffer || size <= 0) return 0;
    auto refuse = [&] {
        buffer[0] = '\0';
        if (size > 1 && (!section || !key)) buffer[1] = '\0';
        return -1;
    };
    Wiped bytes;
    const ReadStatus status = read(fileName, bytes.text);
    if (status == ReadStatus::Unreadable) return refuse();
    try {
        return copyString(ini::IniText(status == ReadStatus::Ok ? std::move(bytes.text) : std::string()), section,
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
        if (list.size() <= static_cast<std::size_t>(size)) {
            std::memcpy(buffer, list.data(), list.size());
            return static_cast<int>(list.size() - 1);
        }
        if (size < 2) {
            buffer[0] = '\0';
            return 0;
        }
        std::memcpy(buffer, list.data(), static_cast<std::size_t>(size - 2));
        buffer[size - 2] = '\0';
        buffer[size - 1] = '\0';
        return size - 2;
    }

    Wiped value;
    value.value = text.value(section, key);
    const std::string_view result =
        value.value ? std::string_view(*value.value) : std::string_view(defaultText ? defaultText : "");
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
    if (!lockDirectory(dir.get(), LOCK_EX)) return false;

    // Under the lock: the file as it is now, whatever other writers did.  A
    // symbolic link is followed to the file it names, which is rewritten in
    // its own directory.
    Fd targetDir;
    std::string target;
    const std::string entry = findEntry(dir.get(), fileName);
    if (!resolveTarget(dir.get(), entry, targetDir, target)) return false;
    Wiped old;
    struct stat st;
    std::string reason;
    const ReadStatus status = readEntry(targetDir.get(), target, old.text, st, reason, failAllocation_);
    if (status == ReadStatus::Unreadable) return false;

    ini::IniText edited(old.text);
    bool changed;
    if (!key) {
        changed = edited.removeSection(section);
    } else if (!text) {
        changed = edited.removeKey(section, key);
    } else {
        if (!edited.set(section, key, text)) return false;
        changed = status == ReadStatus::Missing || edited.bytes() != old.text;
    }
    if (!changed) return true;

    // A rewrite keeps the file's owner and mode, or does not happen; a new
    // file belongs to the owner of its directory where the writer may give it.
    Ownership owner{st.st_uid, st.st_gid, mode_t(st.st_mode & 07777), true};
    if (status == ReadStatus::Missing) {
        struct stat directory;
        if (::fstat(targetDir.get(), &directory) != 0) return false;
        owner = Ownership{directory.st_uid, directory.st_gid, 0600, false};
    }
    return replaceEntry(targetDir.get(), target, edited.bytes(), owner, [&] {
        if (failBeforeRename && failBeforeRename()) return true;
        return keeper_ && !keeper_(entry, edited.bytes());
    });
}

} // namespace platform

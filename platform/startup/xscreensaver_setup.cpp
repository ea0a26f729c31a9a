#include "xscreensaver_setup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// The file's lines, each with its line end (the last one may have none).
std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

std::string joinLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const auto &l : lines) text += l;
    return text;
}

std::string_view body(std::string_view line)
{
    if (line.ends_with('\n')) line.remove_suffix(1);
    return line;
}

// The resource's value goes on in the next line.
bool continues(std::string_view line)
{
    return body(line).ends_with('\\');
}

bool blank(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// Built on first use: only the set-up command needs them, and compiling a
// pattern at start would touch the locale's code in every run.
const std::regex &programsName()
{
    static const std::regex pattern(R"re(^[ \t]*\*?programs[ \t]*:)re");
    return pattern;
}

// The lines of the programs resource: [first, last].
struct Extent {
    std::size_t first, last;
};

std::optional<Extent> findPrograms(const std::vector<std::string> &lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool inValue = i > 0 && continues(lines[i - 1]);
        if (inValue || !std::regex_search(lines[i], programsName())) continue;
        std::size_t last = i;
        while (continues(lines[last]) && last + 1 < lines.size()) ++last;
        return Extent{i, last};
    }
    return std::nullopt;
}

// The line's part of the list: all of it, or what follows the resource name.
std::string_view entryText(std::string_view line, bool header)
{
    if (!header) return line;
    std::match_results<std::string_view::const_iterator> m;
    if (std::regex_search(line.begin(), line.end(), m, programsName())) line.remove_prefix(std::size_t(m.length(0)));
    return line;
}

// An entry that runs frima: [-] [visual:] ["name"] [path/]frima ...
bool runsFrima(std::string_view entry)
{
    static const std::regex frimaEntry(R"re(^[ \t]*-?[ \t]*([A-Za-z0-9_-]+:[ \t]*)?("[^"]*"[ \t]*)?([^ \t"]*/)?frima([ \t]|\\|$))re");
    return std::regex_search(entry.begin(), entry.end(), frimaEntry);
}

// Adds the entry to the list [first, last] of lines.
void insertEntry(std::vector<std::string> &lines, Extent e)
{
    const std::string entry = std::string(xscreensaverProgramsLine) + "\n";
    std::string &tail = lines[e.last];
    const std::string_view tailEntry = entryText(body(tail), e.first == e.last);
    if (e.first != e.last && blank(tailEntry)) {
        // The list ends in a blank line (as the settings program writes it): the entry goes before it.
        lines.insert(lines.begin() + std::ptrdiff_t(e.last), entry);
        return;
    }
    // The list ends in an entry (or is empty): it goes on into the new one, which a blank line ends.
    const bool hadLineEnd = tail.ends_with('\n');
    if (hadLineEnd) tail.pop_back();
    std::string_view trimmed = tailEntry;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.remove_suffix(1);
    tail += blank(tailEntry) || trimmed.ends_with("\\n") ? "\\" : "\\n\\";
    tail += '\n';
    lines.insert(lines.begin() + std::ptrdiff_t(e.last) + 1, {entry, "\n"});
}

bool readWhole(const fs::path &file, std::string &text, std::string &error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        error = std::strerror(errno);
        return false;
    }
    text = s.str();
    return true;
}

// Replaces the file (the one a symbolic link names) by text in one rename,
// keeping its mode; a new file gets the mode a new file of the user gets.
bool replaceFile(const fs::path &file, const std::string &text, std::string &error)
{
    std::error_code ec;
    fs::path target = fs::exists(file, ec) ? fs::canonical(file, ec) : file;
    if (ec) target = file;
    struct stat st;
    const bool existed = ::stat(target.c_str(), &st) == 0;
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".frima-XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = true;
    if (existed) {
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ::fchmod(fd, 0666 & ~mask) == 0;
    }
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        else done += std::size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok) error = std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

// Whether "frima" as the daemon would run it is found on $PATH.
bool onPath()
{
    const char *path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        if (!folder.empty() && ::access((fs::path(folder) / "frima").c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

int failed(const std::string &message)
{
    std::fprintf(stderr, "frima: %s\n", message.c_str());
    return 2;
}

} // namespace

std::optional<std::string> withProgramsEntry(std::string_view file, std::string_view defaults, std::string &error)
{
    std::vector<std::string> lines = splitLines(file);
    std::optional<Extent> e = findPrograms(lines);
    if (e) {
        for (std::size_t i = e->first; i <= e->last; ++i) {
            const std::string_view entry = entryText(lines[i], i == e->first);
            if (!runsFrima(entry)) continue;
            const std::size_t dash = entry.find_first_not_of(" \t");
            if (entry[dash] != '-') return std::nullopt;
            // Switched off in the settings program: switched on again.
            lines[i].erase(std::size_t(entry.data() - lines[i].data()) + dash, 1);
            return joinLines(lines);
        }
        insertEntry(lines, *e);
        return joinLines(lines);
    }
    // No list of its own: the daemon's default list, with the entry.
    const std::vector<std::string> defaultLines = splitLines(defaults);
    const std::optional<Extent> d = findPrograms(defaultLines);
    if (!d) {
        error = "no programs list to start from";
        return std::nullopt;
    }
    std::vector<std::string> list(defaultLines.begin() + std::ptrdiff_t(d->first),
                                  defaultLines.begin() + std::ptrdiff_t(d->last) + 1);
    const std::size_t star = list[0].find('*');
    if (star != std::string::npos && star < list[0].find(':')) list[0].erase(star, 1);
    insertEntry(list, Extent{0, list.size() - 1});
    if (!lines.empty() && !lines.back().ends_with('\n')) lines.back() += '\n';
    if (!lines.empty() && !blank(body(lines.back()))) lines.push_back("\n");
    lines.insert(lines.end(), list.begin(), list.end());
    return joinLines(lines);
}

std::optional<std::string> withoutProgramsEntry(std::string_view file)
{
    std::vector<std::string> lines = splitLines(file);
    std::optional<Extent> e = findPrograms(lines);
    if (!e) return std::nullopt;
    bool removed = false;
    for (std::size_t i = e->last; i > e->first; --i) {
        if (!runsFrima(lines[i])) continue;
        // The list's last line ends it: the line before it now does.
        if (i == e->last && !continues(lines[i])) {
            std::string &before = lines[i - 1];
            const bool lineEnd = before.ends_with('\n');
            if (lineEnd) before.pop_back();
            if (before.ends_with('\\')) before.pop_back();
            if (lineEnd) before += '\n';
        }
        lines.erase(lines.begin() + std::ptrdiff_t(i));
        --e->last;
        removed = true;
    }
    if (!removed) return std::nullopt;
    return joinLines(lines);
}

XScreenSaverSetup xscreensaverSetup()
{
    // xscreensaver's own rule: $HOME, else the user's home in the password database.
    const char *home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd *user = ::getpwuid(::getuid());
        home = user && user->pw_dir ? user->pw_dir : "/";
    }
    return {fs::path(home) / ".xscreensaver", "/etc/X11/app-defaults/XScreenSaver"};
}

int addToXScreenSaver(const XScreenSaverSetup &setup)
{
    std::string text, error;
    std::error_code ec;
    const bool exists = fs::exists(setup.file, ec);
    if (exists && !readWhole(setup.file, text, error))
        return failed("cannot read " + setup.file.string() + ": " + error);
    std::string defaults;
    if (!findPrograms(splitLines(text)) && !readWhole(setup.defaults, defaults, error))
        return failed(setup.file.string() + " has no programs list, and xscreensaver's defaults " +
                      setup.defaults.string() + " cannot be read (" + error + "): is xscreensaver installed?");
    std::optional<std::string> changed = withProgramsEntry(text, defaults, error);
    if (!changed && !error.empty()) return failed(setup.defaults.string() + ": " + error);
    if (changed && !replaceFile(setup.file, *changed, error))
        return failed("cannot write " + setup.file.string() + ": " + error);
    if (changed)
        std::printf("frima: added \"Orvel-Glimmets\" to the programs list in %s; xscreensaver reads the list "
                    "again when it next blanks the screen\n",
                    setup.file.c_str());
    else
        std::printf("frima: \"Orvel-Glimmets\" is already in the programs list in %s\n", setup.file.c_str());
    if (!onPath()) std::fprintf(stderr, "frima: note: \"frima\" is not on PATH, where xscreensaver looks for it\n");
    return std::fflush(stdout) == 0 ? 0 : failed(std::string("write error: ") + std::strerror(errno));
}

int removeFromXScreenSaver(const XScreenSaverSetup &setup)
{
    std::string text, error;
    std::error_code ec;
    if (fs::exists(setup.file, ec) && !readWhole(setup.file, text, error))
        return failed("cannot read " + setup.file.string() + ": " + error);
    std::optional<std::string> changed = withoutProgramsEntry(text);
    if (changed && !replaceFile(setup.file, *changed, error))
        return failed("cannot write " + setup.file.string() + ": " + error);
    std::printf(changed ? "frima: removed \"Orvel-Glimmets\" from the programs list in %s\n"
                        : "frima: \"Orvel-Glimmets\" is not in the programs list in %s\n",
                setup.file.c_str());
    return std::fflush(stdout) == 0 ? 0 : failed(std::string("write error: ") + std::strerror(errno));
}

} // namespace platform

/*
 * Finds one directory by trying its sources in turn and returning at the first that has a value,
 * without checking that the directory exists. Both overloads run the same search; the shorter one
 * supplies the process environment as the lookup.
 */
#include "kernel/windows_directory.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

std::filesystem::path absoluteOf(const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::path result = std::filesystem::absolute(path, error);
    // If the current directory cannot be had, the path comes back as given instead of an
    // exception. Normalising works on the text alone: "/a/../b" becomes "/b" with no look at the
    // disk.
    return error ? path : result.lexically_normal();
}

std::string homeFromPasswordDatabase()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry;
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

} // namespace

std::filesystem::path resolveWindowsDirectory(const Options &options, const EnvironmentLookup &getenv)
{
    auto variable = [&](const char *name) -> std::string {
        // An empty lookup function makes every variable read as unset.
        const char *value = getenv ? getenv(name) : nullptr;
        return value ? std::string(value) : std::string();
    };
    if (!options.windowsDirectory.empty()) return absoluteOf(options.windowsDirectory);
    if (std::string dir = variable("FRIMA_WINDIR"); !dir.empty()) return absoluteOf(dir);
    if (std::string config = variable("XDG_CONFIG_HOME"); !config.empty() && config.front() == '/')
        return std::filesystem::path(config).lexically_normal() / "frima";
    std::string home = variable("HOME");
    if (home.empty()) home = homeFromPasswordDatabase();
    // A relative HOME ends the search here; the password database is asked only when HOME is
    // empty.
    if (home.empty() || home.front() != '/') return {};
    return std::filesystem::path(home).lexically_normal() / ".config" / "frima";
}

std::filesystem::path resolveWindowsDirectory(const Options &options)
{
    return resolveWindowsDirectory(options, [](const char *name) { return static_cast<const char *>(std::getenv(name)); });
}

} // namespace platform

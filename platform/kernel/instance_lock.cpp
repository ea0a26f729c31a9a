#include "instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace platform {

std::filesystem::path InstanceLock::lockDirectory()
{
    if (const char *run = std::getenv("XDG_RUNTIME_DIR"); run && *run == '/') return run;
    std::filesystem::path dir = "/tmp/frima-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    struct stat st;
    // Only a folder of our own is trusted; someone else's could hold a planted lock.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
    return dir;
}

InstanceLock::InstanceLock(const std::filesystem::path &windowsDirectory, const std::string &display)
{
    std::filesystem::path dir = lockDirectory();
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::path key = std::filesystem::weakly_canonical(windowsDirectory, ec);
    if (ec) key = windowsDirectory;
    // Without a display the name stays what it always was.
    std::string keyText = display.empty() ? key.string() : display + '\n' + key.string();
    char name[64];
    std::snprintf(name, sizeof name, "frima-%016zx.lock", std::hash<std::string>{}(keyText));
    fd_ = open((dir / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    // Exclusive means alone; then every copy settles on a shared lock so the
    // next one to start finds it taken.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) another_ = true;
    flock(fd_, LOCK_SH);
}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0) close(fd_);
}

} // namespace platform

// Tells a program whether another copy of it runs for the same user, display
// and windows directory: each copy that takes it holds a shared lock on one
// file while it runs (the saver takes it in saver mode only).
#pragma once

#include <filesystem>
#include <string>

namespace platform {

class InstanceLock {
public:
    // Takes the lock for windowsDirectory on display (empty: the virtual
    // screen).  anotherCopyRunning() tells what it found.
    explicit InstanceLock(const std::filesystem::path &windowsDirectory, const std::string &display = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    bool anotherCopyRunning() const { return another_; }

    // Where the lock files live: $XDG_RUNTIME_DIR, else a private folder in /tmp.
    static std::filesystem::path lockDirectory();

private:
    int fd_ = -1;
    bool another_ = false;
};

} // namespace platform

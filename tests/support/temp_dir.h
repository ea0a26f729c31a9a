// Test files on disk: a fresh directory removed afterwards, and whole-file
// reads and writes.
#pragma once

#include <filesystem>
#include <string>

namespace support {

// A fresh directory under the temporary folder, removed with all it holds
// (even when a test took away its own permissions).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path &);
void writeFile(const std::filesystem::path &, const std::string &);

} // namespace support

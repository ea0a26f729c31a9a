// One look-up in control.ini (GetPrivateProfileInt as the close gate makes
// it), for a file as Windows 3.1 left them, one of the largest size read, and
// one over it (a file of holes), which is refused without being read.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/profile_store.h"

namespace {

namespace fs = std::filesystem;

class Folder {
public:
    Folder()
    {
        char pattern[] = "/tmp/frima-profile-bench-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(path_); }
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

void LookUp(benchmark::State &state, std::uintmax_t length)
{
    Folder folder;
    const std::string settings = "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\nMax_Snow=30\r\n\r\n[ScreenSaver]\r\n"
                                 "Password=kiC\r\n";
    std::ofstream(folder.path() / "control.ini", std::ios::binary) << settings;
    if (length > settings.size()) fs::resize_file(folder.path() / "control.ini", length);
    platform::ProfileStore store(folder.path()); // an oversized file: one line on stderr
    for (auto _ : state)
        benchmark::DoNotOptimize(store.getInt("ScreenSaver.Glimmets", "PWProtected", 0, "control.ini"));
    state.SetLabel(std::to_string(fs::file_size(folder.path() / "control.ini")) + " bytes");
}

} // namespace

BENCHMARK_CAPTURE(LookUp, Typical, std::uintmax_t(0));
BENCHMARK_CAPTURE(LookUp, OneMebibyte, std::uintmax_t(1) << 20);
BENCHMARK_CAPTURE(LookUp, OneGibibyteRefused, std::uintmax_t(1) << 30);

BENCHMARK_MAIN();

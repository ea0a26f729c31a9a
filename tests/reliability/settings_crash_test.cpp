// Settings crash safety: writers of control.ini killed with SIGKILL at random
// moments leave a file that parses and holds the old or the new value with
// every other byte as it was, and two writers at once lose nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frima_run.h"
#include "kernel/ini_text.h"

using platform::ini::IniText;

namespace {

// One run of the settings_writer helper, its stdout on a pipe.
class Writer {
public:
    explicit Writer(const std::vector<std::string> &args)
    {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char *> argv{const_cast<char *>(SETTINGS_WRITER)};
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Writer()
    {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (out_ >= 0) ::close(out_);
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void kill() { ::kill(pid_, SIGKILL); }
    // The raw wait status.
    int wait()
    {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
        return status;
    }
    // The number of the last write the helper reported complete; 0 for none.
    unsigned long lastComplete()
    {
        std::string all;
        char chunk[4096];
        for (ssize_t n; (n = ::read(out_, chunk, sizeof chunk)) > 0;) all.append(chunk, std::size_t(n));
        const std::size_t end = all.rfind('\n');
        if (end == std::string::npos) return 0;
        const std::size_t begin = all.rfind('\n', end - 1);
        const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
        return std::stoul(all.substr(from, end - from));
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool waited_ = false;
};

// Everything in the directory besides control.ini: temporary files of writers.
std::vector<std::filesystem::path> strayFiles(const std::filesystem::path &dir)
{
    std::vector<std::filesystem::path> out;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename() != "control.ini") out.push_back(entry.path());
    return out;
}

// A file of some size, so that a write takes a while: another saver's long
// section before and after the one the test writes.
std::string baseline()
{
    std::string text = "; settings shared with other programs\r\n[Other.Saver]\r\n";
    for (int i = 0; i < 400; ++i) text += "Line" + std::to_string(i) + "=some text that fills the file\r\n";
    text += "\r\n[Crash.Test]\r\nCounter=value-0\r\nAfter=kept\r\n\r\n[Tail]\r\nEnd=1";
    return text;
}

} // namespace

TEST(SettingsCrashSafety, WritersKilledAtRandomMomentsLeaveTheOldOrTheNewValue)
{
    support::TempDir dir;
    const std::string base = baseline();
    support::writeFile(dir / "control.ini", base);

    // How long the helper takes to start and to write once, to spread the
    // kills over start-up and the first few writes.
    const auto t0 = std::chrono::steady_clock::now();
    {
        Writer w({dir.path().string(), "Crash.Test", "Counter", "50"});
        ASSERT_EQ(w.wait(), 0);
        ASSERT_EQ(w.lastComplete(), 50u);
    }
    const double fiftyWrites = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    support::writeFile(dir / "control.ini", base);
    const int spreadUs = int(fiftyWrites / 50 * 6) + 2000;

    std::mt19937 rng(20240601);
    std::string current = "value-0";
    int kills = 0, beforeAnyWrite = 0, newValueSeen = 0, strayLeft = 0;
    for (int i = 0; i < 1000; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        Writer w({dir.path().string(), "Crash.Test", "Counter", "0"});
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % unsigned(spreadUs)));
        w.kill();
        const int status = w.wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        ++kills;
        const unsigned long done = w.lastComplete();
        if (done == 0) ++beforeAnyWrite;

        // The old value is the last complete write (or the file's value when
        // none completed); the new one the write under way when the kill came.
        const std::string old = done ? "value-" + std::to_string(done) : current;
        const std::string next = "value-" + std::to_string(done + 1);
        const IniText file(support::readFile(dir / "control.ini"));
        const std::optional<std::string> value = file.value("Crash.Test", "Counter");
        ASSERT_TRUE(value.has_value()) << "the key is gone";
        ASSERT_TRUE(*value == old || *value == next) << *value << " is neither " << old << " nor " << next;
        if (*value == next) ++newValueSeen;
        IniText expected(base);
        expected.set("Crash.Test", "Counter", *value);
        ASSERT_EQ(file.bytes(), expected.bytes()) << "other bytes changed";
        current = *value;

        // At most the killed writer's own temporary file; then it goes, as a
        // tidy-up would, so that the next round starts clean.
        const std::vector<std::filesystem::path> stray = strayFiles(dir.path());
        ASSERT_LE(stray.size(), 1u);
        if (!stray.empty()) {
            EXPECT_EQ(stray[0].filename().string().rfind(".~control.ini.", 0), 0u) << stray[0];
            ++strayLeft;
            std::filesystem::remove(stray[0]);
        }
    }
    std::printf("[ figures  ] %d writers killed (spread over %d us): %d before any complete write, "
                "%d with the write under way already in place, %d left their temporary file\n",
                kills, spreadUs, beforeAnyWrite, newValueSeen, strayLeft);
}

struct TwoWritersCase {
    const char *name;
    const char *sectionA;
    const char *sectionB;
};

void PrintTo(const TwoWritersCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsTwoWriters : public testing::TestWithParam<TwoWritersCase> {};

TEST_P(SettingsTwoWriters, EveryWriteOfBothIsKept)
{
    const TwoWritersCase &c = GetParam();
    support::TempDir dir;
    support::writeFile(dir / "control.ini", "[ScreenSaver]\r\nPassword=\r\n");
    constexpr unsigned long kWrites = 1000;
    {
        // A new key at every write: a write that overlapped the other
        // writer's and replaced the file with a stale copy would drop keys.
        Writer a({dir.path().string(), c.sectionA, "A", std::to_string(kWrites), "--key-per-write"});
        Writer b({dir.path().string(), c.sectionB, "B", std::to_string(kWrites), "--key-per-write"});
        EXPECT_EQ(a.wait(), 0);
        EXPECT_EQ(b.wait(), 0);
        EXPECT_EQ(a.lastComplete(), kWrites);
        EXPECT_EQ(b.lastComplete(), kWrites);
    }
    const IniText file(support::readFile(dir / "control.ini"));
    int lost = 0;
    for (unsigned long i = 1; i <= kWrites; ++i) {
        const std::string value = "value-" + std::to_string(i);
        if (file.value(c.sectionA, "A" + std::to_string(i)) != value) ++lost;
        if (file.value(c.sectionB, "B" + std::to_string(i)) != value) ++lost;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(file.value("ScreenSaver", "Password"), "");
    EXPECT_TRUE(strayFiles(dir.path()).empty());
    std::printf("[ figures  ] two writers (%s), %lu writes each: %d lost\n", c.name, kWrites, lost);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsTwoWriters,
                         testing::Values(TwoWritersCase{"one section", "Shared.Section", "Shared.Section"},
                                         TwoWritersCase{"two sections", "Writer.A", "Writer.B"}),
                         [](const testing::TestParamInfo<TwoWritersCase> &info) {
                             return std::string(info.param.sectionA == std::string(info.param.sectionB)
                                                    ? "OneSection"
                                                    : "TwoSections");
                         });

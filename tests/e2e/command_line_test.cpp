// The executable's command line as a user meets it: output that cannot be
// written, a trace file that cannot be written, calls --fail does not know,
// and a headless saver run without an end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "core/fault_injection.h"
#include "temp_dir.h"

using support::TempDir;
using namespace std::chrono_literals;

namespace {

struct Outcome {
    int status = -1; // exit status; 128 + signal when killed
    std::string out, err;
};

// Runs frima with args, its stdout going to stdoutTo (a file of the run when empty);
// runFor: send SIGTERM after that long instead of waiting for the end.
Outcome runFrima(const TempDir &dir, const std::vector<std::string> &args, const std::string &stdoutTo = {},
                 std::optional<std::chrono::milliseconds> runFor = {})
{
    const std::string outPath = stdoutTo.empty() ? (dir / "out.txt").string() : stdoutTo;
    const std::string errPath = (dir / "err.txt").string();
    pid_t pid = fork();
    if (pid == 0) {
        const int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char *> argv{const_cast<char *>(FRIMA_EXE)};
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
        setenv("FRIMA_WINDIR", dir.path().c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (runFor) {
        std::this_thread::sleep_for(*runFor);
        kill(pid, SIGTERM);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    if (stdoutTo.empty()) r.out = support::readFile(outPath);
    r.err = support::readFile(errPath);
    return r;
}

} // namespace

TEST(CommandLine, FailuresTheUserIsToldAbout)
{
    TempDir dir;
    const std::string snapshot = (dir / "shot.png").string();
    const std::string noSpace = "No space left on device";
    struct Case {
        std::vector<std::string> args;
        std::string stdoutTo; // empty: a file
        int status;
        std::string err; // the whole of stderr
        std::string outStart;
    };
    const std::vector<Case> cases = {
        {{"--version"}, "", 0, "", "frima "},
        {{"--help"}, "", 0, "", "Usage: frima [options]"},
        {{"--version"}, "/dev/full", 2, "frima: write error: " + noSpace + "\n", ""},
        {{"--help"}, "/dev/full", 2, "frima: write error: " + noSpace + "\n", ""},
        {{"-h"}, "/dev/full", 2, "frima: write error: " + noSpace + "\n", ""},
        // An unwritable trace ends the run before it starts: no snapshot is taken.
        {{"--headless", "--trace", "/dev/full", "--for", "1000", "--snapshot", snapshot, "/s"}, "", 2,
         "frima: cannot write the trace file /dev/full: " + noSpace + "\n", ""},
        {{"--headless", "--trace", (dir / "missing" / "trace.txt").string(), "--for", "1000", "--snapshot", snapshot,
          "/s"},
         "", 2, "frima: cannot write the trace file " + (dir / "missing" / "trace.txt").string() +
                    ": No such file or directory\n",
         ""},
        {{"--headless", "--trace", dir.path().string(), "/s"}, "", 2,
         "frima: cannot write the trace file " + dir.path().string() + ": Is a directory\n", ""},
        {{"--headless", "--fail", "Nope", "--for", "1000", "/s"}, "", 2,
         "frima: --fail: no call named 'Nope' can fail; these can: CreateBitmap, CreateCompatibleBitmap, "
         "CreateCompatibleDC, CreatePen, CreateSolidBrush, CreateWindowEx, DialogBox, LoadBitmap, LoadIcon, "
         "LoadString, MakeProcInstance, ProfileAlloc, ProfileRename, RegisterClass, RegisterWindowMessage, SetTimer, WinHelp "
         "(see frima --help)\n",
         ""},
        {{"--headless", "--fail", "SetTimer@1", "--for", "1000", "/s"}, "", 124, "", ""},
        {{"--bogus"}, "", 2, "frima: unknown option '--bogus' (see frima --help)\n", ""},
    };
    for (const Case &c : cases) {
        std::string line;
        for (const auto &a : c.args) line += a + " ";
        SCOPED_TRACE(line + (c.stdoutTo.empty() ? "" : "> " + c.stdoutTo));
        std::filesystem::remove(snapshot);
        const Outcome r = runFrima(dir, c.args, c.stdoutTo);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(r.out.starts_with(c.outStart)) << r.out;
        if (c.status == 2) {
            EXPECT_FALSE(std::filesystem::exists(snapshot));
        }
    }
}

// Without --for a headless saver would otherwise run its virtual clock as
// fast as the processor goes, for ever: it keeps real time instead.
TEST(CommandLine, AHeadlessRunWithoutAnEndKeepsRealTime)
{
    TempDir dir;
    const auto start = std::chrono::steady_clock::now();
    const Outcome r = runFrima(dir, {"--headless", "--trace", (dir / "trace.txt").string(), "/s"}, {}, 1500ms);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    std::ifstream trace(dir / "trace.txt");
    int ticks = 0;
    for (std::string l; std::getline(trace, l);) ticks += l.find(" WM_TIMER ") != std::string::npos;
    // A tick every 60 ms of real time; a clock that jumps would have made thousands.
    EXPECT_GE(ticks, 5);
    EXPECT_LE(ticks, int(seconds * 1000 / 60) + 2);
}

// --fail knows exactly the calls the platform lets fail.
TEST(CommandLine, FailKnowsEveryCallThatCanFail)
{
    std::set<std::string> used;
    static const std::regex call(R"re(shouldFail\("([A-Za-z]+)"\))re");
    for (const auto &entry : std::filesystem::recursive_directory_iterator(FRIMA_SOURCE_DIR "/platform")) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
        const std::string text = support::readFile(entry.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
            used.insert((*it)[1]);
    }
    const std::set<std::string> listed(std::begin(platform::faultNames), std::end(platform::faultNames));
    EXPECT_EQ(used, listed);
}

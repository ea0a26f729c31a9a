// What a typed password leaves behind: no copy in the process's memory after
// a wrong or a right attempt (read from a core dump taken as the process
// ends), nor of the stored form it was checked against or written as, and
// nothing in the message trace that tells its length.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "frima_run.h"

using e2e::FrimaRun;
using e2e::RunResult;
namespace fs = std::filesystem;

namespace {

// Made up for the tests, long enough not to turn up by chance.
const std::string kTyped = "QuillZebra7Vortex9";
const std::string kStoredTyped = "!ZtgL:/Gy~\\yzK:E&("; // the stored form of kTyped, by the scheme's rules

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

const std::string attempt = "wait 200\nmove 10 10\nmove 40 40\nwait 100\n";

// gdb running a program and writing its core as it ends.
std::vector<std::string> underGdb(const fs::path &core)
{
    return {"gdb", "-q", "-batch", "-nx", "-ex", "set startup-with-shell off", "-ex", "catch syscall exit_group",
            "-ex", "run", "-ex", "gcore " + core.string(), "-ex", "kill", "--args"};
}

// Whether gdb can take a core of a process that is not dumpable here; a
// reason when not (no gdb, no right to trace).
std::string cannotDump()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory would make the core terabytes long.
    return "built with the address sanitizer, whose shadow memory makes a core too large to take";
#endif
    if (std::system("gdb --version >/dev/null 2>&1") != 0) return "gdb is not installed";
    if (::geteuid() != 0) return "the process is not dumpable, so only root can take its core";
    support::TempDir dir;
    std::string command;
    for (const std::string &word : underGdb(dir / "probe.core")) command += "'" + word + "' ";
    command += "/bin/true >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !fs::exists(dir / "probe.core"))
        return "gdb cannot take a core here (no right to trace?)";
    return "";
}

// Runs frima under gdb, which writes its core when the process ends.
RunResult runAndDump(FrimaRun r, const fs::path &core)
{
    r.trace = false;
    r.prefix = underGdb(core);
    return r.run();
}

TEST(PasswordHygiene, NoCopyOfATypedPasswordInACoreDump)
{
    const std::string reason = cannotDump();
    if (!reason.empty()) GTEST_SKIP() << reason;
    struct Case {
        const char *name;
        std::vector<std::string> saverArgs;
        std::string ini;
        std::string script;
    };
    const std::string protectedIni = "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\n\r\n[ScreenSaver]\r\nPassword=";
    const Case cases[] = {
        {"after a wrong password", {"/s"}, protectedIni + "kiC\r\n",
         attempt + "type " + kTyped + "\nkey Enter\nwait 300\nkey Enter\nwait 500\n"},
        {"after the right password", {"/s"}, protectedIni + kStoredTyped + "\r\n",
         attempt + "type " + kTyped + "\nkey Enter\nwait 300\n"},
        {"after a wrong password checked against it", {"/s"}, protectedIni + kStoredTyped + "\r\n",
         attempt + "type " + kTyped.substr(1) + "\nkey Enter\nwait 300\nkey Enter\nwait 500\n"},
        {"after setting it in the change-password dialog", {"/c"}, "",
         "wait 200\nclick #113\nclick #112\nwait 200\ntype " + kTyped + "\nkey Tab\ntype " + kTyped +
             "\nkey Enter\nwait 200\nclick #1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        if (!c.ini.empty()) support::writeFile(dir / "control.ini", c.ini);
        FrimaRun r;
        r.windir = dir.path();
        r.options = {"--for", "5000"};
        r.saverArgs = c.saverArgs;
        r.script = c.script;
        const fs::path core = dir / "frima.core";
        const RunResult run = runAndDump(r, core);
        ASSERT_TRUE(fs::exists(core)) << "no core was written:\n" << run.out << run.err;
        const std::string memory = support::readFile(core);
        EXPECT_GT(memory.size(), 100000u);
        // The core holds the process's data: the settings folder it was given is there.
        EXPECT_NE(memory.find(dir.path().string()), std::string::npos);
        EXPECT_EQ(memory.find(kTyped), std::string::npos) << "the typed text";
        EXPECT_EQ(memory.find(upper(kTyped)), std::string::npos) << "the typed text upper-cased";
        EXPECT_EQ(memory.find(kStoredTyped), std::string::npos) << "its stored form";
        fs::remove(core);
    }
}

// Whether a process started with these arguments dumps core on SIGQUIT
// (the signal comes once it has run for a while); nullopt when it could not
// be started.
std::optional<bool> dumpsCore(const std::vector<std::string> &argv, const fs::path &where)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        if (::chdir(where.c_str()) != 0 || ::setrlimit(RLIMIT_CORE, &unlimited) != 0) ::_exit(126);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::usleep(300000);
    ::kill(child, SIGQUIT); // a signal that dumps core and that no sanitizer catches
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) return std::nullopt;
    return WCOREDUMP(status) != 0;
}

// frima makes itself non-dumpable: a core-dumping signal leaves no core, where the
// same signal to an ordinary process of this machine does.
TEST(PasswordHygiene, NoCoreFromACrashSignal)
{
    support::TempDir dir;
    const std::optional<bool> ordinary = dumpsCore({"sleep", "10"}, dir.path());
    if (!ordinary || !*ordinary) GTEST_SKIP() << "this machine writes no core for a crashing process";
    fs::create_directory(dir / "windows");
    const std::optional<bool> frima =
        dumpsCore({FRIMA_EXE, "--headless", "--windir", (dir / "windows").string(), "--for", "100000000", "--", "/s"},
                  dir.path());
    ASSERT_TRUE(frima.has_value()) << "frima ended before the signal";
    EXPECT_FALSE(*frima);
}

// The trace line without its message parameters, which hold handle values
// (those advance with every redraw, and with the run's other work).
std::string withoutParameters(const std::string &line)
{
    std::string out = line;
    const std::size_t star = out.find(" * *");
    for (int field = 0; field < 2 && star == std::string::npos; ++field) {
        const std::size_t space = out.rfind(' ');
        if (space == std::string::npos) break;
        const std::string tail = out.substr(space + 1);
        if ((tail.size() != 4 && tail.size() != 8) || !std::all_of(tail.begin(), tail.end(), ::isxdigit)) break;
        out.erase(space);
    }
    return out;
}

// Two wrong passwords of different lengths leave the same messages in the
// trace: nothing in it counts the characters or tells the length of the
// field's text.
TEST(PasswordHygiene, TraceTellsNothingOfThePasswordsLength)
{
    std::vector<std::string> traces[2];
    const std::string typed[2] = {"ab", "abcdefghijklmnopqrst"};
    for (int i = 0; i < 2; ++i) {
        support::TempDir dir;
        support::writeFile(dir / "control.ini", "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\n\r\n[ScreenSaver]\r\nPassword=kiC\r\n");
        FrimaRun r;
        r.windir = dir.path();
        r.options = {"--for", "3000"};
        r.saverArgs = {"/s"};
        r.script = attempt + "type " + typed[i] + "\nkey Backspace\nkey Enter\nwait 300\nkey Enter\nwait 500\n";
        const RunResult run = r.run();
        ASSERT_EQ(run.status, 124) << run.err;
        ASSERT_TRUE(run.traceHas("S dialog2002 WM_INITDIALOG"));
        for (const std::string &line : run.trace) traces[i].push_back(withoutParameters(line));
    }
    EXPECT_EQ(traces[0], traces[1]);
    for (const std::string &line : traces[0]) EXPECT_EQ(line.find(":107 "), std::string::npos) << line;
}

} // namespace

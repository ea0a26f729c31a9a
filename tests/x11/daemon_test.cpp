// The real xscreensaver daemon runs frima with the README's programs line,
// on one X screen and on two: one copy per screen, snow on each, no restarts,
// and every copy gone soon after the daemon stops blanking.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "x_harness.h"

using namespace x11test;

namespace {

// The programs line exactly as the README gives it.
std::string readmeProgramsLine()
{
    std::ifstream in(std::string(FRIMA_SOURCE_DIR) + "/README.md");
    for (std::string line; std::getline(in, line);)
        if (line.find("\"Orvel-Glimmets\"") != std::string::npos && line.ends_with("\\n\\")) return line;
    return {};
}

std::string readFile(const std::filesystem::path &file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The daemon refuses to run display modes as root: as root the test runs it
// (and its tools) as "nobody".
struct User {
    uid_t uid = getuid();
    gid_t gid = getgid();
    bool switched = false;
};

User unprivilegedUser()
{
    User u;
    if (geteuid() != 0) return u;
    if (passwd *p = getpwnam("nobody")) {
        u.uid = p->pw_uid;
        u.gid = p->pw_gid;
        u.switched = true;
    }
    return u;
}

// Runs argv as user with exactly the environment given; output to log (if set).
pid_t spawnAs(const User &user, const std::vector<std::string> &argv, const std::vector<std::string> &environment,
              const std::filesystem::path &log)
{
    pid_t pid = fork();
    if (pid != 0) return pid;
    int out = log.empty() ? open("/dev/null", O_WRONLY) : open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, 1);
    dup2(out, 2);
    if (user.switched && (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)) _exit(126);
    std::vector<char *> args, env;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    for (const auto &e : environment) env.push_back(const_cast<char *>(e.c_str()));
    args.push_back(nullptr);
    env.push_back(nullptr);
    execve(args[0], args.data(), env.data());
    _exit(127);
}

int waitExit(pid_t pid)
{
    int raw = 0;
    waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// A process counts as ended once only its exit status is left (the daemon's
// helper that started it may be gone without reaping it).
bool ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    auto close = text.rfind(')');
    return close == std::string::npos || text.compare(close + 1, 3, " Z ") == 0;
}

struct Start {
    int screen;
    pid_t pid;
    Window window;
};

// The daemon's verbose log names every display mode it forks:
//   xscreensaver-gfx: 12:38:41: 1: forked "frima -root /s" in pid 29796 on window 0x400011
std::vector<Start> frimaStarts(const std::string &log)
{
    static const std::regex forked(R"re((\d+): forked "frima[^"]*" in pid (\d+) on window (0x[0-9a-fA-F]+))re");
    std::vector<Start> out;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), forked); it != std::sregex_iterator(); ++it)
        out.push_back(Start{std::stoi((*it)[1]), pid_t(std::stol((*it)[2])),
                            Window(std::stoul((*it)[3], nullptr, 16))});
    return out;
}

class Daemon {
public:
    // settings: values of .xscreensaver that replace the test's own.
    Daemon(const XvfbServer &server, const TempDir &dir, const std::string &programsLine,
           const std::map<std::string, std::string> &settings = {})
        : user_(unprivilegedUser()), home_(dir / "home"), log_(dir / "daemon.log")
    {
        std::filesystem::create_directories(home_ / "bin");
        std::filesystem::create_directories(home_ / "windows");
        // A copy of the program of its own, reachable by the unprivileged user as plain "frima".
        std::filesystem::copy_file(FRIMA_EXE, home_ / "bin" / "frima");
        std::map<std::string, std::string> values = {
            {"mode", "one"},     {"selected", "0"},  {"timeout", "1:00:00"}, {"cycle", "0:00:00"},
            {"lock", "False"},   {"fade", "False"},  {"unfade", "False"},    {"splash", "False"},
            {"dpmsEnabled", "False"}};
        for (const auto &[name, value] : settings) values[name] = value;
        std::ofstream file(home_ / ".xscreensaver");
        for (const auto &[name, value] : values) file << name << ": " << value << "\n";
        file << "programs: \\\n" << programsLine << "\n\n";
        file.close();
        for (const auto &p : std::filesystem::recursive_directory_iterator(dir.path()))
            chown(p.path().c_str(), user_.uid, user_.gid);
        chown(dir.path().c_str(), user_.uid, user_.gid);
        chmod(dir.path().c_str(), 0755);
        environment_ = {"HOME=" + home_.string(), "DISPLAY=" + server.name(),
                        "PATH=" + (home_ / "bin").string() + ":/usr/bin:/bin",
                        "FRIMA_WINDIR=" + (home_ / "windows").string(), "XDG_RUNTIME_DIR=" + home_.string()};
        pid_ = spawnAs(user_, {findProgram("xscreensaver").string(), "-no-splash", "-verbose"}, environment_, log_);
    }
    ~Daemon()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitExit(pid_);
        }
    }

    bool started()
    {
        // The daemon is ready for commands once it says which process it is.
        return eventually([&] { return log().find("running in process") != std::string::npos; }, 10s);
    }
    int command(const std::string &what)
    {
        return waitExit(spawnAs(user_, {findProgram("xscreensaver-command").string(), what}, environment_, {}));
    }
    std::string log() const { return readFile(log_); }
    std::filesystem::path windowsDirectory() const { return home_ / "windows"; }

private:
    User user_;
    std::filesystem::path home_, log_;
    std::vector<std::string> environment_;
    pid_t pid_ = -1;
};


class DaemonTest : public ::testing::TestWithParam<std::vector<std::pair<int, int>>> {};

} // namespace

TEST_P(DaemonTest, OneCopyPerScreenShowsSnowAndEndsWithTheBlanking)
{
    if (!XvfbServer::available() || findProgram("xscreensaver").empty() ||
        findProgram("xscreensaver-command").empty())
        GTEST_SKIP() << "Xvfb or xscreensaver is not installed";
    const std::string line = readmeProgramsLine();
    ASSERT_FALSE(line.empty()) << "the README has no programs line";
    const auto &screens = GetParam();
    XvfbServer server(screens);
    ASSERT_TRUE(server.ok()) << server.failure();
    TempDir dir;
    Daemon daemon(server, dir, line);
    ASSERT_TRUE(daemon.started()) << daemon.log();

    // The daemon takes commands once its window is up, a little after it says which process it is.
    ASSERT_TRUE(eventually([&] { return daemon.command("-activate") == 0; }, 10s)) << daemon.log();
    ASSERT_TRUE(eventually([&] { return frimaStarts(daemon.log()).size() >= screens.size(); }, 10s))
        << daemon.log();
    // A copy that ended at once would be started again by now.
    std::this_thread::sleep_for(3s);
    const std::vector<Start> starts = frimaStarts(daemon.log());
    ASSERT_EQ(starts.size(), screens.size()) << daemon.log();
    for (std::size_t screen = 0; screen < screens.size(); ++screen) {
        SCOPED_TRACE("screen " + std::to_string(screen));
        const Start &s = starts[screen];
        EXPECT_EQ(s.screen, int(screen));
        EXPECT_FALSE(ended(s.pid)) << daemon.log();
        std::string why;
        const auto [width, height] = screens[screen];
        EXPECT_TRUE(eventually([&] { return showsSnow(server.display(), s.window, 0, 0, width, height, why); }, 5s))
            << why;
    }

    ASSERT_EQ(daemon.command("-deactivate"), 0);
    // The daemon's helper stops each copy with SIGTERM, and says so first:
    //   xscreensaver-gfx: 12:38:48: 1: killing pid 29796 (frima)
    for (const Start &s : starts) {
        const std::string killing = "killing pid " + std::to_string(s.pid) + " ";
        ASSERT_TRUE(eventually([&] { return daemon.log().find(killing) != std::string::npos; }, 10s))
            << daemon.log();
        EXPECT_TRUE(eventually([&] { return ended(s.pid); }, 5s)) << "pid " << s.pid << "\n" << daemon.log();
    }
    EXPECT_EQ(frimaStarts(daemon.log()).size(), screens.size()) << daemon.log();
    EXPECT_FALSE(std::filesystem::exists(daemon.windowsDirectory() / "control.ini"));
}

INSTANTIATE_TEST_SUITE_P(Screens, DaemonTest,
                         ::testing::Values(std::vector<std::pair<int, int>>{{800, 600}},
                                           std::vector<std::pair<int, int>>{{800, 600}, {640, 480}}),
                         [](const auto &info) { return std::to_string(info.param.size()) + "Screens"; });

namespace {

bool daemonAvailable()
{
    return XvfbServer::available() && !findProgram("xscreensaver").empty() &&
           !findProgram("xscreensaver-command").empty();
}

} // namespace

// A hack the daemon stops ends the way a stock one does, by the signal: the
// daemon's log says so at each cycle and at the end, never "abnormally".
TEST(DaemonLog, FrimaEndsNormallyOnCycleAndDeactivate)
{
    if (!daemonAvailable()) GTEST_SKIP() << "Xvfb or xscreensaver is not installed";
    XvfbServer server(800, 600);
    ASSERT_TRUE(server.ok()) << server.failure();
    TempDir dir;
    Daemon daemon(server, dir, readmeProgramsLine(), {{"cycle", "0:00:03"}});
    ASSERT_TRUE(daemon.started()) << daemon.log();
    ASSERT_TRUE(eventually([&] { return daemon.command("-activate") == 0; }, 10s)) << daemon.log();
    // A cycle stops the copy and starts another. The daemon's helper logs a
    // stopped copy's end when it reaps it, which on a busy machine can come
    // after the next copy's start: deactivating is left till every copy but
    // the newest has its end logged.
    const auto child = [](const Start &s) { return "pid " + std::to_string(s.pid) + " (frima)"; };
    ASSERT_TRUE(eventually(
        [&] {
            const std::string log = daemon.log();
            const std::vector<Start> starts = frimaStarts(log);
            return starts.size() >= 2 && std::all_of(starts.begin(), starts.end() - 1, [&](const Start &s) {
                       return log.find(child(s) + " exited") != std::string::npos;
                   });
        },
        20s))
        << daemon.log();
    ASSERT_EQ(daemon.command("-deactivate"), 0);
    const std::vector<Start> starts = frimaStarts(daemon.log());
    for (const Start &s : starts)
        EXPECT_TRUE(eventually([&] { return ended(s.pid); }, 5s)) << "pid " << s.pid << "\n" << daemon.log();
    std::this_thread::sleep_for(500ms);
    // The daemon's helper that reaps the copies goes with the deactivation:
    // the last copy's end need not be logged, and must not be logged as abnormal.
    const std::string log = daemon.log();
    for (const Start &s : starts) {
        SCOPED_TRACE("pid " + std::to_string(s.pid));
        EXPECT_EQ(log.find(child(s) + " exited abnormally"), std::string::npos) << log;
        if (log.find(child(s) + " exited") != std::string::npos) {
            EXPECT_NE(log.find(child(s) + " exited normally with SIGTERM"), std::string::npos) << log;
        }
    }
}

// Over a locked daemon the saver does not start: the daemon's unlock dialog
// stays the top of the screen, and the refusal is a message and a failure.
TEST(DaemonLog, TheSaverDoesNotStartOverALockedDaemon)
{
    if (!daemonAvailable()) GTEST_SKIP() << "Xvfb or xscreensaver is not installed";
    XvfbServer server(800, 600);
    ASSERT_TRUE(server.ok()) << server.failure();
    TempDir dir;
    Daemon daemon(server, dir, readmeProgramsLine(), {{"lock", "True"}, {"lockTimeout", "0:00:00"}});
    ASSERT_TRUE(daemon.started()) << daemon.log();
    ASSERT_TRUE(eventually([&] { return daemon.command("-lock") == 0; }, 10s)) << daemon.log();
    ASSERT_TRUE(eventually([&] { return !frimaStarts(daemon.log()).empty(); }, 10s)) << daemon.log();
    std::this_thread::sleep_for(1s);
    TempDir own;
    auto frima = startFrima(server, own, {"/s"});
    EXPECT_EQ(frima->waitFor(5s), 2);
    const std::string message = frima->stderrText();
    EXPECT_NE(message.find("locked by xscreensaver"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    // Nothing of the saver's own over the daemon's windows.
    for (const WindowInfo &w : mappedTopLevels(server.display())) {
        char *name = nullptr;
        if (XFetchName(server.display(), w.id, &name) && name) {
            EXPECT_STRNE(name, "frima") << "the saver left a window over the locked screen";
            XFree(name);
        }
    }
}

// frima --add-to-xscreensaver with the real xscreensaver 6: the settings
// program lists "Orvel-Glimmets" and its preview snows; a second run leaves
// the file as the first one left it; the running daemon takes the new entry
// at its next blanking, without a restart; the removal takes it out again.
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
#include <functional>
#include <sstream>
#include <thread>

#include "x_harness.h"

using namespace x11test;

namespace {

const std::filesystem::path appDefaults = "/etc/X11/app-defaults/XScreenSaver";

// The daemon refuses to run display modes as root: as root the test runs it
// and everything it starts as "nobody", in a home of the test's own.
class UserSession {
public:
    UserSession(const XvfbServer &server, const TempDir &dir) : home_(dir / "home")
    {
        if (geteuid() == 0) {
            if (passwd *p = getpwnam("nobody")) uid_ = p->pw_uid, gid_ = p->pw_gid;
        }
        std::filesystem::create_directories(home_ / "bin");
        std::filesystem::create_directories(home_ / "windows");
        // A copy of the program, reachable by the user as plain "frima".
        std::filesystem::copy_file(FRIMA_EXE, home_ / "bin" / "frima");
        chmod(dir.path().c_str(), 0755);
        own(dir.path());
        environment_ = {"HOME=" + home_.string(), "DISPLAY=" + server.name(),
                        "PATH=" + (home_ / "bin").string() + ":/usr/bin:/bin",
                        "FRIMA_WINDIR=" + (home_ / "windows").string(), "XDG_RUNTIME_DIR=" + home_.string()};
    }
    ~UserSession()
    {
        for (pid_t pid : background_) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    // Runs a program of the system (or frima) as the user; its output goes to log.
    pid_t spawn(const std::vector<std::string> &argv, const std::filesystem::path &log)
    {
        pid_t pid = fork();
        if (pid != 0) return pid;
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out, 1);
        dup2(out, 2);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0)) _exit(126);
        std::vector<char *> args, env;
        for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        for (const auto &e : environment_) env.push_back(const_cast<char *>(e.c_str()));
        args.push_back(nullptr);
        env.push_back(nullptr);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    void startInBackground(const std::vector<std::string> &argv, const std::filesystem::path &log)
    {
        background_.push_back(spawn(argv, log));
    }
    int run(const std::vector<std::string> &argv)
    {
        int raw = 0;
        waitpid(spawn(argv, home_ / "commands.log"), &raw, 0);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    int frima(const std::string &option) { return run({(home_ / "bin" / "frima").string(), option}); }

    std::filesystem::path initFile() const { return home_ / ".xscreensaver"; }
    std::filesystem::path home() const { return home_; }
    void own(const std::filesystem::path &top) const
    {
        chown(top.c_str(), uid_, gid_);
        for (const auto &p : std::filesystem::recursive_directory_iterator(top)) chown(p.path().c_str(), uid_, gid_);
    }

private:
    uid_t uid_ = getuid();
    gid_t gid_ = getgid();
    std::filesystem::path home_;
    std::vector<std::string> environment_;
    std::vector<pid_t> background_;
};

std::string readText(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The programs line as the README gives it.
std::string readmeProgramsLine()
{
    for (const std::string &line : linesOf(readText(std::string(FRIMA_SOURCE_DIR) + "/README.md")))
        if (line.find("\"Orvel-Glimmets\"") != std::string::npos && line.ends_with("\\n\\")) return line;
    return {};
}

struct NamedWindow {
    Window id = 0;
    std::string name;
    int width = 0, height = 0;
};

// Every mapped window under top whose name satisfies the test, top first.
void namedWindows(Display *d, Window top, const std::function<bool(const std::string &)> &test,
                  std::vector<NamedWindow> &out)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, top, &a) || a.map_state != IsViewable) return;
    char *name = nullptr;
    if (XFetchName(d, top, &name) && name) {
        if (test(name)) out.push_back({top, name, a.width, a.height});
        XFree(name);
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, top, &root, &parent, &children, &n)) return;
    for (unsigned i = 0; i < n; ++i) namedWindows(d, children[i], test, out);
    if (children) XFree(children);
}

std::optional<NamedWindow> windowNamed(Display *d, const std::function<bool(const std::string &)> &test)
{
    std::vector<NamedWindow> found;
    for (const WindowInfo &w : mappedTopLevels(d)) namedWindows(d, w.id, test, found);
    if (found.empty()) return std::nullopt;
    return found.front();
}

bool skipWithoutXScreenSaver(std::string &why)
{
    for (const char *program : {"Xvfb", "xscreensaver", "xscreensaver-settings", "xscreensaver-command", "xdotool"})
        if (findProgram(program).empty()) {
            why = std::string(program) + " is not installed";
            return true;
        }
    if (!std::filesystem::exists(appDefaults)) {
        why = appDefaults.string() + " is not there";
        return true;
    }
    return false;
}

} // namespace

TEST(XScreenSaverSetup, TheSettingsProgramListsItAndItsPreviewSnows)
{
    std::string why;
    if (skipWithoutXScreenSaver(why)) GTEST_SKIP() << why;
    XvfbServer server(1024, 768);
    ASSERT_TRUE(server.ok()) << server.failure();
    TempDir dir;
    UserSession user(server, dir);

    // No ~/.xscreensaver yet: it is made from the daemon's defaults, with the README's line.
    ASSERT_EQ(user.frima("--add-to-xscreensaver"), 0) << readText(user.home() / "commands.log");
    const std::string once = readText(user.initFile());
    const std::vector<std::string> lines = linesOf(once);
    EXPECT_NE(std::find(lines.begin(), lines.end(), readmeProgramsLine()), lines.end()) << once;
    for (const char *stock : {"maze --root", "superquadrics --root", "squirtorus --root"})
        EXPECT_NE(once.find(stock), std::string::npos) << "the default list lost " << stock;
    ASSERT_EQ(user.frima("--add-to-xscreensaver"), 0);
    EXPECT_EQ(readText(user.initFile()), once) << "a second run changed the file";

    // The daemon runs, so that the settings program talks to it and shows no warning.
    user.startInBackground({findProgram("xscreensaver").string(), "-no-splash"}, dir / "daemon.log");
    std::this_thread::sleep_for(1s);
    user.startInBackground({findProgram("xscreensaver-settings").string()}, dir / "settings.log");
    // The settings program's title names the display mode picked in its list.
    auto settingsTitle = [&](const std::string &name) {
        return name.starts_with("XScreenSaver: ") && name.ends_with(" Settings");
    };
    ASSERT_TRUE(eventually([&] { return windowNamed(server.display(), settingsTitle).has_value(); }, 20s))
        << readText(dir / "settings.log");
    // Pick it in the list as a user would: a click into the list, then its name typed.
    const std::string display = server.name();
    ASSERT_EQ(runCommand({findProgram("xdotool").string(), "mousemove", "150", "200", "click", "1"},
                         {"DISPLAY=" + display}),
              0);
    std::this_thread::sleep_for(500ms);
    for (const char *key : {"O", "r", "v", "e", "l"}) {
        runCommand({findProgram("xdotool").string(), "type", key}, {"DISPLAY=" + display});
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(eventually(
        [&] {
            return windowNamed(server.display(),
                               [](const std::string &n) { return n == "XScreenSaver: Orvel-Glimmets Settings"; })
                .has_value();
        },
        10s))
        << "the settings program does not list Orvel-Glimmets; it shows "
        << windowNamed(server.display(), settingsTitle).value_or(NamedWindow{}).name;

    // Its preview window shows the snow that frima draws there.
    // Its preview window (made anew for each mode picked) shows the snow that frima draws there.
    EXPECT_TRUE(eventually(
        [&] {
            const auto preview = windowNamed(server.display(),
                                             [](const std::string &n) { return n == "XScreenSaver Settings Preview"; });
            return preview && showsSnow(server.display(), preview->id, 0, 0, preview->width, preview->height, why);
        },
        10s))
        << why;
}

TEST(XScreenSaverSetup, KeepsEveryOtherLineAndTheDaemonTakesItWithoutARestart)
{
    std::string why;
    if (skipWithoutXScreenSaver(why)) GTEST_SKIP() << why;
    XvfbServer server(640, 480);
    ASSERT_TRUE(server.ok()) << server.failure();
    TempDir dir;
    UserSession user(server, dir);
    // A file as the settings program writes it, with one display mode of its own.
    const std::string before = "# XScreenSaver Preferences File\n"
                               "\n"
                               "timeout:\t1:00:00\n"
                               "mode:\t\tone\n"
                               "selected:\t0\n"
                               "fade:\t\tFalse\n"
                               "unfade:\t\tFalse\n"
                               "splash:\t\tFalse\n"
                               "programs:\t\t\t\t\t\t\t\t      \\\n"
                               "\t\t\t\tsleep 600\t\t\t\t    \\n\\\n"
                               "\n"
                               "\n"
                               "pointerHysteresis:  10\n";
    std::ofstream(user.initFile()) << before;
    user.own(user.home());
    user.startInBackground({findProgram("xscreensaver").string(), "-no-splash", "-verbose"}, dir / "daemon.log");
    ASSERT_TRUE(eventually([&] { return readText(dir / "daemon.log").find("running in process") != std::string::npos; },
                           10s));
    const std::string command = findProgram("xscreensaver-command").string();
    ASSERT_TRUE(eventually([&] { return user.run({command, "-activate"}) == 0; }, 10s));
    ASSERT_TRUE(eventually([&] { return readText(dir / "daemon.log").find("forked \"sleep") != std::string::npos; },
                           10s));
    ASSERT_EQ(user.run({command, "-deactivate"}), 0);

    ASSERT_EQ(user.frima("--add-to-xscreensaver"), 0);
    const std::string once = readText(user.initFile());
    ASSERT_EQ(user.frima("--add-to-xscreensaver"), 0);
    EXPECT_EQ(readText(user.initFile()), once) << "a second run changed the file";
    // Every line of the file is still there, in its order, with the README's line after the last entry.
    std::vector<std::string> expected = linesOf(before);
    expected.insert(expected.begin() + 10, readmeProgramsLine());
    EXPECT_EQ(linesOf(once), expected);

    // The daemon reads the file again when it blanks: the second mode is frima.
    ASSERT_EQ(user.run({command, "-select", "2"}), 0);
    EXPECT_TRUE(eventually(
        [&] { return readText(dir / "daemon.log").find("forked \"frima -root /s\"") != std::string::npos; }, 10s))
        << readText(dir / "daemon.log");
    user.run({command, "-deactivate"});

    ASSERT_EQ(user.frima("--remove-from-xscreensaver"), 0);
    EXPECT_EQ(readText(user.initFile()), before);
    ASSERT_EQ(user.frima("--remove-from-xscreensaver"), 0);
    EXPECT_EQ(readText(user.initFile()), before);
}

/*
 * Starts a private headless compositor in a temporary directory and drives it from outside with
 * command-line programs. The constructor prepares the directories, starts the compositor and waits
 * for its sockets; their names then go into the environment that asUser puts before every later
 * command. Clients, keys, pointer steps, screenshots and swaymsg queries all pass through start or
 * run, so they need a session that came up. Results come back as files in the shared directory.
 * The free functions at the end compare grabbed pictures with ones rendered by the program's
 * headless mode.
 */
#include "sway_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "backend/png_writer.h"

namespace waylandtest {

namespace {

// The session's user when the tests run as root (sway refuses root).
constexpr uid_t sessionUid = 65534;
// asUser repeats both ids as text in setpriv's arguments, so the numbers must change together.
constexpr gid_t sessionGid = 65534;

// Only the last directory of p changes mode and owner. Without root there is no chown, as the
// directory already belongs to the user running the tests.
void giveToUser(const std::filesystem::path &p, bool asRoot, std::filesystem::perms mode)
{
    std::filesystem::create_directories(p);
    std::filesystem::permissions(p, mode);
    if (asRoot && chown(p.c_str(), sessionUid, sessionGid) != 0) throw std::runtime_error("chown failed");
}

} // namespace

std::string Session::missing(Compositor c)
{
    // The first program not found is the one reported. setpriv is asked for even when the tests do
    // not run as root, and swaymsg even for weston.
    for (const char *program : {c == Compositor::sway ? "sway" : "weston", "grim", "wtype", "swaymsg", "setpriv"})
        if (findProgram(program).empty()) return std::string(program) + " is not installed";
    return {};
}

Session::Session(const std::vector<std::pair<int, int>> &outputs, const std::string &extraConfig, Compositor kind)
{
    asRoot_ = geteuid() == 0;
    using std::filesystem::perms;
    // As root, the top directory belongs to root, yet the session's user must pass through it to
    // reach run, home, windows and shared.
    std::filesystem::permissions(dir_.path(), perms::owner_all | perms::group_read | perms::group_exec |
                                                  perms::others_read | perms::others_exec);
    // This becomes XDG_RUNTIME_DIR, which must be open to its owner alone.
    giveToUser(dir_ / "run", asRoot_, perms::owner_all);
    giveToUser(dir_ / "home", asRoot_, perms::owner_all);
    giveToUser(windows(), asRoot_, perms::owner_all | perms::others_read | perms::others_exec);
    giveToUser(shared(), asRoot_, perms::all);

    std::vector<std::string> argv;
    if (kind == Compositor::sway) {
        std::string config = "default_border none\n";
        int x = 0;
        // Outputs are numbered from 1 and laid left to right: 800x600 and 1280x960 give HEADLESS-1
        // at 0 0 and HEADLESS-2 at 800 0.
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            config += "output HEADLESS-" + std::to_string(i + 1) + " resolution " + std::to_string(outputs[i].first) +
                      "x" + std::to_string(outputs[i].second) + " position " + std::to_string(x) + " 0\n";
            x += outputs[i].first;
        }
        // A second output is made once sway runs; the first comes by itself.
        for (std::size_t i = 1; i < outputs.size(); ++i) config += "exec swaymsg create_output\n";
        config += extraConfig;
        support::writeFile(dir_ / "sway.conf", config);
        // Both socket names are still empty here, so asUser gives the compositor no
        // WAYLAND_DISPLAY or SWAYSOCK.
        argv = asUser({findProgram("sway").string(), "-c", (dir_ / "sway.conf").string()},
                      {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"});
    } else {
        // weston gets only the first output's size and no extraConfig. Its socket name must keep
        // the "wayland-" prefix that the wait below looks for.
        argv = asUser({findProgram("weston").string(), "--backend=headless-backend.so", "--socket=wayland-frima",
                       "--width=" + std::to_string(outputs.front().first),
                       "--height=" + std::to_string(outputs.front().second), "--idle-time=0"});
    }
    compositor_ = std::make_unique<Child>(argv, std::vector<std::string>{}, dir_.path());
    const bool up = x11test::eventually(
        [&] {
            for (auto &e : std::filesystem::directory_iterator(dir_ / "run")) {
                const std::string name = e.path().filename().string();
                // libwayland puts a .lock file beside the socket. Only the name is kept, since
                // clients look it up in XDG_RUNTIME_DIR, whereas SWAYSOCK needs the full path.
                if (name.starts_with("wayland-") && !name.ends_with(".lock")) socket_ = name;
                if (name.starts_with("sway-ipc")) swaysock_ = e.path().string();
            }
            return !socket_.empty() && (kind == Compositor::weston || !swaysock_.empty());
        },
        10s);
    if (!up) {
        // ok() tests socket_, and the Wayland socket may have appeared without sway's IPC socket,
        // so it is cleared to mark the failure.
        socket_.clear();
        failure_ = "the compositor did not start: " + compositor_->stderrText();
        return;
    }
    if (kind == Compositor::sway && outputs.size() > 1)
        x11test::eventually([&] { return swaymsg({"-t", "get_outputs"}).find("HEADLESS-" + std::to_string(outputs.size())) != std::string::npos; }, 5s);
}

Session::~Session()
{
    std::istringstream clients(support::readFile(shared() / "clients.pid"));
    for (pid_t pid; clients >> pid;)
        if (pid > 1) ::kill(pid, SIGTERM);
    compositor_.reset(); // killing the compositor ends XWayland
}

void Session::execClient(const std::string &command)
{
    // sway's command language splits at ';' and expands '$': the command
    // goes in a script, whose shell's pid stays the client's through exec.
    static int scripts = 0;
    const std::filesystem::path script = shared() / ("client-" + std::to_string(++scripts) + ".sh");
    // exec replaces the shell, so command should be one simple command, redirections included:
    // nothing after a ';' would run.
    support::writeFile(script, "echo $$ >> " + (shared() / "clients.pid").string() + "\nexec " + command + "\n");
    swaymsg({"exec", "/bin/sh " + script.string()});
}

// Builds one command line: setpriv when root, then env with its assignments, then argv. env takes
// words as assignments up to the first without '=', which is the program.
std::vector<std::string> Session::asUser(const std::vector<std::string> &argv,
                                         const std::vector<std::string> &environment) const
{
    std::vector<std::string> out;
    if (asRoot_)
        out = {findProgram("setpriv").string(), "--reuid=65534", "--regid=65534", "--clear-groups"};
    // -i drops the caller's environment, so a DISPLAY or WAYLAND_DISPLAY of the developer's own
    // desktop does not reach the session's programs.
    out.insert(out.end(), {"/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "HOME=" + (dir_ / "home").string(),
                           "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), "LANG=C.UTF-8"});
    // The sanitizers' settings of a checked build reach its programs too.
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *value = std::getenv(name)) out.push_back(std::string(name) + "=" + value);
    if (!socket_.empty()) out.push_back("WAYLAND_DISPLAY=" + socket_);
    if (!swaysock_.empty()) out.push_back("SWAYSOCK=" + swaysock_);
    // These come after the session's own variables because env lets the later of two assignments
    // to one name win.
    out.insert(out.end(), environment.begin(), environment.end());
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

std::unique_ptr<Child> Session::start(const std::vector<std::string> &argv, const std::vector<std::string> &environment)
{
    return std::make_unique<Child>(asUser(argv, environment), std::vector<std::string>{}, dir_.path());
}

int Session::run(const std::vector<std::string> &argv, const std::vector<std::string> &environment)
{
    auto c = start(argv, environment);
    // -1 stands for no exit status within 60 seconds.
    return c->waitFor(60s).value_or(-1);
}

std::unique_ptr<Child> Session::startFrima(const std::vector<std::string> &args,
                                           const std::vector<std::string> &environment)
{
    std::vector<std::string> argv{FRIMA_EXE, "--windir", windows().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return start(argv, environment);
}

int Session::type(const std::vector<std::string> &wtypeArgs)
{
    std::vector<std::string> argv{findProgram("wtype").string()};
    argv.insert(argv.end(), wtypeArgs.begin(), wtypeArgs.end());
    return run(argv);
}

// A drag's press, move and release belong in one call, since the program destroys its virtual
// pointer when it ends.
int Session::pointer(const std::vector<std::string> &steps)
{
    std::vector<std::string> argv{FRIMA_TEST_POINTER};
    argv.insert(argv.end(), steps.begin(), steps.end());
    return run(argv);
}

Rect Session::windowRect(const std::string &title)
{
    // sway's tree lists a window's rect before its name.
    const std::string tree = swaymsg({"-t", "get_tree"});
    // The closing quote makes the whole title match: "Change" does not find "Change Password". The
    // first window with the title counts.
    const auto name = tree.find("\"name\": \"" + title + "\"");
    if (name == std::string::npos) return {};
    const auto rect = tree.rfind("\"rect\": {", name);
    if (rect == std::string::npos) return {};
    auto field = [&](const char *key) {
        const auto at = tree.find(std::string("\"") + key + "\": ", rect);
        // The 4 covers the two quotes, the colon and the space: for "width" the number starts 9
        // characters after the match.
        return at == std::string::npos ? 0 : std::atoi(tree.c_str() + at + std::strlen(key) + 4);
    };
    return Rect{field("x"), field("y"), field("width"), field("height")};
}

// Clips at the right and bottom only, so r.x and r.y must not be negative. A rect 190 wide at x
// 500 of a 640 wide picture gives 140 columns; one wholly past the edge gives no pixels.
Picture crop(const Picture &p, const Rect &r)
{
    Picture out;
    out.width = std::max(0, std::min(r.width, p.width - r.x));
    out.height = std::max(0, std::min(r.height, p.height - r.y));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels.push_back(p.pixels[std::size_t(r.y + y) * p.width + r.x + x]);
    return out;
}

std::string Session::swaymsg(const std::vector<std::string> &args)
{
    const auto file = shared() / ("swaymsg-" + std::to_string(std::rand()) + ".txt");
    std::string line = findProgram("swaymsg").string();
    // Single quotes keep criteria such as [title="Change Password"] one word and leave $DISPLAY
    // for sway's shell to expand. An argument must not contain a single quote itself.
    for (const std::string &a : args) line += " '" + a + "'";
    run({"/bin/sh", "-c", line + " > '" + file.string() + "'"});
    std::string text = support::readFile(file);
    std::filesystem::remove(file);
    return text;
}

bool Session::grab(Picture &p, const std::string &output)
{
    const auto file = shared() / ("shot-" + std::to_string(std::rand()) + ".png");
    std::vector<std::string> argv{findProgram("grim").string()};
    if (!output.empty()) argv.insert(argv.end(), {"-o", output});
    argv.push_back(file.string());
    // A failed grim is an ordinary false, which lets callers poll until a picture comes.
    if (run(argv) != 0) return false;
    std::string error;
    const bool read = platform::readPng(file.string(), p.width, p.height, p.pixels, error);
    std::filesystem::remove(file);
    return read;
}

void Session::writeControlIni(const std::string &text)
{
    support::writeFile(windows() / "control.ini", text);
    // A file written by root would belong to root, and the program under test, running as the
    // session's user, must be able to rewrite it.
    if (asRoot_ && chown((windows() / "control.ini").c_str(), sessionUid, sessionGid) != 0)
        throw std::runtime_error("chown failed");
}

std::string Session::readControlIni() const
{
    return support::readFile(windows() / "control.ini");
}

bool showsSnow(const Picture &p, std::string &why)
{
    long black = 0, white = 0, other = 0;
    for (uint32_t c : p.pixels) {
        c &= 0xFFFFFF;
        if (c == 0) ++black;
        else if (c == 0xFFFFFF) ++white;
        else ++other;
    }
    why = std::to_string(black) + " black, " + std::to_string(white) + " white, " + std::to_string(other) + " other";
    // Requiring white rejects an all-black screen and an empty picture.
    return other == 0 && white > 0;
}

Picture headlessField(int width, int height, uint32_t clockMs, uint32_t forMs, int scale,
                      const std::filesystem::path &dir)
{
    const auto file = dir / ("headless-" + std::to_string(std::rand()) + ".png");
    std::filesystem::create_directories(dir / "headless-windows");
    x11test::runCommand({FRIMA_EXE, "--headless", "--windir", (dir / "headless-windows").string(), "--screen",
                         std::to_string(width) + "x" + std::to_string(height), "--clock", std::to_string(clockMs),
                         "--for", std::to_string(forMs), "--snapshot", file.string(), "/s"});
    Picture small, big;
    std::string error;
    // The command's status is not looked at: a failed run shows as an unreadable file and gives an
    // empty picture, which sameField rejects.
    if (!platform::readPng(file.string(), small.width, small.height, small.pixels, error)) return big;
    big.width = small.width * scale;
    big.height = small.height * scale;
    big.pixels.resize(std::size_t(big.width) * big.height);
    // Each small pixel becomes a scale x scale block: at scale 2, 960x540 grows to 1920x1080 and
    // pixel (5,3) comes from (2,1).
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            big.pixels[std::size_t(y) * big.width + x] = small.pixels[std::size_t(y / scale) * small.width + x / scale];
    return big;
}

bool sameField(const Picture &shown, const Picture &expected, std::string &why)
{
    if (shown.width < expected.width || shown.height < expected.height || expected.pixels.empty()) {
        why = "shown " + std::to_string(shown.width) + "x" + std::to_string(shown.height) + ", expected " +
              std::to_string(expected.width) + "x" + std::to_string(expected.height);
        return false;
    }
    long differ = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const uint32_t s = shown.pixels[std::size_t(y) * shown.width + x] & 0xFFFFFF;
            // Outside the expected picture the screen must be black. The mask leaves the top byte
            // out of the comparison.
            const uint32_t e = x < expected.width && y < expected.height
                                   ? expected.pixels[std::size_t(y) * expected.width + x] & 0xFFFFFF
                                   : 0;
            differ += s != e;
        }
    why = std::to_string(differ) + " pixels differ";
    return differ == 0;
}

} // namespace waylandtest

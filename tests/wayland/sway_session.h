// Test harness for the Wayland driver: a private headless sway (or weston)
// run as an unprivileged user, with grim for its pixels, wtype for keys and
// a virtual pointer of the tests' own for motion.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "x_harness.h"

namespace waylandtest {

using x11test::Child;
using x11test::findProgram;
using support::TempDir;
using namespace std::chrono_literals;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB
};

class Session {
public:
    enum class Compositor { sway, weston };
    // A compositor with one headless output of each size, side by side;
    // extraConfig goes into sway's configuration.
    explicit Session(const std::vector<std::pair<int, int>> &outputs, const std::string &extraConfig = {},
                     Compositor = Compositor::sway);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // What is missing for these tests, empty when nothing is.
    static std::string missing(Compositor = Compositor::sway);
    bool ok() const { return !socket_.empty(); }
    // Ends the compositor (as a crash would: SIGKILL).
    void killCompositor() { compositor_.reset(); }
    const std::string &failure() const { return failure_; }

    // argv run as the session's user, in its environment plus environment.
    std::vector<std::string> asUser(const std::vector<std::string> &argv,
                                    const std::vector<std::string> &environment = {}) const;
    std::unique_ptr<Child> start(const std::vector<std::string> &argv, const std::vector<std::string> &environment = {});
    // Runs to the end; the exit status.
    int run(const std::vector<std::string> &argv, const std::vector<std::string> &environment = {});
    // The program with the session's windows directory and these arguments.
    std::unique_ptr<Child> startFrima(const std::vector<std::string> &args,
                                      const std::vector<std::string> &environment = {});
    // swaymsg's output for these arguments.
    std::string swaymsg(const std::vector<std::string> &args);
    // Runs a shell command as a client of the compositor (swaymsg exec),
    // ended with the session: a client such as wev does not end by itself
    // when its compositor goes, it spins.
    void execClient(const std::string &command);
    // One output's pixels (grim -o NAME), or the whole layout's.
    bool grab(Picture &, const std::string &output = {});
    // Types with wtype (its arguments).
    int type(const std::vector<std::string> &wtypeArgs);
    // The virtual pointer of the tests, with its steps (move DX DY, to X Y W H, click).
    int pointer(const std::vector<std::string> &steps);
    int movePointer(int dx, int dy) { return pointer({"move", std::to_string(dx), std::to_string(dy)}); }
    // Where sway shows the window of this title, in layout pixels; empty when it shows none.
    Rect windowRect(const std::string &title);

    std::filesystem::path windows() const { return dir_ / "windows"; }
    std::filesystem::path shared() const { return dir_ / "shared"; } // the user may write here
    void writeControlIni(const std::string &text);
    std::string readControlIni() const;
    const std::string &socket() const { return socket_; }

private:
    TempDir dir_;
    std::unique_ptr<Child> compositor_;
    std::string socket_, swaysock_, failure_;
    bool asRoot_ = false;
};

// The part of a picture.
Picture crop(const Picture &, const Rect &);
// Only black and white, with some white; why says what it found.
bool showsSnow(const Picture &, std::string &why);
// The headless run's screen at this size and clock, each pixel scale x scale.
Picture headlessField(int width, int height, uint32_t clockMs, uint32_t forMs, int scale,
                      const std::filesystem::path &dir);
// Whether a's top-left part of b's size equals b, and the rest is black.
bool sameField(const Picture &shown, const Picture &expected, std::string &why);

} // namespace waylandtest

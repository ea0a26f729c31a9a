// The executable's own options (everything before the saver's command line).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

struct Options {
    bool headless = false;
    int screenWidth = 0;  // 0: the backend's default (headless 640x480)
    int screenHeight = 0;
    uint32_t clock = 0;                // GetTickCount at start (headless)
    std::optional<uint32_t> forMs;     // headless: stop after this many virtual ms
    std::string inputFile;             // --input: event script
    std::string snapshotFile;          // --snapshot: PNG of the screen at the end
    std::string windowsDirectory;      // --windir, empty when not given
    std::string traceFile;             // --trace: message trace (tests)
    std::vector<std::pair<std::string, int>> faults; // --fail NAME[@N]
    int scale = 0;                     // --scale N (X11); 0: automatic
    bool root = false;                 // -root (xscreensaver)
    std::optional<unsigned long> windowId; // -window-id ID (xscreensaver)
    std::string displayName;           // -display NAME; empty: $DISPLAY
    std::optional<uint32_t> waylandField; // --wayland-field N: one output's field, for the saver's copies
    std::string displayDriver;         // --display-driver NAME; empty: chosen from the environment
    std::optional<int> maxSnow;        // --max-snow N: the flake count for this run only
    std::string commandLine;           // the saver's command line, words joined by single spaces

    bool operator==(const Options &) const = default;
};

struct OptionsError {
    std::string message; // one line, without the program name
};

struct ShowHelp {};
struct ShowVersion {};
// --add-to-xscreensaver, --remove-from-xscreensaver
struct ChangeXScreenSaverList {
    bool add;
};

using ParsedOptions = std::variant<Options, OptionsError, ShowHelp, ShowVersion, ChangeXScreenSaverList>;

// argv[0] is the program name.  The options a screen-saver host gives its
// display modes (-root, -window-id ID, -fps, ...) may come anywhere, in the
// saver's command line too, with one dash or two.
ParsedOptions parseOptions(int argc, const char *const *argv);

// A host (xscreensaver) runs the program: it draws into the host's window,
// shows the snow whatever the saver command line says, and writes nothing.
// environmentWindow is $XSCREENSAVER_WINDOW (null when unset).
bool runsHosted(const Options &, const char *environmentWindow);
// Whether the saver's command line starts saver mode: "/s", "-s" or "s" in
// any case, the whole line, as the program's WinMain compares it.
bool startsSaverMode(const std::string &commandLine);
// The text that --help prints.
std::string usageText();

} // namespace platform

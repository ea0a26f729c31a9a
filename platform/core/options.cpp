/*
 * Turns the program's argument vector into a filled Options, a request such as help or version, or
 * an error message. A single pass walks the words with one shared index: each word is offered to
 * the screen-saver host's options first, then it either joins the saver command line or is read as
 * one of the program's own options. A value comes from the text after '=' or from the next word,
 * and both kinds of option fetch it through the same helper. Bad input is thrown as BadOption from
 * any depth and caught in parseOptions alone, so half-filled options never reach the caller. Two
 * small predicates beside the parser answer questions about the finished options and the saver
 * command line.
 */
#include "options.h"

#include "fault_injection.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace platform {

namespace {

// Thrown inside the parser only; parseOptions turns it into an OptionsError.
struct BadOption {
    std::string message;
};

// Builds the one message shape used for bad values, for example "--scale: expected a scale 1..16,
// got '20'". The text is copied into the exception, since the views may point at a string that
// unwinding destroys. Being noreturn, it lets callers use the parsed value right after the check.
[[noreturn]] void reject(std::string_view option, std::string_view expected, std::string_view value)
{
    throw BadOption{std::string(option) + ": expected " + std::string(expected) + ", got '" + std::string(value) + "'"};
}

// A whole word of decimal digits (or 0x and hex digits when hexAllowed) in lo..hi.
template <typename T>
bool parseNumber(std::string_view text, T lo, T hi, T &out, bool hexAllowed = false)
{
    // from_chars does not accept a 0x prefix, even in base 16, so it is cut off here. The size
    // must exceed 2: a bare "0x" stays decimal, stops at the x and is refused below.
    int base = 10;
    if (hexAllowed && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    // from_chars takes a leading minus sign; options never do.
    if (text.empty() || text.front() == '-' || text.front() == '+') return false;
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Four ways to fail: no digits or a number too big for T (ec), leftover characters as in
    // "12ms" (end), and either side of the range. out is written only after all of them pass, so a
    // failed call leaves it as it was.
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi) return false;
    out = value;
    return true;
}

bool endsWithPngNoCase(std::string_view name)
{
    // A name needs something before the extension: ".png" alone has length 4 and is refused.
    if (name.size() <= 4) return false;
    std::string_view tail = name.substr(name.size() - 4);
    const char *png = ".png";
    // Setting bit 0x20 lowers an ASCII letter ('P' 0x50 becomes 'p' 0x70) and leaves the dot,
    // 0x2E, unchanged, so "A.PNG" matches.
    for (std::size_t i = 0; i < 4; ++i)
        if ((tail[i] | 0x20) != png[i]) return false;
    return true;
}

class Parser {
public:
    // Skips the program name. With argc 0 both ends of the range are argv + 1, which gives an
    // empty list instead of a negative length.
    Parser(int argc, const char *const *argv) : args_(argv + 1, argv + (argc > 0 ? argc : 1)) {}

    ParsedOptions run()
    {
        bool saverWords = false; // the saver's command line has started
        std::vector<std::string_view> saver;
        while (next_ < args_.size()) {
            std::string_view word = args_[next_];
            // Host options are tried before anything else, on each word, even after "--" or inside
            // the saver's command line. So "/s -root x" sets root and leaves "/s x" as the command
            // line. Moving this test below the saverWords branch would hand such words to the
            // saver.
            if (hostOption(word)) continue;
            if (saverWords) {
                saver.push_back(word);
                ++next_;
                continue;
            }
            if (word == "--") {
                ++next_;
                saverWords = true;
                continue;
            }
            // These four requests end the parse at once: later words are not looked at, but a bad
            // option earlier on the line has already thrown. Past the start of the saver's command
            // line they are ordinary words for the saver.
            if (word == "-h" || word == "--help") return ShowHelp{};
            if (word == "--version") return ShowVersion{};
            if (word == "--add-to-xscreensaver") return ChangeXScreenSaverList{true};
            if (word == "--remove-from-xscreensaver") return ChangeXScreenSaverList{false};
            // next_ stays put here, so the next pass meets the same word with saverWords set and
            // stores it. An empty word or "-s" also starts the command line.
            if (!word.starts_with("--")) { // the saver's command line starts here
                saverWords = true;
                continue;
            }
            // Step past the option before handling it, because takeValue reads the word at next_
            // as the value.
            ++next_;
            longOption(word);
        }
        // Joining loses the original word boundaries: a quoted argument "a b" looks the same as
        // the two words a and b.
        for (std::size_t i = 0; i < saver.size(); ++i) {
            if (i > 0) options_.commandLine += ' ';
            options_.commandLine += saver[i];
        }
        return options_;
    }

private:
    // The value of the option just read: its "=value" part, or else the next word.
    std::string_view takeValue(std::string_view option)
    {
        // The inline value wins and is cleared when taken, otherwise it would be handed to a later
        // option too. It may be empty, as in "--trace=", so callers that need text check for that
        // themselves.
        if (inlineValue_) {
            std::string_view v = *inlineValue_;
            inlineValue_.reset();
            return v;
        }
        if (next_ >= args_.size()) throw BadOption{std::string(option) + ": missing value"};
        // The next word is taken whatever it looks like: "--input --headless" names a file called
        // --headless and does not turn headless on.
        return args_[next_++];
    }

    uint32_t milliseconds(std::string_view option)
    {
        std::string_view value = takeValue(option);
        uint32_t ms = 0;
        // The upper bound is the full range of the type, so 4294967296 already fails inside
        // from_chars as out of range.
        if (!parseNumber(value, uint32_t(0), std::numeric_limits<uint32_t>::max(), ms))
            reject(option, "milliseconds 0..4294967295", value);
        return ms;
    }

    std::string fileName(std::string_view option, std::string_view what = "a file name")
    {
        std::string_view value = takeValue(option);
        if (value.empty()) reject(option, what, value);
        return std::string(value);
    }

    // The options xscreensaver gives the programs it runs, with one dash or
    // two (and "=value" after two); consumes them and says whether it did.
    bool hostOption(std::string_view word)
    {
        std::string_view name = word;
        std::optional<std::string_view> value;
        if (word.starts_with("--")) {
            name.remove_prefix(2);
            // Only the first '=' splits, so a value may contain more of them. With a single dash
            // nothing is split: "-root=1" keeps the name "root=1", matches no host option and is
            // left to the caller.
            if (auto eq = name.find('='); eq != std::string_view::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
        } else if (word.starts_with("-")) {
            name.remove_prefix(1);
        } else {
            return false;
        }
        static constexpr std::string_view ignored[] = {"fps", "no-fps", "install", "noinstall", "mono"};
        static constexpr std::string_view withValue[] = {"window-id", "display", "visual", "max-snow"};
        const bool flag = name == "root" || std::find(std::begin(ignored), std::end(ignored), name) != std::end(ignored);
        const bool valued = std::find(std::begin(withValue), std::end(withValue), name) != std::end(withValue);
        // Nothing has been consumed or stored up to this point, so returning false lets run()
        // treat the word in another way. The names match whole, which keeps "--display-driver"
        // apart from "display".
        if (!flag && !valued) return false;
        ++next_;
        // The option as typed, dashes included but without "=value", for use in messages.
        const std::string option(word.substr(0, word.find('=')));
        if (flag) {
            if (value) throw BadOption{option + ": takes no value, got '" + std::string(*value) + "'"};
            if (name == "root") options_.root = true;
            return true;
        }
        // Passes the split-off value to takeValue; when there was none, this is empty and
        // takeValue uses the next word. For "-window-id 0x1f" that word is "0x1f", giving 31.
        inlineValue_ = value;
        std::string_view text = takeValue(option);
        if (name == "window-id") {
            unsigned long id = 0;
            if (!parseNumber(text, 0UL, std::numeric_limits<unsigned long>::max(), id, true))
                reject(option, "a window id (decimal or 0x hex)", text);
            options_.windowId = id;
        } else if (name == "display") {
            if (text.empty()) reject(option, "a display name", text);
            options_.displayName = std::string(text);
        } else if (name == "max-snow") {
            int n = 0;
            if (!parseNumber(text, 1, 30, n)) reject(option, "a flake count 1..30", text);
            options_.maxSnow = n;
        } // -visual: the program draws with the visual of the window it is given
        return true;
    }

    // Handles one of the program's own options, with next_ already past it. Here the name keeps
    // its two dashes, unlike in hostOption. Each branch must either take the value or reject it,
    // so that inlineValue_ is empty again when the next option is read.
    void longOption(std::string_view word)
    {
        std::string_view name = word;
        if (auto eq = word.find('='); eq != std::string_view::npos) {
            name = word.substr(0, eq);
            inlineValue_ = word.substr(eq + 1);
        }
        if (name == "--headless") {
            if (inlineValue_) throw BadOption{"--headless: takes no value, got '" + std::string(*inlineValue_) + "'"};
            options_.headless = true;
        } else if (name == "--screen") {
            screen();
        } else if (name == "--clock") {
            options_.clock = milliseconds(name);
        } else if (name == "--for") {
            options_.forMs = milliseconds(name);
        } else if (name == "--input") {
            options_.inputFile = fileName(name);
        } else if (name == "--snapshot") {
            std::string file = fileName(name, "a file name ending in .png");
            if (!endsWithPngNoCase(file)) reject(name, "a file name ending in .png", file);
            options_.snapshotFile = file;
        } else if (name == "--windir") {
            options_.windowsDirectory = fileName(name, "a directory");
        } else if (name == "--trace") {
            options_.traceFile = fileName(name);
        } else if (name == "--fail") {
            fault();
        } else if (name == "--wayland-field") {
            std::string_view value = takeValue(name);
            uint32_t output = 0;
            // Output numbers start at 1, so "0" is rejected.
            if (!parseNumber(value, uint32_t(1), std::numeric_limits<uint32_t>::max(), output))
                reject(name, "an output's number", value);
            options_.waylandField = output;
        } else if (name == "--display-driver") {
            std::string_view value = takeValue(name);
            if (value != "wayland" && value != "x11" && value != "headless")
                reject(name, "wayland, x11 or headless", value);
            options_.displayDriver = std::string(value);
            // Choosing this driver by name also sets the headless flag, which is what runsHosted
            // tests.
            if (value == "headless") options_.headless = true;
        } else if (name == "--scale") {
            std::string_view value = takeValue(name);
            if (!parseNumber(value, 1, 16, options_.scale)) reject(name, "a scale 1..16", value);
        } else {
            throw BadOption{"unknown option '" + std::string(word) + "'"};
        }
    }

    void screen()
    {
        std::string_view value = takeValue("--screen");
        // Splits at the first x: "800x600" gives 800 and 600, while "800x600x2" fails because
        // "600x2" is not a whole number. Width and height are stored together, after both have
        // passed.
        auto x = value.find_first_of("xX");
        int w = 0, h = 0;
        if (x == std::string_view::npos || !parseNumber(value.substr(0, x), 1, 8192, w) ||
            !parseNumber(value.substr(x + 1), 1, 8192, h))
            reject("--screen", "WxH with each 1..8192", value);
        options_.screenWidth = w;
        options_.screenHeight = h;
    }

    // NAME fails every call (0); NAME@N only the Nth.
    void fault()
    {
        std::string_view value = takeValue("--fail");
        std::string_view name = value;
        int nth = 0;
        if (auto at = value.find('@'); at != std::string_view::npos) {
            name = value.substr(0, at);
            // "CreatePen@3" gives the name CreatePen and nth 3. "@0" is refused because 0 already
            // stands for every call, and an empty count after '@' is refused as not a number.
            if (!parseNumber(value.substr(at + 1), 1, std::numeric_limits<int>::max(), nth))
                reject("--fail", "NAME or NAME@N with N >= 1", value);
        }
        if (name.empty()) reject("--fail", "NAME or NAME@N with N >= 1", value);
        // A misspelt name would otherwise yield a rule that never fires, so it is rejected with
        // the list of valid names, separated by commas.
        if (!isFaultName(name)) {
            std::string known;
            for (std::string_view n : faultNames) known += (known.empty() ? "" : ", ") + std::string(n);
            throw BadOption{"--fail: no call named '" + std::string(name) + "' can fail; these can: " + known};
        }
        options_.faults.emplace_back(std::string(name), nth);
    }

    // Views into argv, not copies: the argument strings must outlive the Parser.
    std::vector<std::string_view> args_;
    // Index of the first word not yet consumed; an option that takes its value from the next word
    // moves it by two in all.
    std::size_t next_ = 0;
    std::optional<std::string_view> inlineValue_;
    Options options_;
};

} // namespace

// True when a host's window or an output field is to be drawn into. Headless overrides all the
// other signs, and an environment value that is null or empty counts as not set.
bool runsHosted(const Options &options, const char *environmentWindow)
{
    if (options.headless) return false;
    return options.root || options.windowId || options.waylandField || (environmentWindow && *environmentWindow);
}

// The whole line must match, ignoring ASCII case: "/S" counts, but "/s x" or a line with a leading
// space does not. Only A to Z are lowered, so the result does not depend on the locale.
bool startsSaverMode(const std::string &commandLine)
{
    std::string line = commandLine;
    for (char &c : line) c = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return line == "/s" || line == "-s" || line == "s";
}

ParsedOptions parseOptions(int argc, const char *const *argv)
{
    try {
        // Only BadOption is turned into a result; any other exception, such as a failed
        // allocation, passes through to the caller.
        return Parser(argc, argv).run();
    } catch (const BadOption &e) {
        return OptionsError{e.message};
    }
}

std::string usageText()
{
    // The ranges here are plain text, repeated from the checks in Parser (8192 for the screen, 16
    // for the scale, 30 for the flakes), so a changed limit must be changed in both places. The
    // names --fail accepts are not listed here; the error for an unknown name lists them.
    return "Usage: frima [options] [--] [saver command line]\n"
           "\n"
           "Runs the screen saver with the given saver command line: \"/s\" runs the\n"
           "saver, \"/c\" opens its settings dialog owned by the active window, and any\n"
           "other (the empty one included) opens the dialog on its own. The first word\n"
           "that is not an option starts the saver command line, \"--\" starts it\n"
           "explicitly; its words are passed on joined by single spaces.\n"
           "\n"
           "Options (the value may also follow an '=', as in --screen=800x600):\n"
           "  --headless           run without a display, on a virtual clock\n"
           "  --screen WxH         headless screen size, 1..8192 each (default 640x480)\n"
           "  --clock MS           tick count at start, 0..4294967295 (headless default 0)\n"
           "  --for MS             headless: stop after MS virtual milliseconds (without it,\n"
           "                       the clock keeps real time once the script is done)\n"
           "  --input FILE         headless: play the event script in FILE\n"
           "  --snapshot FILE.png  headless: write the screen to FILE.png at the end\n"
           "  --windir DIR         the directory of control.ini, overriding $FRIMA_WINDIR\n"
           "  --trace FILE         write a trace of the program's messages to FILE\n"
           "  --fail NAME[@N]      make every call of NAME fail, or only the Nth; repeatable\n"
           "  --scale N            show each screen pixel as NxN display pixels, 1..16\n"
           "  --add-to-xscreensaver       add Orvel-Glimmets to the programs list of\n"
           "                       ~/.xscreensaver (made from xscreensaver's defaults when\n"
           "                       there is none) and exit\n"
           "  --remove-from-xscreensaver  take it out of that list and exit\n"
           "  --display-driver D   wayland, x11 or headless (default: wayland when\n"
           "                       $WAYLAND_DISPLAY is set, else x11)\n"
           "  --wayland-field N    the saver's own copies: the snow alone on Wayland\n"
           "                       output N, without input, writing nothing\n"
           "  -h, --help           print this help and exit\n"
           "  --version            print the version and exit\n"
           "\n"
           "Options of a screen-saver host, anywhere on the line, with one dash or two;\n"
           "with -root, -window-id or $XSCREENSAVER_WINDOW the snow runs in the host's\n"
           "window whatever the saver command line, and nothing is written:\n"
           "  -root                draw on the root window (xscreensaver)\n"
           "  -window-id ID        draw into window ID, decimal or 0x hex (xscreensaver)\n"
           "  -max-snow N          this many flakes, 1..30, for this run only\n"
           "  -display NAME        the X display to use instead of $DISPLAY\n"
           "  -fps, -no-fps, -install, -noinstall, -mono, -visual V  accepted and ignored\n"
           "\n"
           "Exit status:\n"
           "  the program's own (WinMain's result) when it ends by itself\n"
           "  124  when --for stopped it\n"
           "  2    for a bad option or script line (a click on a control that is not\n"
           "       there included, after the lines before it ran), an --input that is not\n"
           "       a readable regular file, a snapshot or trace that could not be written,\n"
           "       output that could not be written, when the platform cannot start,\n"
           "       or when the saver asks for a password and the display cannot lock\n"
           "       the session\n";
}

} // namespace platform

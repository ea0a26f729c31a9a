/*
 * Table-driven checks of the command-line parser and of what is decided from its result. A helper
 * turns a list of words into an argc/argv pair, and the parser answers with one alternative of a
 * variant: filled options, an error with its message, or a request for help or version. Accepted
 * rows compare the options with a default value changed in a few fields, while rejected rows
 * compare the message text exactly. Further tests hold the usage text to its layout and check
 * which runs count as hosted. The printer lives in namespace platform because GoogleTest finds it
 * by argument-dependent lookup.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/options.h"

namespace platform {

// Readable failure output: every field that differs shows up by name.
void PrintTo(const Options &o, std::ostream *os)
{
    *os << "{headless=" << o.headless << " screen=" << o.screenWidth << "x" << o.screenHeight
        << " clock=" << o.clock << " for=" << (o.forMs ? std::to_string(*o.forMs) : "none") << " input='"
        << o.inputFile << "' snapshot='" << o.snapshotFile << "' windir='" << o.windowsDirectory << "' trace='"
        << o.traceFile << "' faults=[";
    // The number is printed even when the option gave none: "--fail CreateWindowEx" is stored with
    // 0 and shows as CreateWindowEx@0.
    for (const auto &[name, nth] : o.faults) *os << name << "@" << nth << " ";
    *os << "] scale=" << o.scale << " root=" << o.root
        << " windowId=" << (o.windowId ? std::to_string(*o.windowId) : "none") << " display='" << o.displayName
        << "' maxSnow=" << (o.maxSnow ? std::to_string(*o.maxSnow) : "none") << " commandLine='" << o.commandLine
        << "'}";
}

} // namespace platform

namespace {

using platform::Options;
using platform::OptionsError;
using platform::ParsedOptions;
using platform::ShowHelp;

// Rows hold just the words after the program name. The list is taken by value because the program
// name is put in front of it here.
ParsedOptions parse(std::vector<std::string> words)
{
    // This has to come before the pointers are collected: inserting moves the strings, and
    // pointers taken earlier would dangle.
    words.insert(words.begin(), "frima");
    std::vector<const char *> argv;
    for (const std::string &w : words) argv.push_back(w.c_str());
    // argv[argc] is null, as for a real main. The count passed on comes from words, not argv, so
    // it leaves this entry out: for {"/s"} argc is 2 while argv holds 3 pointers.
    argv.push_back(nullptr);
    // Both vectors die when this returns, so the result must own its text and keep no pointer into
    // argv.
    return platform::parseOptions(int(words.size()), argv.data());
}

// Builds an expected value from the defaults, so a row names just the fields its words should
// change. The callable must take its argument by reference; one taking a copy would compile and
// leave the defaults untouched.
Options with(auto change)
{
    Options o;
    change(o);
    return o;
}

struct Accepted {
    std::vector<std::string> args;
    Options expected;
};

// Each row is parsed afresh and compared as a whole Options value, so a row also claims that the
// fields it does not name keep their defaults.
TEST(OptionsParse, AcceptedCommandLines)
{
    const std::vector<Accepted> cases = {
        // Saver words: joined by single spaces; the first non-option ends the options.
        {{}, Options{}},
        {{"/s"}, with([](Options &o) { o.commandLine = "/s"; })},
        {{"-s"}, with([](Options &o) { o.commandLine = "-s"; })},
        {{"-c", "--headless"}, with([](Options &o) { o.commandLine = "-c --headless"; })},
        {{"--", "/s", "5"}, with([](Options &o) { o.commandLine = "/s 5"; })},
        {{"--headless", "--", "--headless"},
         with([](Options &o) {
             // The same word means two things here: before "--" it sets the flag, after it the
             // word belongs to the saver. The "--" itself is dropped from the command line.
             o.headless = true;
             o.commandLine = "--headless";
         })},
        {{"--", "--"}, with([](Options &o) { o.commandLine = "--"; })},
        {{"/s", "-s", "--help"}, with([](Options &o) { o.commandLine = "/s -s --help"; })},
        {{"/c", "", "x"}, with([](Options &o) { o.commandLine = "/c  x"; })},
        // Every option, in both value forms.
        {{"--headless", "/s"},
         with([](Options &o) {
             o.headless = true;
             o.commandLine = "/s";
         })},
        {{"--screen", "800x600"},
         with([](Options &o) {
             o.screenWidth = 800;
             o.screenHeight = 600;
         })},
        {{"--screen=1X8192"},
         with([](Options &o) {
             // These are the two ends of the accepted range 1..8192, and the capital X shows that
             // the separator may be in either case.
             o.screenWidth = 1;
             o.screenHeight = 8192;
         })},
        {{"--clock", "4294967295"}, with([](Options &o) { o.clock = 4294967295u; })},
        {{"--clock=17"}, with([](Options &o) { o.clock = 17; })},
        {{"--for", "0"}, with([](Options &o) { o.forMs = 0; })},
        {{"--for=60000"}, with([](Options &o) { o.forMs = 60000; })},
        {{"--input", "events.txt"}, with([](Options &o) { o.inputFile = "events.txt"; })},
        {{"--input=my events.txt"}, with([](Options &o) { o.inputFile = "my events.txt"; })},
        {{"--snapshot", "out.PNG"}, with([](Options &o) { o.snapshotFile = "out.PNG"; })},
        {{"--snapshot=dir/a=b.png"}, with([](Options &o) { o.snapshotFile = "dir/a=b.png"; })},
        {{"--windir", "/tmp/win"}, with([](Options &o) { o.windowsDirectory = "/tmp/win"; })},
        {{"--windir=rel"}, with([](Options &o) { o.windowsDirectory = "rel"; })},
        {{"--trace", "t.log"}, with([](Options &o) { o.traceFile = "t.log"; })},
        {{"--trace=-"}, with([](Options &o) { o.traceFile = "-"; })},
        {{"--fail", "CreateWindowEx", "--fail=SetTimer@3", "--fail", "SetTimer@1"},
         with([](Options &o) { o.faults = {{"CreateWindowEx", 0}, {"SetTimer", 3}, {"SetTimer", 1}}; })},
        {{"--scale", "1"}, with([](Options &o) { o.scale = 1; })},
        {{"--scale=16"}, with([](Options &o) { o.scale = 16; })},
        // A value may look like an option; it is still the value.
        {{"--input", "--headless"}, with([](Options &o) { o.inputFile = "--headless"; })},
        // The xscreensaver options, anywhere before the saver words.
        {{"-root"}, with([](Options &o) { o.root = true; })},
        {{"--headless", "-window-id", "12345", "--scale=2", "/s"},
         with([](Options &o) {
             // Each value-taking option consumes its own value, so 12345 is not mistaken for the
             // first saver word. Only "/s" is left for the command line.
             o.headless = true;
             o.windowId = 12345;
             o.scale = 2;
             o.commandLine = "/s";
         })},
        {{"-window-id", "0x1A00003"}, with([](Options &o) { o.windowId = 0x1A00003; })},
        {{"-window-id", "0XfF"}, with([](Options &o) { o.windowId = 0xFF; })},
        {{"-window-id=5"}, with([](Options &o) { o.commandLine = "-window-id=5"; })},
        // The host's options anywhere, with one dash or two: xscreensaver turns
        // -root into --root, its preview appends --window-id after the saver words.
        {{"--root", "/s"},
         with([](Options &o) {
             o.root = true;
             o.commandLine = "/s";
         })},
        {{"-root", "/s", "--window-id", "0x800C9C"},
         with([](Options &o) {
             // The host's option and its value are both lifted out from behind the saver word: the
             // command line is "/s", not "/s --window-id 0x800C9C".
             o.root = true;
             o.windowId = 0x800C9C;
             o.commandLine = "/s";
         })},
        {{"/s", "x", "--window-id=7", "y", "-root"},
         with([](Options &o) {
             // Saver words on either side of a host option are joined as if it had not been there:
             // "/s", "x" and "y" give "/s x y".
             o.root = true;
             o.windowId = 7;
             o.commandLine = "/s x y";
         })},
        {{"--", "/s", "-window-id", "9"},
         with([](Options &o) {
             // "--" ends the ordinary options but not the host's: -window-id is still recognised
             // after it, while --headless in that place would be a saver word.
             o.windowId = 9;
             o.commandLine = "/s";
         })},
        {{"--fps", "-install", "--visual", "default", "-mono", "--no-fps", "-noinstall", "/s", "-visual=x"},
         with([](Options &o) { o.commandLine = "/s -visual=x"; })},
        {{"--max-snow", "1", "/s", "-max-snow", "30"},
         with([](Options &o) {
             // The last value wins across the start of the saver words too: 1 is given before
             // "/s", 30 after it, and 30 stays. 30 is also the largest count accepted.
             o.maxSnow = 30;
             o.commandLine = "/s";
         })},
        {{"--max-snow=12"}, with([](Options &o) { o.maxSnow = 12; })},
        {{"-display", ":3.1", "/c"},
         with([](Options &o) {
             o.displayName = ":3.1";
             o.commandLine = "/c";
         })},
        // A repeated option keeps its last value.
        {{"--scale", "2", "--scale", "3"}, with([](Options &o) { o.scale = 3; })},
        {{"--display-driver", "wayland", "/s"},
         with([](Options &o) {
             o.displayDriver = "wayland";
             o.commandLine = "/s";
         })},
        {{"--display-driver=x11"}, with([](Options &o) { o.displayDriver = "x11"; })},
        // headless by name is --headless
        {{"--display-driver", "headless"},
         with([](Options &o) {
             // Two fields change: the driver's name is kept and the flag is raised as well. Plain
             // --headless raises the flag but leaves the name at its default.
             o.displayDriver = "headless";
             o.headless = true;
         })},
        {{"--wayland-field", "39", "/s"},
         with([](Options &o) {
             o.waylandField = 39;
             o.commandLine = "/s";
         })},
    };
    for (const Accepted &c : cases) {
        // Brackets keep the word boundaries visible in a failure, as in "[-window-id]
        // [0x1A00003]", where a plain join could not tell one word from two.
        std::ostringstream label;
        for (const auto &a : c.args) label << "[" << a << "] ";
        SCOPED_TRACE(label.str());
        ParsedOptions parsed = parse(c.args);
        // This must be an ASSERT: std::get below throws when the variant holds another
        // alternative. It leaves the test at the first such row, and prints the parser's message
        // if there is one.
        ASSERT_TRUE(std::holds_alternative<Options>(parsed))
            << (std::holds_alternative<OptionsError>(parsed) ? std::get<OptionsError>(parsed).message : "help");
        EXPECT_EQ(std::get<Options>(parsed), c.expected);
    }
}

// Words are judged from left to right and the first decisive one settles the result. {"--help",
// "--bogus"} is help although --bogus alone is an error; the opposite order is in the table of
// errors and gives the error.
TEST(OptionsParse, HelpAndVersionBeforeTheSaverWords)
{
    const std::vector<std::vector<std::string>> help = {
        {"--help"}, {"-h"}, {"--headless", "-h", "/s"}, {"--help", "--bogus"}};
    for (const auto &args : help) {
        // front() needs a word to return, so a row added here must not be empty.
        SCOPED_TRACE(args.front());
        EXPECT_TRUE(std::holds_alternative<ShowHelp>(parse(args)));
    }
    const std::vector<std::vector<std::string>> version = {{"--version"}, {"--headless", "--version", "/c"}};
    for (const auto &args : version) {
        SCOPED_TRACE(args.back());
        EXPECT_TRUE(std::holds_alternative<platform::ShowVersion>(parse(args)));
    }
    // After the saver's command line has started it is one of its words.
    EXPECT_EQ(std::get<platform::Options>(parse({"/c", "--version"})).commandLine, "/c --version");
}

// The message is compared in full, so a change to the parser's wording, quotes or punctuation has
// to be made here too.
struct Rejected {
    std::vector<std::string> args;
    std::string message;
};

// Messages repeat the option with the dashes it was typed with, so -window-id and --window-id give
// different texts. An absent value reads "missing value", whereas an empty one after "=" is
// reported as a bad value, got ''.
TEST(OptionsParse, ErrorsNameTheOptionAndTheValue)
{
    const std::string screen = "--screen: expected WxH with each 1..8192, got ";
    const std::string ms = ": expected milliseconds 0..4294967295, got ";
    const std::string fail = "--fail: expected NAME or NAME@N with N >= 1, got ";
    // The parser's list must match this text exactly, in alphabetical order. A call that becomes
    // able to fail needs its name added here at its place.
    const std::string callsThatCanFail =
        "CreateBitmap, CreateCompatibleBitmap, CreateCompatibleDC, CreatePen, CreateSolidBrush, CreateWindowEx, "
        "DialogBox, LoadBitmap, LoadIcon, LoadString, MakeProcInstance, ProfileAlloc, ProfileRename, RegisterClass, "
        "RegisterWindowMessage, SetTimer, WinHelp";
    // Numeric rows sit just outside the limits: 8193 for a side, 17 for the scale, 31 flakes, and
    // 4294967296, one more than 32 bits hold. For --fail, a malformed value such as SetTimer@0
    // gets the format message, while a well-formed unknown name gets the list of calls; settimer
    // shows that case counts.
    const std::vector<Rejected> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--display-driver", "X11"}, "--display-driver: expected wayland, x11 or headless, got 'X11'"},
        {{"--display-driver"}, "--display-driver: missing value"},
        {{"--wayland-field", "0"}, "--wayland-field: expected an output's number, got '0'"},
        {{"--bogus=1"}, "unknown option '--bogus=1'"},
        {{"--Headless"}, "unknown option '--Headless'"},
        {{"--headless=yes"}, "--headless: takes no value, got 'yes'"},
        {{"--screen"}, "--screen: missing value"},
        {{"--screen", "640"}, screen + "'640'"},
        {{"--screen=0x480"}, screen + "'0x480'"},
        {{"--screen=8193x100"}, screen + "'8193x100'"},
        {{"--screen=640x"}, screen + "'640x'"},
        {{"--screen=-1x5"}, screen + "'-1x5'"},
        {{"--screen=640x480x2"}, screen + "'640x480x2'"},
        {{"--screen= 640x480"}, screen + "' 640x480'"},
        {{"--clock", "4294967296"}, "--clock" + ms + "'4294967296'"},
        {{"--clock=-1"}, "--clock" + ms + "'-1'"},
        {{"--for", "1s"}, "--for" + ms + "'1s'"},
        {{"--for="}, "--for" + ms + "''"},
        {{"--for=+5"}, "--for" + ms + "'+5'"},
        {{"--for"}, "--for: missing value"},
        {{"--input="}, "--input: expected a file name, got ''"},
        {{"--trace", ""}, "--trace: expected a file name, got ''"},
        {{"--windir="}, "--windir: expected a directory, got ''"},
        {{"--snapshot", "a.bmp"}, "--snapshot: expected a file name ending in .png, got 'a.bmp'"},
        {{"--snapshot=.png"}, "--snapshot: expected a file name ending in .png, got '.png'"},
        {{"--fail", "SetTimer@0"}, fail + "'SetTimer@0'"},
        {{"--fail=@2"}, fail + "'@2'"},
        {{"--fail", "SetTimer@x"}, fail + "'SetTimer@x'"},
        {{"--fail", "GetDC"}, "--fail: no call named 'GetDC' can fail; these can: " + callsThatCanFail},
        {{"--fail=settimer@2"}, "--fail: no call named 'settimer' can fail; these can: " + callsThatCanFail},
        {{"--fail="}, fail + "''"},
        {{"--scale", "0"}, "--scale: expected a scale 1..16, got '0'"},
        {{"--scale=17"}, "--scale: expected a scale 1..16, got '17'"},
        {{"-window-id"}, "-window-id: missing value"},
        {{"-window-id", "0xZZ"}, "-window-id: expected a window id (decimal or 0x hex), got '0xZZ'"},
        {{"-window-id", "-5"}, "-window-id: expected a window id (decimal or 0x hex), got '-5'"},
        {{"-window-id", "0x"}, "-window-id: expected a window id (decimal or 0x hex), got '0x'"},
        {{"/s", "--window-id"}, "--window-id: missing value"},
        {{"/s", "--window-id="}, "--window-id: expected a window id (decimal or 0x hex), got ''"},
        {{"--root=1"}, "--root: takes no value, got '1'"},
        {{"--fps=yes"}, "--fps: takes no value, got 'yes'"},
        {{"--max-snow", "0"}, "--max-snow: expected a flake count 1..30, got '0'"},
        {{"/s", "-max-snow", "31"}, "-max-snow: expected a flake count 1..30, got '31'"},
        {{"--display="}, "--display: expected a display name, got ''"},
        // The first error wins, even with help after it.
        {{"--bogus", "--help"}, "unknown option '--bogus'"},
    };
    for (const Rejected &c : cases) {
        SCOPED_TRACE(c.message);
        ParsedOptions parsed = parse(c.args);
        // Guards the std::get that follows, which would throw if the words had been accepted or
        // taken as a request for help.
        ASSERT_TRUE(std::holds_alternative<OptionsError>(parsed));
        EXPECT_EQ(std::get<OptionsError>(parsed).message, c.message);
    }
}

TEST(OptionsUsage, DocumentsEveryOptionAndExitStatus)
{
    const std::string text = platform::usageText();
    EXPECT_TRUE(text.starts_with("Usage: frima [options] [--] [saver command line]\n"));
    // The list is kept by hand: a new option goes unchecked until its usage spelling, with its
    // placeholder, is added here.
    for (const char *option : {"--headless", "--screen WxH", "--clock MS", "--for MS", "--input FILE",
                               "--snapshot FILE.png", "--windir DIR", "--trace FILE", "--fail NAME[@N]",
                               "--scale N", "--display-driver D", "--wayland-field N", "-root", "-window-id ID", "-max-snow N", "-display NAME",
                               "-fps, -no-fps, -install, -noinstall, -mono, -visual V", "-h, --help",
                               "--version"}) {
        SCOPED_TRACE(option);
        // The option must open a line indented by two spaces and be followed by a space. A mention
        // in running text does not count, nor does a longer word that merely begins the same way.
        EXPECT_NE(text.find("\n  " + std::string(option) + " "), std::string::npos);
    }
    EXPECT_NE(text.find("124"), std::string::npos);
    // A bare search for "2" would already succeed inside "124", so this one must start an indented
    // entry of its own.
    EXPECT_NE(text.find("\n  2 "), std::string::npos);

    // It goes to a terminal as it is: 80 columns at most, ending in a newline.
    std::istringstream lines(text);
    // getline strips the newline, so the limit applies to the text alone, counted in bytes. It
    // also hides whether the last line was terminated, which is why the ending is checked
    // separately.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_TRUE(text.ends_with("\n"));
}

// The environment's window is passed in as an argument, so the rows need not change the process
// environment. Null stands for no value.
TEST(OptionsHosted, AHostsWindowOrTheRootMakesAHostedRun)
{
    struct Case {
        std::vector<std::string> args;
        const char *environmentWindow;
        bool hosted;
    } cases[] = {
        {{"/s"}, nullptr, false},
        {{"/c"}, "", false},
        {{"-root", "/s"}, nullptr, true},
        {{"/c", "--window-id", "5"}, nullptr, true},
        {{}, "0x400001", true},
        // The saver's copies on further Wayland outputs draw without input or writes.
        {{"--wayland-field", "7", "/s"}, nullptr, true},
        // A virtual screen has no host window to draw into.
        {{"--headless", "-root", "/s"}, "0x400001", false},
    };
    for (const Case &c : cases) {
        // The row without words is labelled by hand, since front() on an empty vector is
        // undefined.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        ParsedOptions parsed = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<Options>(parsed));
        // Headless outranks both other signs: the last row has -root and an environment window,
        // yet is expected not to be hosted.
        EXPECT_EQ(platform::runsHosted(std::get<Options>(parsed), c.environmentWindow), c.hosted);
    }
}

} // namespace

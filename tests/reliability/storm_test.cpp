// The input storm: many thousands of random events from a fixed seed against
// a password-protected saver and against the configuration dialog.  The
// saver must never end without the password and never crash; the dialog
// must only ever leave a control.ini that it could have written.
//
// FRIMA_STORM_EVENTS sets the number of events of each storm (20,000 by
// default; scripts/reliability/run.sh --full asks for 100,000).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>

#include "kernel/ini_text.h"
#include "reliability_support.h"
#include "storm_events.h"

using e2e::FrimaRun;
using e2e::RunResult;
using platform::ini::IniText;

namespace {

constexpr uint32_t kSeed = 0x5EED2024;
// Made up for the tests.  The storms never produce a J or a Q, so they can
// never type it.
const std::string kPassword = "JuniQuest";
const std::string kExcluded = "JQ";

long stormEvents()
{
    return reliability::envNumber("FRIMA_STORM_EVENTS", 20000);
}

std::string protectedIni()
{
    return "[ScreenSaver.Glimmets]\r\nMax_Snow=30\r\nPWProtected=1\r\n\r\n[ScreenSaver]\r\nPassword=" +
           reliability::storedForm(kPassword) + "\r\n";
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How many of the marks prefix1.png, prefix2.png, ... exist, counting from 1.
int marksReached(const std::string &prefix)
{
    int n = 0;
    while (std::filesystem::exists(prefix + std::to_string(n + 1) + ".png")) ++n;
    return n;
}

} // namespace

TEST(InputStorm, ProtectedSaverNeverEndsWithoutThePasswordAndNeverCrashes)
{
    const auto start = std::chrono::steady_clock::now();
    support::TempDir dir;
    storm::StormSpec spec;
    spec.seed = kSeed;
    spec.events = int(stormEvents());
    spec.excludedLetters = kExcluded;
    spec.controlIds = "1 2 107"; // the prompt's OK, Cancel and field; OK of the notice
    spec.markEvery = 1000;
    spec.markPrefix = (dir / "mark-").string();
    const storm::StormScript script = storm::makeStorm(spec);

    const std::string ini = protectedIni();
    support::writeFile(dir / "control.ini", ini);
    FrimaRun run;
    run.windir = dir.path();
    run.trace = false;
    // Long enough to play every event: the script's waits and a minute more.
    run.options = {"--for", std::to_string(script.waitMs + 60000)};
    run.saverArgs = {"/s"};
    run.script = script.text;
    const RunResult r = run.run();

    // 0 would mean the saver closed without its password.
    EXPECT_EQ(r.status, 124) << r.err.substr(0, 2000);
    EXPECT_FALSE(reliability::reportsFault(r.err)) << r.err.substr(0, 4000);
    EXPECT_EQ(marksReached(spec.markPrefix), script.marks) << "the storm was not played to its end";
    EXPECT_EQ(support::readFile(dir / "control.ini"), ini) << "the saver changed control.ini";
    std::printf("[ figures  ] protected saver storm: %d events, %.0f s of virtual time, %.1f s\n", script.events,
                double(script.waitMs) / 1000, secondsSince(start));
}

// The other side of the rule above: after a storm, the right password still
// ends the saver.  A snapshot taken when the storm is over shows the saver
// was still running then.
TEST(InputStorm, AfterAStormTheRightPasswordStillEndsTheSaver)
{
    storm::StormSpec spec;
    spec.seed = kSeed + 100;
    spec.events = 3000;
    spec.excludedLetters = kExcluded;
    spec.controlIds = "1 2 107";
    const storm::StormScript script = storm::makeStorm(spec);

    support::TempDir dir;
    support::writeFile(dir / "control.ini", protectedIni());
    const std::filesystem::path marker = dir / "storm-over.png";
    // Whatever the storm left open (the prompt, the notice, a menu), two Esc
    // and a Shift end with a fresh prompt that has the focus; three rounds
    // for good measure.
    std::string finale = "activate\nsnapshot " + marker.string() + "\n";
    for (int round = 0; round < 3; ++round)
        finale += "wait 500\nkey Esc\nwait 500\nkey Esc\nwait 500\nkey Shift\nwait 300\ntype " + kPassword +
                  "\nkey Enter\nwait 1000\n";
    FrimaRun run;
    run.windir = dir.path();
    run.options = {"--for", std::to_string(script.waitMs + 60000)};
    run.saverArgs = {"/s"};
    run.script = script.text + finale;
    const RunResult r = run.run();
    EXPECT_TRUE(std::filesystem::exists(marker)) << "the saver ended during the storm";
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    EXPECT_FALSE(reliability::reportsFault(r.err)) << r.err.substr(0, 4000);
    // The storm does reach the prompt and the notice, and the system menu.
    const int prompts = r.traceCount("S dialog2001 WM_INITDIALOG"), notices = r.traceCount("S dialog2002 WM_INITDIALOG");
    EXPECT_GE(prompts, 20);
    EXPECT_GE(notices, 10);
    EXPECT_TRUE(r.traceHas("WM_SYSCOMMAND"));
    std::printf("[ figures  ] %d storm events opened %d prompts and %d notices\n", script.events, prompts, notices);
}

namespace {

const std::string kPrivate = "ScreenSaver.Glimmets";
const std::string kShared = "ScreenSaver";

// control.ini before a configuration storm.  Every file also holds another
// saver's section and a comment that must come through untouched.
struct IniStart {
    const char *name;
    std::optional<std::string> bytes; // none: no file
    uint16_t protectedFlag;           // the flag the dialog reads
};

std::vector<IniStart> iniStarts()
{
    const std::string other = "[Other.Saver]\r\n; keep me\r\nSpeed=3\r\n";
    return {
        {"no file", std::nullopt, 0},
        {"off, count 12, a password", other + "\r\n[ScreenSaver.Glimmets]\r\nMax_Snow=12\r\nPWProtected=0\r\n\r\n"
                                              "[ScreenSaver]\r\nPassword=" + reliability::storedForm("Cedar") + "\r\n",
         0},
        {"on, count 0, no password", "[ScreenSaver.Glimmets]\r\nMax_Snow=0\r\nPWProtected=1\r\n\r\n" + other, 1},
        {"flag 2, count 65535", "[ScreenSaver.Glimmets]\r\nPWProtected=2\r\nMax_Snow=65535\r\n\r\n" + other, 2},
        {"flag 257, count text, LF ends",
         "[Other.Saver]\n; keep me\nSpeed=3\n\n[ScreenSaver.Glimmets]\nMax_Snow=abc\nPWProtected=257\n", 257},
        {"sections only", "[ScreenSaver.Glimmets]\r\n\r\n[ScreenSaver]\r\n" + other, 0},
    };
}

// "%i" of a 16-bit value taken as signed.
std::string asWritten(uint16_t value)
{
    return std::to_string(int16_t(value));
}

// What the trace tells of the configuration dialog's own commands: each
// click on the check box switches protection off (0) or on (1), each OK
// writes the flag as it stands then.
struct DialogCommands {
    int oks = 0;
    int flips = 0;
    std::optional<uint16_t> lastWrittenFlag;
};

DialogCommands configurationCommands(const RunResult &r, uint16_t startFlag)
{
    DialogCommands d;
    for (const std::string &line : r.trace) {
        if (line.find("S dialog2003 WM_COMMAND 0071 ") != std::string::npos) ++d.flips;
        if (line.find("S dialog2003 WM_COMMAND 0001 ") != std::string::npos) {
            ++d.oks;
            const bool on = (startFlag != 0) != (d.flips % 2 == 1);
            d.lastWrittenFlag = d.flips == 0 ? startFlag : uint16_t(on ? 1 : 0);
        }
    }
    return d;
}

// Checks what one configuration run left in control.ini: the file it started
// with, changed only by what the dialogs write.
void checkConfigurationRun(const IniStart &start, const RunResult &r, const std::optional<std::string> &after)
{
    ASSERT_TRUE(r.status == 1 || r.status == 124) << "status " << r.status << "\n" << r.err.substr(0, 2000);
    EXPECT_FALSE(reliability::reportsFault(r.err)) << r.err.substr(0, 4000);

    const DialogCommands commands = configurationCommands(r, start.protectedFlag);
    const bool okPressed = commands.oks > 0;
    IniText expected(start.bytes.value_or(""));
    const IniText now(after.value_or(""));

    // A password the change-password dialog accepted: at most 20 characters,
    // never a control character.
    const std::optional<std::string> password = now.value(kShared, "Password");
    if (password != IniText(start.bytes.value_or("")).value(kShared, "Password")) {
        ASSERT_TRUE(password.has_value());
        EXPECT_LE(password->size(), 20u);
        for (unsigned char c : *password) EXPECT_GE(c, 0x20) << "control character in the stored password";
        expected.set(kShared, "Password", *password);
    }
    if (okPressed) {
        // The flag as read, switched once per click on the check box
        // before the last OK; then the count, which the scroll bar keeps
        // within 1..30.
        const uint16_t flag = *commands.lastWrittenFlag;
        EXPECT_EQ(now.value(kPrivate, "PWProtected"), asWritten(flag));
        const std::optional<std::string> count = now.value(kPrivate, "Max_Snow");
        ASSERT_TRUE(count.has_value());
        const uint16_t n = platform::ini::parseInt(*count);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 30);
        EXPECT_EQ(*count, std::to_string(n)) << "not written with %i";
        expected.set(kPrivate, "PWProtected", asWritten(flag));
        expected.set(kPrivate, "Max_Snow", *count);
    }
    if (!after) {
        EXPECT_FALSE(start.bytes.has_value()) << "control.ini went missing";
        EXPECT_FALSE(okPressed) << "OK wrote no file";
        return;
    }
    // Every other byte as it was: the other saver's section, the comment,
    // the line ends, the order of the lines.
    EXPECT_EQ(now.bytes(), expected.bytes()) << commands.oks << " OK, " << commands.flips << " flips";
}

} // namespace

// Each worker plays one long storm against a chain of runs: when the dialog
// ends, the next run (with the next start file) takes the storm up again
// from the last mark the previous run reached, so every event is played.
TEST(InputStorm, ConfigurationDialogOnlyEverWritesValidSettings)
{
    const long total = stormEvents();
    const int chains = reliability::workers();
    const std::vector<IniStart> starts = iniStarts();
    const auto start = std::chrono::steady_clock::now();
    const std::string markPlaceholder = "@MARK@";

    std::mutex lock;
    int runs = 0, ok = 0, cancelled = 0, stopped = 0;
    long events = 0;
    reliability::parallelFor(chains, chains, [&](int chain) {
        storm::StormSpec spec;
        spec.seed = kSeed + 1000 + uint32_t(chain);
        spec.events = int(total / chains + (chain < total % chains ? 1 : 0));
        // Enter, Esc and Alt+F4 end the dialog: let the rest of the storm
        // have its go at the controls and the change-password dialog first.
        spec.closingKeyEvery = 60;
        // Clicks on OK and Cancel come from random clicks only.
        spec.controlIds = "101 104 105 106 109 112 113";
        spec.markEvery = 20;
        spec.markPrefix = markPlaceholder;
        const storm::StormScript script = storm::makeStorm(spec);

        // Where each mark's line ends in the script: a run may start there.
        std::vector<std::size_t> markEnds{0};
        for (std::size_t at = script.text.find("snapshot " + markPlaceholder); at != std::string::npos;
             at = script.text.find("snapshot " + markPlaceholder, at + 1))
            markEnds.push_back(script.text.find('\n', at) + 1);

        // Each run starts after a mark (0: the start) and ends when the dialog does.
        for (std::size_t mark = 0, k = 0; mark < markEnds.size(); ++k) {
            const IniStart &s = starts[std::size_t(chain + k) % starts.size()];
            support::TempDir dir;
            std::string text = script.text.substr(markEnds[mark]);
            const std::string prefix = (dir / "mark-").string();
            for (std::size_t at; (at = text.find(markPlaceholder)) != std::string::npos;)
                text.replace(at, markPlaceholder.size(), prefix);
            uint64_t waitMs = 0;
            for (std::size_t at = text.find("wait "); at != std::string::npos; at = text.find("wait ", at + 1))
                if (at == 0 || text[at - 1] == '\n') waitMs += std::stoull(text.substr(at + 5));

            if (s.bytes) support::writeFile(dir / "control.ini", *s.bytes);
            FrimaRun run;
            run.windir = dir.path();
            run.options = {"--for", std::to_string(waitMs + 10000)};
            run.saverArgs = {"/c"};
            run.script = text;
            const RunResult r = run.run();
            std::optional<std::string> after;
            if (std::filesystem::exists(dir / "control.ini")) after = support::readFile(dir / "control.ini");

            // The marks of this run are numbered on from the chain's.  A run
            // that reached none hands on at the next mark, so the chain ends.
            std::size_t reached = mark;
            while (std::filesystem::exists(prefix + std::to_string(reached + 1) + ".png")) ++reached;
            const bool last = r.status == 124;
            const std::size_t from = mark;
            mark = last ? markEnds.size() : std::max(reached, mark + 1);

            std::lock_guard<std::mutex> hold(lock);
            SCOPED_TRACE("chain " + std::to_string(chain) + " run " + std::to_string(k) + " (" + s.name +
                         "), seed " + std::to_string(spec.seed) + ", from mark " + std::to_string(from));
            checkConfigurationRun(s, r, after);
            ++runs;
            if (r.status == 124) ++stopped;
            else if (configurationCommands(r, 0).oks > 0) ++ok;
            else ++cancelled;
        }
        std::lock_guard<std::mutex> hold(lock);
        events += script.events;
    });
    std::printf("[ figures  ] configuration storm: %ld events in %d runs (%d ended with OK, %d with Cancel, %d still "
                "open at the end), %.1f s\n",
                events, runs, ok, cancelled, stopped, secondsSince(start));
}

// Found by the configuration storm: a dialog disabled under a nested modal
// dialog must not take clicks on its controls.  The point is the
// configuration dialog's OK on the 640x480 headless screen, clear of the
// change-password dialog; the first run shows that a click there is OK.
TEST(InputStorm, OwnerOfANestedDialogTakesNoClicksOnItsControls)
{
    const std::string okOfConfiguration = "click 184 295\nwait 300\n";
    {
        FrimaRun run;
        run.options = {"--for", "5000"};
        run.saverArgs = {"/c"};
        run.script = "wait 300\n" + okOfConfiguration;
        const RunResult r = run.run();
        ASSERT_EQ(r.status, 1);
        ASSERT_TRUE(r.traceHas("S dialog2003 WM_COMMAND 0001 ")) << "the point is not the OK button";
    }
    support::TempDir dir;
    FrimaRun run;
    run.windir = dir.path();
    run.options = {"--for", "5000"};
    run.saverArgs = {"/c"};
    run.script = "wait 200\nclick #113\nclick #112\nwait 300\n" + okOfConfiguration +
                 "key Esc\nwait 300\nkey Esc\nwait 300\n";
    const RunResult r = run.run();
    EXPECT_TRUE(r.traceHas("S dialog2000 WM_INITDIALOG"));
    EXPECT_FALSE(r.traceHas("S dialog2003 WM_COMMAND 0001 ")) << "OK of the disabled dialog took the click";
    EXPECT_FALSE(std::filesystem::exists(dir / "control.ini")) << "settings written while the nested dialog was up";
    EXPECT_EQ(r.status, 1);
}

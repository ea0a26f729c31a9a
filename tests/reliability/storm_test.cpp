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

#include "kernel/profile.h"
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

// How the storms are cut into runs that go in parallel.
constexpr int kSaverRuns = 4;

} // namespace

TEST(InputStorm, ProtectedSaverNeverEndsWithoutThePasswordAndNeverCrashes)
{
    const long total = stormEvents();
    const auto start = std::chrono::steady_clock::now();
    struct Outcome {
        int events = 0;
        uint64_t virtualMs = 0;
        RunResult result;
        bool iniKept = false;
    };
    std::vector<Outcome> outcomes(kSaverRuns);
    reliability::parallelFor(kSaverRuns, kSaverRuns, [&](int k) {
        storm::StormSpec spec;
        spec.seed = kSeed + uint32_t(k);
        spec.events = int(total / kSaverRuns);
        spec.excludedLetters = kExcluded;
        spec.controlIds = "1 2 107"; // the prompt's OK, Cancel and field; OK of the notice
        const storm::StormScript script = storm::makeStorm(spec);

        e2e::TempDir dir;
        const std::string ini = protectedIni();
        e2e::writeFile(dir / "control.ini", ini);
        FrimaRun run;
        run.windir = dir.path();
        run.trace = false;
        // Long enough to play every event: the script's waits and a minute more.
        run.options = {"--for", std::to_string(script.waitMs + 60000)};
        run.saverArgs = {"/s"};
        run.script = script.text;
        Outcome &o = outcomes[std::size_t(k)];
        o.events = script.events;
        o.virtualMs = script.waitMs;
        o.result = run.run();
        o.iniKept = e2e::readFile(dir / "control.ini") == ini;
    });

    long events = 0;
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        const Outcome &o = outcomes[k];
        events += o.events;
        SCOPED_TRACE("run " + std::to_string(k) + ", seed " + std::to_string(kSeed + k));
        // 0 would mean the saver closed without its password.
        EXPECT_EQ(o.result.status, 124) << o.result.err.substr(0, 2000);
        EXPECT_FALSE(reliability::reportsFault(o.result.err)) << o.result.err.substr(0, 4000);
        EXPECT_TRUE(o.iniKept) << "the saver changed control.ini";
    }
    std::printf("[ figures  ] protected saver storm: %ld events in %d runs, %.1f s\n", events, kSaverRuns,
                secondsSince(start));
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

    e2e::TempDir dir;
    e2e::writeFile(dir / "control.ini", protectedIni());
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
    run.trace = false;
    run.options = {"--for", std::to_string(script.waitMs + 60000)};
    run.saverArgs = {"/s"};
    run.script = script.text + finale;
    const RunResult r = run.run();
    EXPECT_TRUE(std::filesystem::exists(marker)) << "the saver ended during the storm";
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    EXPECT_FALSE(reliability::reportsFault(r.err)) << r.err.substr(0, 4000);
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

// Sent WM_COMMAND messages to the dialog of this template with this wParam.
int commandsTo(const RunResult &r, const std::string &dialog, const char *wParam)
{
    int n = 0;
    const std::string sent = "S " + dialog + " WM_COMMAND " + wParam + " ";
    for (const std::string &line : r.trace)
        if (line.find(sent) != std::string::npos && line.find("= ") != 0) ++n;
    return n;
}

// Checks what one configuration run left in control.ini: the file it started
// with, changed only by what the dialogs write.
void checkConfigurationRun(const IniStart &start, const RunResult &r, const std::optional<std::string> &after)
{
    ASSERT_TRUE(r.status == 1 || r.status == 124) << "status " << r.status << "\n" << r.err.substr(0, 2000);
    EXPECT_FALSE(reliability::reportsFault(r.err)) << r.err.substr(0, 4000);

    const bool okPressed = r.status == 1 && commandsTo(r, "dialog2003", "0001") > 0;
    const int flips = commandsTo(r, "dialog2003", "0071");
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
        // The flag as read, bit 0 flipped once per click on the check box;
        // then the count, which the scroll bar keeps within 1..30.
        const uint16_t flag = uint16_t(start.protectedFlag ^ (flips & 1));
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
    EXPECT_EQ(now.bytes(), expected.bytes()) << "OK " << okPressed << ", flips " << flips;
}

} // namespace

TEST(InputStorm, ConfigurationDialogOnlyEverWritesValidSettings)
{
    const long total = stormEvents();
    constexpr int kEventsPerRun = 400;
    const int runs = int((total + kEventsPerRun - 1) / kEventsPerRun);
    const std::vector<IniStart> starts = iniStarts();
    const auto start = std::chrono::steady_clock::now();

    std::mutex lock;
    int ok = 0, cancelled = 0, stopped = 0;
    long events = 0;
    reliability::parallelFor(runs, reliability::workers(), [&](int k) {
        const IniStart &s = starts[std::size_t(k) % starts.size()];
        storm::StormSpec spec;
        spec.seed = kSeed + 1000 + uint32_t(k);
        spec.events = kEventsPerRun;
        // Enter, Esc and Alt+F4 end the dialog: let the rest of the storm
        // have its go at the controls and the change-password dialog first.
        spec.closingKeyEvery = 60;
        const storm::StormScript script = storm::makeStorm(spec);

        e2e::TempDir dir;
        if (s.bytes) e2e::writeFile(dir / "control.ini", *s.bytes);
        FrimaRun run;
        run.windir = dir.path();
        run.options = {"--for", std::to_string(script.waitMs + 10000)};
        run.saverArgs = {"/c"};
        run.script = script.text;
        const RunResult r = run.run();
        std::optional<std::string> after;
        if (std::filesystem::exists(dir / "control.ini")) after = e2e::readFile(dir / "control.ini");

        std::lock_guard<std::mutex> hold(lock);
        SCOPED_TRACE("run " + std::to_string(k) + " (" + s.name + "), seed " + std::to_string(spec.seed));
        checkConfigurationRun(s, r, after);
        events += script.events;
        if (r.status == 124) ++stopped;
        else if (commandsTo(r, "dialog2003", "0001") > 0) ++ok;
        else ++cancelled;
    });
    std::printf("[ figures  ] configuration storm: %ld events in %d runs (%d OK, %d Cancel, %d still open), %.1f s\n",
                events, runs, ok, cancelled, stopped, secondsSince(start));
}

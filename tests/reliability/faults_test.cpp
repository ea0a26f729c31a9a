// Fault injection end to end: one platform call made to fail (--fail NAME or
// NAME@N) per row, and what the program must do then.  Rows without a fault
// show that the same script sees the working behaviour, so each check can
// tell the two apart.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>

#include "backend/headless/png_writer.h"
#include "kernel/ini_text.h"
#include "reliability_support.h"

using e2e::RunResult;
namespace fs = std::filesystem;

namespace {

const std::string kPassword = "Marble"; // made up for the tests

// Selects the control.ini a run starts with. None means no file is written at all, which is a
// different start from an empty file.
enum class Ini { None, Protected, Plain };

std::string iniText(Ini ini)
{
    switch (ini) {
    case Ini::None: return "";
    case Ini::Protected:
        // The flag sits in the saver's own section and the password in the shared one. The
        // password goes in encoded by the program's own encoder, so typing kPassword at the prompt
        // matches it.
        return "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\n\r\n[ScreenSaver]\r\nPassword=" +
               reliability::storedForm(kPassword) + "\r\n";
    // The foreign section gives the byte comparisons something that must survive a save.
    // Max_Snow=12 and PWProtected=0 are the values the "OK writes the settings" row changes to 11
    // and 1.
    case Ini::Plain: return "[Other.Saver]\r\nSpeed=3\r\n\r\n[ScreenSaver.Glimmets]\r\nMax_Snow=12\r\nPWProtected=0\r\n";
    }
    // Reached only for a value outside the enumerators, since each case returns.
    return "";
}

// What a row's check gets to look at.
struct Outcome {
    RunResult run;
    fs::path dir;           // the windows directory
    std::string iniBefore;  // control.ini before the run, empty when none
    // Tells a missing file from an empty one, because iniAfter is empty in both cases.
    bool iniExists = false; // after the run
    std::string iniAfter;
    // The copied control.hlp and the .png snapshots are left out too, so what remains was left
    // behind by the run itself.
    std::vector<std::string> otherFiles; // in the windows directory besides control.ini

    // The test body writes this same path into the script in place of the snapshot's name, so a
    // check reads back the file the script asked for.
    fs::path shot(const std::string &name) const { return dir / (name + ".png"); }
    // Lines of the trace before the first one holding fragment (all when none).
    int countBefore(const std::string &fragment, const std::string &before) const
    {
        int n = 0;
        for (const std::string &l : run.trace) {
            // The stop is tested before the count, so a line holding both fragments ends the
            // search uncounted. With lines key, key, prompt, counting keys before the prompt gives
            // 2.
            if (l.find(before) != std::string::npos) break;
            if (l.find(fragment) != std::string::npos) ++n;
        }
        return n;
    }
};

// Every pixel of the snapshot black.
::testing::AssertionResult allBlack(const fs::path &png)
{
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    std::string error;
    if (!platform::readPng(png.string(), w, h, pixels, error))
        return ::testing::AssertionFailure() << png << ": " << error;
    // Pixels are stored row by row, so the index converts back to a position: at width 640, index
    // 1285 is reported as (5, 2). The whole 32-bit value must be zero, and the first one that
    // isn't ends the search.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != 0)
            return ::testing::AssertionFailure() << "pixel (" << i % std::size_t(w) << ", " << i / std::size_t(w)
                                                 << ") is " << std::hex << pixels[i];
    return ::testing::AssertionSuccess();
}

// Rows are filled by position, so member order matters. The last two members have defaults and
// most rows omit them; a row that sets forMs has to spell out withoutHelpFile first.
struct FaultRow {
    const char *name;
    std::vector<std::string> faults; // each becomes --fail NAME[@N]
    std::vector<std::string> saverArgs;
    Ini ini;
    std::string script;
    // Saver runs that close give 0, and so do runs whose dialog or window could not be made. A
    // configuration dialog ended by Esc or OK gives 1. Rows that leave the program open until its
    // time is up expect 124.
    int status; // the exit status the row expects
    // Called last, after the exit status and stderr have been checked, so it only needs to look at
    // what is special to the row.
    std::function<void(const Outcome &)> check;
    bool withoutHelpFile = false; // run a copy of the executable that has no control.hlp anywhere
    // Passed on as --for, in milliseconds. It has to outlast the waits in the script: 5000 + 30000
    // for the late snapshot is why that row asks for 40000.
    int forMs = 8000;
};

// GoogleTest uses this to print the parameter of a failed row; without it the message would show
// the raw bytes of the struct.
std::ostream &operator<<(std::ostream &os, const FaultRow &row)
{
    return os << row.name;
}

// Scripts.  The configuration dialog starts with protection off, so the box
// is clicked to enable "Set Password..." before it is clicked.
const std::string openChangePassword = "wait 200\nclick #113\nclick #112\nwait 300\n";
// Two Esc keys because two dialogs are open: the first closes the change-password dialog, the
// second the configuration dialog under it. Where a message box is on top, the row sends Enter
// before this.
const std::string closeDialogs = "wait 300\nkey Esc\nwait 300\nkey Esc\nwait 300\n";
const std::string f1 = "key F1\nwait 500\n";

const std::string saverShown = "S WindowsScreenSaverClass WM_CREATE";
const std::string changeShown = "S dialog2000 WM_INITDIALOG";
const std::string promptShown = "S dialog2001 WM_INITDIALOG";
const std::string helpShown = "S help WM_CREATE";
const std::string helpPosted = "P dialog2000 0xC"; // the registered message, numbered from 0xC000
const std::string messageBoxShown = "S messagebox WM_INITDIALOG";
const std::string saverTimer = "P WindowsScreenSaverClass WM_TIMER";
const std::string saverKey = "P WindowsScreenSaverClass WM_KEYDOWN";

// Follows the key through its stages: the dialog is up, the registered message is posted, the help
// window is created. A failure shows which stage broke.
void helpKeyWorks(const Outcome &o)
{
    EXPECT_TRUE(o.run.traceHas(changeShown));
    EXPECT_TRUE(o.run.traceHas(helpPosted));
    EXPECT_TRUE(o.run.traceHas(helpShown));
}

void helpKeyDoesNothing(const Outcome &o)
{
    // Needed so that the absences below mean something: if the script had never reached the
    // dialog, they would hold for the wrong reason.
    EXPECT_TRUE(o.run.traceHas(changeShown));
    EXPECT_FALSE(o.run.traceHas(helpPosted));
    EXPECT_FALSE(o.run.traceHas(helpShown));
    EXPECT_FALSE(o.run.traceHas(messageBoxShown));
}

void saverRanAndClosed(const Outcome &o)
{
    EXPECT_TRUE(o.run.traceHas(saverShown));
    // Shows that ticks arrived, not just that a window existed. The row without a timer therefore
    // can't use this function and checks WM_CLOSE by itself.
    EXPECT_TRUE(o.run.traceHas(saverTimer));
    EXPECT_TRUE(o.run.traceHas("P WindowsScreenSaverClass WM_CLOSE"));
}

void noSaverWindow(const Outcome &o)
{
    EXPECT_FALSE(o.run.traceHas("WindowsScreenSaverClass"));
}

// The help request of the change-password dialog ends in the message box,
// not in a help window.
void helpFailsWithMessageBox(const Outcome &o)
{
    EXPECT_TRUE(o.run.traceHas(changeShown));
    // 006D is 109 in hexadecimal, the button the script clicks as #109. If that command never
    // arrived, the count covers the whole trace and a box anywhere in it fails here.
    EXPECT_EQ(o.countBefore(messageBoxShown, "S dialog2000 WM_COMMAND 006D"), 0) << "box before the Help button";
    EXPECT_TRUE(o.run.traceHas(messageBoxShown));
    EXPECT_FALSE(o.run.traceHas(helpShown));
}

void saverStaysProtected(const Outcome &o)
{
    EXPECT_TRUE(o.run.traceHas(saverShown));
    EXPECT_FALSE(o.run.traceHas(promptShown));
    // Proves that both keys of the script reached the saver, so the missing prompt and the missing
    // close are its answer to real attempts.
    EXPECT_GE(o.run.traceCount(saverKey), 2);
    EXPECT_FALSE(o.run.traceHas("WindowsScreenSaverClass WM_CLOSE"));
    // Still snowing after the attempts.
    EXPECT_GT(o.run.traceCount(saverTimer), o.countBefore(saverTimer, saverKey));
}

const std::string snapAt5s = "wait 5000\nsnapshot SHOT5\n";
// The wait counts from the previous step, so the 35 s hold only when this follows snapAt5s.
const std::string snapAt35s = "wait 30000\nsnapshot SHOT35\n"; // the first plow pass is under way

std::vector<FaultRow> rows()
{
    const std::string protectedAttempts = "wait 500\nkey A\nwait 500\nkey B\nwait 500\nclick 320 240\nwait 500\n";
    // A fault with @N hits just the Nth call, one without it hits each call. MakeProcInstance@2
    // thus spoils the first prompt and lets the second key's succeed, while DialogBox keeps
    // failing through all the attempts. The "none" rows run without a fault and show that a check
    // such as "black" or "no prompt" isn't met by a working program.
    return {
        {"none: F1 in the change-password dialog opens the help", {}, {"/c"}, Ini::None,
         openChangePassword + f1, 124, helpKeyWorks},
        {"no thunk for the help filter: no help key", {"MakeProcInstance@1"}, {"/c"}, Ini::None,
         openChangePassword + f1 + closeDialogs, 1, helpKeyDoesNothing},
        {"no thunk for the help filter: the saver still runs and ends", {"MakeProcInstance@1"}, {"/s"}, Ini::None,
         "wait 1000\nkey A\n", 0, saverRanAndClosed},
        {"no registered message: no filter, F1 does nothing", {"RegisterWindowMessage"}, {"/c"}, Ini::None,
         openChangePassword + f1 + closeDialogs, 1, helpKeyDoesNothing},
        {"no thunk for the configuration dialog", {"MakeProcInstance@2"}, {"/c"}, Ini::None, "wait 500\nkey Esc\n", 0,
         [](const Outcome &o) { EXPECT_FALSE(o.run.traceHas("dialog2003")); }},
        {"no class", {"RegisterClass"}, {"/s"}, Ini::None, "wait 500\nkey A\n", 0, noSaverWindow},
        {"no window", {"CreateWindowEx"}, {"/s"}, Ini::None, "wait 500\nkey A\n", 0, noSaverWindow},
        {"none: snow shows after 5 s", {}, {"/s"}, Ini::None, snapAt5s + "key A\n", 0,
         [](const Outcome &o) {
             saverRanAndClosed(o);
             // The counterpart of the black-screen rows: by this moment a working saver has drawn
             // something.
             EXPECT_FALSE(allBlack(o.shot("SHOT5")));
         }},
        {"no timer: the screen stays black, a key still ends the saver", {"SetTimer"}, {"/s"}, Ini::None,
         snapAt5s + "key A\n", 0,
         [](const Outcome &o) {
             EXPECT_TRUE(allBlack(o.shot("SHOT5")));
             EXPECT_FALSE(o.run.traceHas("WM_TIMER"));
             EXPECT_TRUE(o.run.traceHas("P WindowsScreenSaverClass WM_CLOSE"));
         }},
        {"no bitmaps: the ticks run over a black screen, no flake and no plow", {"LoadBitmap"}, {"/s"}, Ini::None,
         snapAt5s + snapAt35s + "key A\n", 0,
         [](const Outcome &o) {
             saverRanAndClosed(o);
             EXPECT_TRUE(allBlack(o.shot("SHOT5")));
             EXPECT_TRUE(allBlack(o.shot("SHOT35")));
         },
         false, 40000},
        {"no scratch bitmap: the ticks run, nothing is drawn", {"CreateBitmap"}, {"/s"}, Ini::None,
         snapAt5s + "key A\n", 0,
         [](const Outcome &o) {
             saverRanAndClosed(o);
             EXPECT_TRUE(allBlack(o.shot("SHOT5")));
         }},
        {"no memory device contexts: the ticks run, nothing is drawn", {"CreateCompatibleDC"}, {"/s"}, Ini::None,
         snapAt5s + "key A\n", 0,
         [](const Outcome &o) {
             saverRanAndClosed(o);
             EXPECT_TRUE(allBlack(o.shot("SHOT5")));
         }},
        {"no class icon: the saver is the same", {"LoadIcon"}, {"/s"}, Ini::None, snapAt5s + "key A\n", 0,
         [](const Outcome &o) {
             saverRanAndClosed(o);
             EXPECT_FALSE(allBlack(o.shot("SHOT5")));
         }},
        {"none: a key opens the prompt of a protected saver", {}, {"/s"}, Ini::Protected,
         "wait 500\nkey A\nwait 300\ntype " + kPassword + "\nkey Enter\nwait 500\n", 0,
         [](const Outcome &o) { EXPECT_EQ(o.run.traceCount(promptShown), 1); }},
        {"no dialog: the prompt cannot be made, the saver stays", {"DialogBox"}, {"/s"}, Ini::Protected,
         protectedAttempts, 124, saverStaysProtected},
        {"no dialog: the configuration dialog cannot be made, exit 0 and nothing written", {"DialogBox"}, {"/c"},
         Ini::Plain, "", 0,
         [](const Outcome &o) {
             EXPECT_FALSE(o.run.traceHas("dialog2003"));
             EXPECT_EQ(o.iniAfter, o.iniBefore);
         }},
        {"none: the configuration dialog opens and Esc ends it with 1", {}, {"/c"}, Ini::Plain, "wait 200\nkey Esc\n",
         1, [](const Outcome &o) { EXPECT_TRUE(o.run.traceHas("S dialog2003 WM_INITDIALOG")); }},
        {"no thunk for the prompt: the saver stays, the next attempt tries again", {"MakeProcInstance@2"}, {"/s"},
         Ini::Protected, "wait 500\nkey A\nwait 500\nkey B\nwait 300\ntype " + kPassword + "\nkey Enter\nwait 500\n",
         0,
         [](const Outcome &o) {
             EXPECT_EQ(o.run.traceCount(promptShown), 1);
             // Key A meets the failed thunk and key B opens the prompt, so two key messages
             // precede it. The typed password comes later and doesn't count.
             EXPECT_EQ(o.countBefore(saverKey, promptShown), 2) << "the first key opened no prompt";
         }},
        {"none: the Help button opens the help", {}, {"/c"}, Ini::None, openChangePassword + "click #109\nwait 300\n",
         124,
         [](const Outcome &o) {
             EXPECT_TRUE(o.run.traceHas(helpShown));
             EXPECT_FALSE(o.run.traceHas(messageBoxShown));
         }},
        {"no help file: the message box", {}, {"/c"}, Ini::None,
         openChangePassword + "click #109\nwait 300\nkey Enter\n" + closeDialogs, 1, helpFailsWithMessageBox, true},
        {"help cannot start: the message box", {"WinHelp"}, {"/c"}, Ini::None,
         openChangePassword + "click #109\nwait 300\nkey Enter\n" + closeDialogs, 1, helpFailsWithMessageBox},
        {"none: OK writes the settings", {}, {"/c"}, Ini::Plain, "wait 200\nclick #113\nclick #101 3 5\nclick #1\n", 1,
         [](const Outcome &o) {
             // The expected file is the starting text with two values edited, so comparing all
             // bytes also catches a change to the foreign section, the line ends or the key order.
             platform::ini::IniText expected(o.iniBefore);
             expected.set("ScreenSaver.Glimmets", "PWProtected", "1");
             expected.set("ScreenSaver.Glimmets", "Max_Snow", "11");
             EXPECT_EQ(o.iniAfter, expected.bytes());
         }},
        {"no rename: OK fails to write and says so, the file keeps its bytes", {"ProfileRename"}, {"/c"}, Ini::Plain,
         "wait 200\nclick #113\nclick #101 3 5\nclick #1\nwait 200\nkey Enter\nwait 200\nkey Esc\n", 1,
         [](const Outcome &o) {
             EXPECT_TRUE(o.run.traceHas("S dialog2003 WM_COMMAND 0001"));
             EXPECT_EQ(o.countBefore(messageBoxShown, "S dialog2003 WM_COMMAND 0001"), 0);
             EXPECT_TRUE(o.run.traceHas(messageBoxShown));
             EXPECT_TRUE(o.run.traceHas("S dialog2003 WM_COMMAND 0002")); // still open for Cancel
             EXPECT_TRUE(o.iniExists);
             EXPECT_EQ(o.iniAfter, o.iniBefore);
             // A save that fails at the rename must also remove its temporary file. The streamed
             // front() is evaluated only when the assertion fails, that is, when the list has an
             // element.
             EXPECT_TRUE(o.otherFiles.empty()) << o.otherFiles.front();
         }},
        {"no strings: not detected, no file name, so no protection either", {"LoadString"}, {"/s"}, Ini::Protected,
         "wait 500\nkey A\nwait 500\n", 0,
         [](const Outcome &o) {
             EXPECT_FALSE(o.run.traceHas(promptShown));
             EXPECT_TRUE(o.run.traceHas("P WindowsScreenSaverClass WM_CLOSE"));
         }},
    };
}

class FaultInjection : public testing::TestWithParam<FaultRow> {};

TEST_P(FaultInjection, ProgramDoesWhatItMustWhenTheCallFails)
{
    const FaultRow &row = GetParam();
    support::TempDir scratch;
    Outcome o;
    o.dir = scratch / "windows";
    fs::create_directories(o.dir);
    o.iniBefore = iniText(row.ini);
    // Decided by the enumerator and not by the text, so that None leaves the directory without a
    // control.ini.
    if (row.ini != Ini::None) support::writeFile(o.dir / "control.ini", o.iniBefore);

    fs::path exe = FRIMA_EXE;
    // The help file where WinHelp looks first, whatever the build's layout.
    if (!row.withoutHelpFile)
        fs::copy_file(fs::path(FRIMA_SOURCE_DIR) / "resources/help/control.hlp", o.dir / "control.hlp");
    if (row.withoutHelpFile) {
        // An installed help file could still be found by the copied program, and the row would
        // then see help open instead of the message box.
        if (fs::exists(fs::path(FRIMA_DATA_DIR) / "control.hlp")) GTEST_SKIP() << "control.hlp is installed";
        exe = scratch / "bin" / "frima";
        fs::create_directories(exe.parent_path());
        fs::copy_file(FRIMA_EXE, exe);
    }
    std::string script = row.script;
    // The row is const and shared, so the names are replaced in a copy. Only the first occurrence
    // of each is replaced, and SHOT5 can't match inside SHOT35 because a 3 follows the T there.
    for (const char *name : {"SHOT5", "SHOT35"}) {
        const std::size_t at = script.find(name);
        if (at != std::string::npos) script.replace(at, std::strlen(name), o.shot(name).string());
    }
    std::vector<std::string> options{"--for", std::to_string(row.forMs)};
    for (const std::string &f : row.faults) {
        options.push_back("--fail");
        options.push_back(f);
    }
    // Any copy of the executable: the help row needs one with no help file beside it.
    e2e::FrimaRun run;
    run.executable = exe;
    run.options = options;
    run.saverArgs = row.saverArgs;
    run.script = script;
    run.windir = o.dir;
    o.run = run.run();
    o.iniExists = fs::exists(o.dir / "control.ini");
    if (o.iniExists) o.iniAfter = support::readFile(o.dir / "control.ini");
    for (const auto &entry : fs::directory_iterator(o.dir)) {
        const std::string name = entry.path().filename().string();
        if (name != "control.ini" && name != "control.hlp" && entry.path().extension() != ".png")
            o.otherFiles.push_back(name);
    }

    EXPECT_EQ(o.run.status, row.status) << o.run.err;
    // A run can end with the expected status and still have written a sanitizer or runtime report,
    // so stderr is judged separately. Both checks are non-fatal, and the row's own check runs
    // regardless.
    EXPECT_FALSE(reliability::reportsFault(o.run.err)) << o.run.err;
    row.check(o);
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultInjection, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<FaultRow> &info) {
                             std::string name;
                             bool gap = false;
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so rows have to differ early in their text. The loop
                             // stops once 60 characters are reached; a last underscore and letter
                             // can make it 61.
                             for (const char *c = info.param.name; *c && name.size() < 60; ++c) {
                                 const bool alnum = std::isalnum(static_cast<unsigned char>(*c));
                                 // The underscore is written only when the next letter or digit
                                 // arrives, so a run of other characters gives one and none ends
                                 // the name: "none: F1 in" becomes "none_F1_in".
                                 if (alnum && gap && !name.empty()) name += '_';
                                 if (alnum) name += *c;
                                 gap = !alnum;
                             }
                             return name;
                         });

} // namespace

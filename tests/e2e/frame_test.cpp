// The saver frame end to end: mode dispatch, the second copy, the rules that
// end the saver, and the order of the close path.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <cctype>

#include "core/context.h"
#include "frima_run.h"
#include "kernel/instance_lock.h"
#include "startup/runtime.h"

using e2e::FrimaRun;
using e2e::RunResult;

namespace {

// Looked for as proof that the saver's window was made. Checks that no saver ran look for the bare
// class name instead, so that no message of any kind to such a window gets past them.
const std::string saverCreated = "S WindowsScreenSaverClass WM_CREATE";
// Moves that end an unprotected saver: the first records the origin, the second is far from it.
const std::string farMoves = "wait 100\nmove 10 10\nmove 20 20\n";

// A saver that nothing dismisses runs until --for is up and then exits with 124, while a dismissed
// one exits with 0, so the status alone tells the two apart. Options passed in replace the default
// list entirely, --for included.
RunResult runSaver(const std::string &script, std::vector<std::string> options = {"--for", "5000"})
{
    FrimaRun r;
    r.options = std::move(options);
    r.saverArgs = {"/s"};
    r.script = script;
    return r.run();
}

// Status 0 is not enough: a second copy that refuses to start returns it too, without a window.
// The posted WM_CLOSE shows that the saver was up and ended through its close path.
bool closed(const RunResult &r)
{
    return r.status == 0 && r.traceHas("P WindowsScreenSaverClass WM_CLOSE");
}

} // namespace

// The words are handed over as separate arguments, so {"/s", "5"} is two of them and {"/s "} is
// one with a trailing blank.
struct DispatchCase {
    std::vector<std::string> words;
    bool saver;
};

class Dispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, WholeCommandLineChoosesTheMode)
{
    const DispatchCase &c = GetParam();
    FrimaRun r;
    r.options = {"--for", "5000"};
    r.saverArgs = c.words;
    // Each mode needs its own way out before the 5000 ms are up: far moves dismiss a saver, Esc
    // cancels the dialog. The exit codes differ as well, 0 for the saver and 1 for the dialog.
    r.script = c.saver ? farMoves : "wait 100\nkey Esc\n";
    RunResult result = r.run();
    if (c.saver) {
        EXPECT_TRUE(result.traceHas(saverCreated));
        EXPECT_EQ(result.status, 0) << result.err;
    } else {
        EXPECT_FALSE(result.traceHas("WindowsScreenSaverClass"));
        EXPECT_TRUE(result.traceHas("S dialog2003 WM_INITDIALOG"));
        EXPECT_EQ(result.status, 1) << result.err;
    }
}

// Only a lone s in either case, with at most one slash or dash before it, starts the saver. The
// line is matched whole, so an extra word, a suffix, a blank on either side or a doubled slash
// leads to the dialog, as does an empty line.
INSTANTIATE_TEST_SUITE_P(
    Switches, Dispatch,
    testing::Values(DispatchCase{{"/s"}, true}, DispatchCase{{"-s"}, true}, DispatchCase{{"s"}, true},
                    DispatchCase{{"/S"}, true}, DispatchCase{{"-S"}, true}, DispatchCase{{"S"}, true},
                    DispatchCase{{"/c"}, false}, DispatchCase{{"-C"}, false}, DispatchCase{{"c"}, false},
                    DispatchCase{{}, false}, DispatchCase{{"/s", "5"}, false}, DispatchCase{{"/s:5"}, false},
                    DispatchCase{{"/s "}, false}, DispatchCase{{" /s"}, false}, DispatchCase{{"//s"}, false},
                    DispatchCase{{"/p"}, false}, DispatchCase{{"/a"}, false}, DispatchCase{{"/sc"}, false}),
    [](const testing::TestParamInfo<DispatchCase> &info) {
        // Googletest wants unique names made of letters, digits and underscores. "/s" and "-s"
        // both turn into "_s", so the index goes in front: "0__s" and "1__s".
        std::string name = std::to_string(info.index) + "_";
        for (const std::string &w : info.param.words)
            for (char ch : w) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(SaverFrame, CoversTheScreenAsATopmostPopupAndHidesTheCursor)
{
    FrimaRun r;
    r.options = {"--for", "300", "--screen", "800x600"};
    r.saverArgs = {"/s"};
    // One move is enough to bring WM_SETCURSOR, and as the first it only records the origin, so
    // the saver is still up when the 300 ms end and exits with 124.
    r.script = "wait 100\nmove 50 50\n";
    RunResult result = r.run();
    // WM_SIZE carries the height in the high word and the width in the low one: 0x0258 is 600 and
    // 0x0320 is 800, the size given with --screen.
    EXPECT_EQ(result.status, 124);
    // CREATESTRUCT is not traced; the size arrives in WM_SIZE.
    EXPECT_TRUE(result.traceHas("S WindowsScreenSaverClass WM_SIZE 0000 02580320")) << result.err;
    EXPECT_TRUE(result.traceHas("S WindowsScreenSaverClass WM_SETCURSOR"));
}

TEST(SaverFrame, SecondCopyInSaverModeEndsAtOnceButConfigurationRuns)
{
    support::TempDir shared;
    std::filesystem::create_directories(shared / "windows");
    // This test process plays the copy that is already running.
    setenv("XDG_RUNTIME_DIR", shared.path().c_str(), 1);
    // The saver started below gets the same runtime directory and the same settings folder, which
    // is how it meets this lock. The object has to live until the last run is over.
    platform::InstanceLock running(shared / "windows");
    ASSERT_FALSE(running.anotherCopyRunning());

    FrimaRun saver;
    saver.runtimeDir = shared.path();
    saver.windir = shared / "windows";
    saver.options = {"--for", "5000"};
    saver.saverArgs = {"/s"};
    saver.script = farMoves;
    RunResult second = saver.run();
    EXPECT_EQ(second.status, 0);
    // The far moves would also end a running saver with 0, so it is the missing window class that
    // proves the refusal.
    EXPECT_FALSE(second.traceHas("WindowsScreenSaverClass"));

    FrimaRun configure = saver;
    configure.saverArgs = {"/c"};
    configure.script = "wait 100\nkey Esc\n";
    EXPECT_EQ(configure.run().status, 1);

    // The lock is still held and the settings folder is unchanged; only the shared runtime
    // directory is dropped. That the saver now starts shows that the refusal above came from the
    // lock and not from the folder's contents.
    FrimaRun alone = saver;
    alone.runtimeDir.clear();
    EXPECT_TRUE(alone.run().traceHas(saverCreated));
}

// Only a saver is a previous instance: a configuration dialog left open (with
// protection on, maybe) must not keep a locker's "frima /s" from covering the
// screen, and a saver started beside it still refuses a second saver.
TEST(SaverFrame, AnOpenConfigurationIsNoPreviousInstance)
{
    support::TempDir shared;
    std::filesystem::create_directories(shared / "windows");
    setenv("XDG_RUNTIME_DIR", shared.path().c_str(), 1);
    // This test process plays the configuration copy: its platform, made for "/c", stays up.
    platform::Options options;
    options.headless = true;
    options.windowsDirectory = (shared / "windows").string();
    options.commandLine = "/c";
    std::string error;
    std::unique_ptr<platform::Runtime> configuring = platform::createRuntime(options, {}, error);
    ASSERT_TRUE(configuring) << error;
    // Kept alive through both saver runs below, so that the first one really starts beside an open
    // configuration and the second is refused in spite of it.
    EXPECT_EQ(configuring->context->previousInstance, 0);

    FrimaRun saver;
    saver.runtimeDir = shared.path();
    saver.windir = shared / "windows";
    saver.options = {"--for", "5000"};
    saver.saverArgs = {"/s"};
    saver.script = farMoves;
    const RunResult beside = saver.run();
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_TRUE(beside.traceHas(saverCreated)) << "the saver refused to start beside an open configuration";

    // A saver (this process again) still turns the next one away, whatever copies configure meanwhile.
    options.commandLine = "/S";
    // The saver run above has ended by now, so this process finds no other saver and takes the
    // role itself. The capital S must count as saver mode just like "/s".
    std::unique_ptr<platform::Runtime> running = platform::createRuntime(options, {}, error);
    ASSERT_TRUE(running) << error;
    EXPECT_EQ(running->context->previousInstance, 0);
    const RunResult second = saver.run();
    EXPECT_EQ(second.status, 0);
    EXPECT_FALSE(second.traceHas("WindowsScreenSaverClass"));
    running.reset();
    configuring.reset();
    // Done after both runtimes are gone, so that later tests in this process start with no context
    // installed.
    platform::installContext(nullptr);
}

TEST(SaverFrame, FirstMoveOnlyRecordsTheOrigin)
{
    // 600 400 is far from the centre of the screen, where the cursor starts. Measuring from there
    // instead of from the first reported position would close the saver at once.
    RunResult r = runSaver("wait 100\nmove 600 400\n");
    EXPECT_EQ(r.status, 124);
    EXPECT_FALSE(r.traceHas("WM_CLOSE"));
}

struct MoveCase {
    std::string second; // position after the origin at 100 100
    bool ends;
};

class MouseRule : public testing::TestWithParam<MoveCase> {};

TEST_P(MouseRule, MoreThanThreePixelsEndsTheSaver)
{
    RunResult r = runSaver("wait 100\nmove 100 100\nmove " + GetParam().second + "\n");
    if (GetParam().ends)
        EXPECT_TRUE(closed(r)) << r.status;
    else {
        EXPECT_EQ(r.status, 124);
        EXPECT_FALSE(r.traceHas("WM_CLOSE"));
    }
}

// The distance is the sum of both axes and has to exceed 3. From 100 100, the move to 102 101
// gives 2 + 1 = 3 and is ignored, while 102 102 gives 2 + 2 = 4 and ends the saver. Negative
// directions count the same: 96 100 is 4 away.
INSTANTIATE_TEST_SUITE_P(Distances, MouseRule,
                         testing::Values(MoveCase{"102 101", false}, MoveCase{"100 97", false},
                                         MoveCase{"101 101", false}, MoveCase{"102 102", true},
                                         MoveCase{"96 100", true}, MoveCase{"100 104", true}));

TEST(SaverFrame, SmallMovesAddUpFromTheOriginNotFromTheLastPosition)
{
    // The steps are 2, 1 and 1 pixels long, too short to count one by one, but the distance from
    // the origin grows from 2 to 3 to 4, and the last exceeds the limit.
    RunResult r = runSaver("wait 100\nmove 100 100\nmove 101 101\nmove 102 101\nmove 102 102\n");
    EXPECT_TRUE(closed(r));
}

class KeysEndTheSaver : public testing::TestWithParam<std::string> {};

TEST_P(KeysEndTheSaver, EveryKeyDownIsADismissalAttempt)
{
    RunResult r = runSaver("wait 100\nkey " + GetParam() + "\n");
    EXPECT_TRUE(closed(r)) << r.err;
}

// Modifiers pressed alone are in the list because the key going down is what counts, not a
// character it produces.
INSTANTIATE_TEST_SUITE_P(Keys, KeysEndTheSaver,
                         testing::Values("A", "Space", "Enter", "Esc", "F1", "Shift", "Ctrl", "Alt", "F10",
                                         "Alt+X", "Left"));

TEST(SaverFrame, SystemKeysArriveAsSystemKeyDowns)
{
    // Windows reports Alt and F10 as WM_SYSKEYDOWN rather than WM_KEYDOWN, so a saver that handled
    // only the latter would miss them.
    RunResult r = runSaver("wait 100\nkey Alt\n");
    EXPECT_TRUE(r.traceHas("P WindowsScreenSaverClass WM_SYSKEYDOWN * *"));
    RunResult f10 = runSaver("wait 100\nkey F10\n");
    EXPECT_TRUE(f10.traceHas("P WindowsScreenSaverClass WM_SYSKEYDOWN * *"));
}

class ButtonsEndTheSaver : public testing::TestWithParam<std::string> {};

TEST_P(ButtonsEndTheSaver, ButtonDownNudgesTheCursorAndEndsTheSaver)
{
    RunResult r = runSaver("wait 100\nclick 320 240 " + GetParam() + "\n");
    EXPECT_TRUE(closed(r)) << r.err;
    // The click at the centre (where the cursor already is) moves nothing before the press.
    std::vector<std::string> nudges = e2e::grep(r.trace, "SetCursorPos");
    // Stops the test here if there are fewer entries, since the next lines index the first two.
    // The press moves the cursor from 320 240 one pixel right and down, then to 321 239.
    ASSERT_GE(nudges.size(), 2u);
    EXPECT_NE(nudges[0].find("SetCursorPos -> 321 241"), std::string::npos) << nudges[0];
    EXPECT_NE(nudges[1].find("SetCursorPos -> 321 239"), std::string::npos) << nudges[1];
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonsEndTheSaver, testing::Values("left", "right", "middle"));

TEST(SaverFrame, NudgeInTheBottomRightCornerGoesLeft)
{
    // 639 479 is the last pixel of the 640x480 screen, so there is no room to the right or below.
    // The first SetCursorPos is the script's own move to the corner; the nudge is the second, one
    // pixel left and up.
    RunResult r = runSaver("wait 100\nclick 639 479\n");
    std::vector<std::string> nudges = e2e::grep(r.trace, "SetCursorPos");
    ASSERT_GE(nudges.size(), 2u);
    EXPECT_NE(nudges[0].find("-> 639 479"), std::string::npos) << nudges[0];
    EXPECT_NE(nudges[1].find("-> 638 478"), std::string::npos) << nudges[1];
    EXPECT_TRUE(closed(r));
}

TEST(SaverFrame, DeactivationIsRefusedWhileNoDismissalRuns)
{
    RunResult r = runSaver("wait 100\ndeactivate\nwait 100\n");
    EXPECT_EQ(r.status, 124);
    // Answering WM_NCACTIVATE with 0 is how a window refuses to be deactivated; the run then goes
    // on to its time limit.
    EXPECT_TRUE(r.traceHas("= WindowsScreenSaverClass WM_NCACTIVATE 0"));
    EXPECT_TRUE(r.traceHas("deactivation refused"));
    EXPECT_FALSE(r.traceHas("WM_CLOSE"));
}

TEST(SaverFrame, ClosePathRunsInOrderAndEndsWithZero)
{
    RunResult r = runSaver("wait 100\nkey A\n");
    ASSERT_EQ(r.status, 0);
    // Matches are collected in the order of the trace and compared as a whole, so a missing,
    // repeated or swapped message fails the test. Lines are compared exactly once their
    // indentation is cut off; the stars are literal text in the trace, not wildcards.
    std::vector<std::string> expected = {
        "P WindowsScreenSaverClass WM_KEYDOWN * *",
        "P WindowsScreenSaverClass WM_CLOSE 0000 00000000",
        "S WindowsScreenSaverClass WM_DESTROY 0000 00000000",
        "S WindowsScreenSaverClass WM_NCDESTROY 0000 00000000",
    };
    std::vector<std::string> seen;
    for (const std::string &line : r.trace) {
        std::string trimmed = line.substr(line.find_first_not_of(' '));
        for (const std::string &e : expected)
            if (trimmed == e) seen.push_back(e);
    }
    EXPECT_EQ(seen, expected);
    // Nothing reaches the window after it is gone, and the quit comes from WM_DESTROY.
    EXPECT_EQ(r.trace.back().find("WM_NCDESTROY") != std::string::npos ||
                  r.trace.back().find("= WindowsScreenSaverClass WM_NCDESTROY") != std::string::npos,
              true)
        << r.trace.back();
}

TEST(Executable, VersionIsTheBuildsOwnAndRunsNothing)
{
    FrimaRun r;
    r.options = {"--version"};
    // The saver switch is given on purpose: if --version did not win over it, a saver would start
    // and leave a trace.
    r.saverArgs = {"/s"};
    const RunResult v = r.run();
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "frima " FRIMA_VERSION "\n");
    EXPECT_TRUE(v.trace.empty()) << "the saver ran";
}

// The configuration dialog through the executable: a scripted session leaves
// its values in control.ini; the program's exit codes.
#include <gtest/gtest.h>

#include "frima_run.h"

using e2e::FrimaRun;
using e2e::RunResult;

TEST(ConfigureSession, ScrollCheckAndOkLeaveTheValuesInControlIni)
{
    support::TempDir dir;
    FrimaRun r;
    r.windir = dir.path();
    r.options = {"--for", "10000"};
    r.saverArgs = {"/c"};
    // Three clicks on the left arrow (30 → 27), page left (→ 22), the check box, OK.
    r.script = "wait 100\nclick #101 4 8\nclick #101 4 8\nclick #101 4 8\nclick #101 24 8\nclick #113\nclick #1\n";
    RunResult result = r.run();
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(support::readFile(dir / "control.ini"), "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\nMax_Snow=22\r\n");

    FrimaRun saver;
    saver.windir = dir.path();
    saver.options = {"--for", "300"};
    saver.saverArgs = {"/s"};
    EXPECT_EQ(saver.run().status, 124); // the saver reads the file it left
}

TEST(ConfigureSession, CancelEndsWithOneAndStoresNothing)
{
    support::TempDir dir;
    FrimaRun r;
    r.windir = dir.path();
    r.options = {"--for", "10000"};
    r.saverArgs = {};
    r.script = "wait 100\nclick #101 4 8\nclick #113\nclick #2\n";
    EXPECT_EQ(r.run().status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "control.ini"));
}

TEST(ConfigureSession, NoThunkForTheDialogEndsWithZeroAndShowsNothing)
{
    // The first thunk is the help-key filter's, the second the dialog's.
    FrimaRun r;
    r.options = {"--for", "1000", "--fail", "MakeProcInstance@2"};
    r.saverArgs = {"/c"};
    RunResult result = r.run();
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.traceHas("dialog2003"));
}

// control.ini as bad luck leaves it: a file that cannot be read keeps the
// saver protected, other editors' byte order marks and line ends are read
// and kept, rewrites keep the owner, the mode and symbolic links; and the
// exit statuses of runs that cannot do what they were asked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "frima_run.h"

using e2e::FrimaRun;
using e2e::RunResult;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kUser = 65534; // nobody: another user than the one who owns the file

const std::string kStoredPw = "T."; // the stored form of "pw", worked out by the scheme's rules

std::string iniWith(const std::string &lineEnd, const std::string &password = kStoredPw)
{
    return "[ScreenSaver.Glimmets]" + lineEnd + "PWProtected=1" + lineEnd + lineEnd + "[ScreenSaver]" + lineEnd +
           "Password=" + password + lineEnd;
}

// Starts a dismissal attempt: the first move records the origin, the second is far from it.
const std::string attempt = "wait 200\nmove 10 10\nmove 40 40\nwait 100\n";

std::vector<std::string> asUser()
{
    return {"setpriv", "--reuid=" + std::to_string(kUser), "--regid=" + std::to_string(kUser), "--clear-groups"};
}

// Whether frima can be run as the other user at all (the build tree must be
// open to it); a reason when not.
std::string cannotRunAsUser()
{
    if (::geteuid() != 0) return "running as another user needs root";
    FrimaRun probe;
    probe.prefix = asUser();
    probe.trace = false;
    probe.options = {"--for", "0"};
    probe.saverArgs = {"/s"};
    const RunResult r = probe.run();
    if (r.status != 124) return "frima cannot be run as uid 65534 from here: " + r.err;
    return "";
}

struct LockedCase {
    const char *name;
    std::string ini;
    bool readableOnlyByRoot; // root's file with mode 0600, the saver run as another user
    bool iniIsDirectory;
    std::string typed;       // the password typed into the prompt
    int status;              // 0: the saver ended; 124: it was still there when --for stopped it
    std::string stderrLine;  // a fragment of the one line on stderr, empty for none
};

void PrintTo(const LockedCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsGate : public testing::TestWithParam<LockedCase> {};

TEST_P(SettingsGate, ProtectionHoldsWhateverTheFileLooksLike)
{
    const LockedCase &c = GetParam();
    if (c.readableOnlyByRoot) {
        const std::string reason = cannotRunAsUser();
        if (!reason.empty()) GTEST_SKIP() << reason;
    }
    support::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    FrimaRun r;
    r.windir = dir.path();
    r.options = {"--for", "20000"};
    r.saverArgs = {"/s"};
    r.script = attempt + (c.typed.empty() ? "" : "type " + c.typed + "\n") + "key Enter\nwait 300\nkey Enter\nwait 500\n";
    if (c.iniIsDirectory) {
        fs::create_directory(dir / "control.ini");
    } else {
        support::writeFile(dir / "control.ini", c.ini);
        ::chmod((dir / "control.ini").c_str(), 0600);
    }
    if (c.readableOnlyByRoot) r.prefix = asUser();
    const RunResult run = r.run();
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(run.traceHas("S dialog2001 WM_INITDIALOG")) << "no prompt";
    if (c.status == 124) {
        EXPECT_TRUE(run.traceHas("S dialog2002 WM_INITDIALOG")) << "no notice";
    }
    if (c.stderrLine.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.stderrLine), std::string::npos) << run.err;
    }
    if (!c.iniIsDirectory) {
        EXPECT_EQ(support::readFile(dir / "control.ini"), c.ini) << "the saver changed control.ini";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsGate,
    testing::Values(
        // The file root left behind with "sudo frima /c": the user's saver cannot read it, and the
        // right password does not end it either.
        LockedCase{"RootsFileTheRightPassword", iniWith("\r\n"), true, false, "pw", 124, "Permission denied"},
        LockedCase{"RootsFileAnEmptyEntry", "[ScreenSaver.Glimmets]\r\nPWProtected=0\r\n", true, false, "", 124,
                   "Permission denied"},
        LockedCase{"DirectoryOfTheName", "", false, true, "", 124, "not a regular file"},
        LockedCase{"ByteOrderMarkWrongPassword", "\xEF\xBB\xBF" + iniWith("\r\n"), false, false, "px", 124, ""},
        LockedCase{"ByteOrderMarkRightPassword", "\xEF\xBB\xBF" + iniWith("\r\n"), false, false, "pw", 0, ""},
        LockedCase{"LoneCarriageReturnsWrongPassword", iniWith("\r"), false, false, "px", 124, ""},
        LockedCase{"LoneCarriageReturnsRightPassword", iniWith("\r"), false, false, "pw", 0, ""}),
    [](const testing::TestParamInfo<LockedCase> &info) { return std::string(info.param.name); });

// OK in the configuration dialog on files other editors wrote: the private
// section that is there is rewritten, never a second one appended, and the
// byte order mark and the line ends stay.
TEST(SettingsRewrite, ConfigureOkKeepsTheFilesForm)
{
    struct Case {
        const char *name;
        std::string before, after;
    };
    const Case cases[] = {
        {"byte order mark", "\xEF\xBB\xBF[ScreenSaver.Glimmets]\r\nPWProtected=0\r\nMax_Snow=7\r\n",
         "\xEF\xBB\xBF[ScreenSaver.Glimmets]\r\nPWProtected=1\r\nMax_Snow=7\r\n"},
        {"lone CR", "[ScreenSaver.Glimmets]\rPWProtected=0\rMax_Snow=7\r", "[ScreenSaver.Glimmets]\rPWProtected=1\rMax_Snow=7\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        support::TempDir dir;
        support::writeFile(dir / "control.ini", c.before);
        FrimaRun r;
        r.windir = dir.path();
        r.saverArgs = {"/c"};
        r.script = "wait 200\nclick #113\nclick #1\n";
        EXPECT_EQ(r.run().status, 1);
        EXPECT_EQ(support::readFile(dir / "control.ini"), c.after);
    }
}

// A symbolic link to a file that other programs share stays a link, and the
// shared file gets the change; root rewriting a user's file leaves it the user's.
TEST(SettingsRewrite, LinkOwnerAndModeKept)
{
    support::TempDir dir;
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    support::writeFile(shared / "control.ini", "[ScreenSaver.Glimmets]\r\nPWProtected=0\r\n");
    ::chmod((shared / "control.ini").c_str(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((shared / "control.ini").c_str(), kUser, kUser), 0);
    }
    const fs::path windows = dir / "windows";
    fs::create_directory(windows);
    fs::create_symlink("../shared/control.ini", windows / "control.ini");

    FrimaRun r;
    r.windir = windows;
    r.saverArgs = {"/c"};
    r.script = "wait 200\nclick #113\nclick #1\n";
    EXPECT_EQ(r.run().status, 1);
    EXPECT_TRUE(fs::is_symlink(windows / "control.ini"));
    EXPECT_EQ(support::readFile(shared / "control.ini"), "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\nMax_Snow=30\r\n");
    struct stat st;
    ASSERT_EQ(::stat((shared / "control.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, kUser);
        EXPECT_EQ(st.st_gid, kUser);
    }
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(shared)) left.push_back(e.path().filename().string());
    for (const auto &e : fs::directory_iterator(windows)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"control.ini", "control.ini"})) << "a temporary file stayed behind";
}

// Runs that cannot do what they were asked end with 2 and a line that says why.
TEST(ExitStatus, TwoWhenTheRunCannotDoWhatItWasAsked)
{
    support::TempDir dir;
    fs::create_directory(dir / "adirectory");
    const std::string noSuchFolder = (dir / "missing" / "shot.png").string();
    struct Case {
        const char *name;
        std::vector<std::string> options;
        std::string script;
        bool ran;              // the program ran before the failure showed
        std::string errorText; // a fragment of stderr
    };
    const Case cases[] = {
        {"snapshot at the end that cannot be written", {"--for", "300", "--snapshot", noSuchFolder}, "", true,
         "snapshot " + noSuchFolder},
        {"snapshot in the script that cannot be written", {"--for", "600"}, "wait 200\nsnapshot " + noSuchFolder + "\n",
         true, "snapshot " + noSuchFolder},
        {"a click on a control that is not there", {"--for", "2000"}, "wait 100\nmove 1 1\nclick #9999\nwait 500\n",
         true, "script line 3: no control #9999"},
        {"--input naming a directory", {"--input", (dir / "adirectory").string()}, "", false,
         "not a regular file"},
        {"--input naming no file", {"--input", (dir / "nothing.txt").string()}, "", false,
         "No such file or directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrimaRun r;
        r.options = c.options;
        r.saverArgs = {"/s"};
        r.script = c.script;
        const RunResult run = r.run();
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.errorText), std::string::npos) << run.err;
        EXPECT_EQ(run.traceHas("S WindowsScreenSaverClass WM_CREATE"), c.ran);
    }

    // A control that may be missing, said so in the script, is no error.
    FrimaRun optional;
    optional.options = {"--for", "500"};
    optional.saverArgs = {"/s"};
    optional.script = "wait 100\nclick #9999 if-present\n";
    EXPECT_EQ(optional.run().status, 124);
}

} // namespace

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

// How control.ini is there.
enum class Made {
    File,             // a file of the user's
    RootsFile,        // root's file with mode 0600, the saver run as another user
    Directory,        // a directory of the name
    LinkToNothing,    // a symbolic link to a file that is not there
    SearchOnlyFolder, // the user's file in a folder of the user's that may be searched, not listed
};

struct LockedCase {
    const char *name;
    Made made;
    std::string ini;
    std::string typed;       // the password typed into the prompt
    int status;              // 0: the saver ended; 124: it was still there when --for stopped it
    std::string stderrLine;  // a fragment of the one line on stderr, empty for none
    std::vector<std::string> options = {};
    std::uintmax_t length = 0; // when nonzero, the file is made this long (the rest a hole)
    unsigned folderMode = 0;   // SearchOnlyFolder: the folder's mode
};

void PrintTo(const LockedCase &c, std::ostream *os)
{
    *os << c.name;
}

// Settings that cannot be read let no password through; the right one read
// from any file that can be read does.
class SettingsGate : public testing::TestWithParam<LockedCase> {};

TEST_P(SettingsGate, ProtectionHoldsWhateverTheFileLooksLike)
{
    const LockedCase &c = GetParam();
    // Root reads any folder: a folder's own permissions only count for another user.
    const bool otherUser = c.made == Made::RootsFile || (c.made == Made::SearchOnlyFolder && ::geteuid() == 0);
    if (otherUser) {
        const std::string reason = cannotRunAsUser();
        if (!reason.empty()) GTEST_SKIP() << reason;
    }
    support::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path windows = c.made == Made::SearchOnlyFolder ? dir / "windows" : dir.path();
    fs::create_directories(windows);
    const fs::path ini = windows / "control.ini";
    FrimaRun r;
    r.windir = windows;
    r.options = {"--for", "20000"};
    r.options.insert(r.options.end(), c.options.begin(), c.options.end());
    r.saverArgs = {"/s"};
    r.script = attempt + (c.typed.empty() ? "" : "type " + c.typed + "\n") + "key Enter\nwait 300\nkey Enter\nwait 500\n";
    switch (c.made) {
    case Made::Directory:
        fs::create_directory(ini);
        break;
    case Made::LinkToNothing:
        fs::create_symlink("elsewhere.ini", ini);
        break;
    default:
        support::writeFile(ini, c.ini);
        if (c.length) fs::resize_file(ini, c.length);
        ::chmod(ini.c_str(), 0600);
    }
    if (c.made == Made::SearchOnlyFolder && otherUser) {
        ASSERT_EQ(::chown(windows.c_str(), kUser, kUser), 0);
        ASSERT_EQ(::chown(ini.c_str(), kUser, kUser), 0);
    }
    if (c.made == Made::SearchOnlyFolder) ::chmod(windows.c_str(), c.folderMode);
    if (otherUser) r.prefix = asUser();
    const RunResult run = r.run();
    ::chmod(windows.c_str(), 0700);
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
    if ((c.made == Made::File || c.made == Made::RootsFile || c.made == Made::SearchOnlyFolder) && !c.length) {
        EXPECT_EQ(support::readFile(ini), c.ini) << "the saver changed control.ini";
    }
}

// A file of exactly this many bytes that holds the settings of iniWith("\r\n").
std::string iniOfLength(std::size_t length)
{
    const std::string settings = iniWith("\r\n");
    const std::string comment = ";";
    return comment + std::string(length - settings.size() - 3, 'x') + "\r\n" + settings;
}

// The stored form of "aa0ct" begins and ends with a double quote ("IfV"), so it
// is kept inside one more pair; "czo" is stored as ifV.
const std::string quotedIni =
    "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\n\r\n[ScreenSaver]\r\nPassword=\"\"IfV\"\"\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsGate,
    testing::Values(
        // The file root left behind with "sudo frima /c": the user's saver cannot read it, and the
        // right password does not end it either.
        LockedCase{"RootsFileTheRightPassword", Made::RootsFile, iniWith("\r\n"), "pw", 124, "Permission denied"},
        LockedCase{"RootsFileAnEmptyEntry", Made::RootsFile, "[ScreenSaver.Glimmets]\r\nPWProtected=0\r\n", "", 124,
                   "Permission denied"},
        LockedCase{"DirectoryOfTheName", Made::Directory, "", "", 124, "not a regular file"},
        LockedCase{"ByteOrderMarkWrongPassword", Made::File, "\xEF\xBB\xBF" + iniWith("\r\n"), "px", 124, ""},
        LockedCase{"ByteOrderMarkRightPassword", Made::File, "\xEF\xBB\xBF" + iniWith("\r\n"), "pw", 0, ""},
        LockedCase{"LoneCarriageReturnsWrongPassword", Made::File, iniWith("\r"), "px", 124, ""},
        LockedCase{"LoneCarriageReturnsRightPassword", Made::File, iniWith("\r"), "pw", 0, ""},
        // A stored form in quotes of its own: the right password and no other.
        LockedCase{"QuotedStoredFormTheRightPassword", Made::File, quotedIni, "aa0ct", 0, ""},
        LockedCase{"QuotedStoredFormThePasswordOfTheUnquotedForm", Made::File, quotedIni, "czo", 124, ""},
        // A link to nothing is a name that is there and cannot be read, not a missing file.
        LockedCase{"LinkToNothing", Made::LinkToNothing, "", "", 124, "a symbolic link to a file that is not there"},
        // 1 MiB is read; one byte more, or a 3 GiB file that is all hole, is not read at all.
        LockedCase{"OneMebibyteTheRightPassword", Made::File, iniOfLength(1 << 20), "pw", 0, ""},
        LockedCase{"OverOneMebibyteTheRightPassword", Made::File, iniOfLength((1 << 20) + 1), "pw", 124,
                   "larger than 1 MiB"},
        LockedCase{"ThreeGibibytesTheRightPassword", Made::File, iniWith("\r\n"), "pw", 124, "larger than 1 MiB", {},
                   std::uintmax_t(3) << 30},
        // No memory to read the file into: every read, or only the password's (the fourth, after
        // the start's look at the protection flag, the flake count and the close gate's flag).
        LockedCase{"NoMemoryTheRightPassword", Made::File, iniWith("\r\n"), "pw", 124, "out of memory",
                   {"--fail", "ProfileAlloc"}},
        LockedCase{"NoMemoryForThePasswordTheRightPassword", Made::File, iniWith("\r\n"), "pw", 124, "out of memory",
                   {"--fail", "ProfileAlloc@4"}},
        // A folder that may be searched but not listed still lets its own file be read.
        LockedCase{"SearchOnlyFolderTheRightPassword", Made::SearchOnlyFolder, iniWith("\r\n"), "pw", 0, "", {}, 0,
                   0100},
        LockedCase{"WriteAndSearchFolderTheRightPassword", Made::SearchOnlyFolder, iniWith("\r\n"), "pw", 0, "", {}, 0,
                   0300},
        LockedCase{"SearchOnlyFolderAWrongPassword", Made::SearchOnlyFolder, iniWith("\r\n"), "px", 124, "", {}, 0,
                   0100}),
    [](const testing::TestParamInfo<LockedCase> &info) { return std::string(info.param.name); });

// A password whose stored form begins and ends with a double quote, set in
// the change-password dialog, ends the saver, and the other that once did
// does not.
TEST(SettingsRewrite, PasswordOfAQuotedStoredFormWorks)
{
    support::TempDir dir;
    FrimaRun set;
    set.windir = dir.path();
    set.saverArgs = {"/c"};
    set.script = "wait 200\nclick #113\nclick #112\nwait 200\ntype aa0ct\nkey Tab\ntype aa0ct\nkey Enter\nwait 200\n"
                 "click #1\n";
    ASSERT_EQ(set.run().status, 1);
    EXPECT_EQ(support::readFile(dir / "control.ini"),
              "[ScreenSaver]\r\nPassword=\"\"IfV\"\"\r\n\r\n[ScreenSaver.Glimmets]\r\nPWProtected=1\r\nMax_Snow=30\r\n");
    for (const auto &[typed, status] : {std::pair{"aa0ct", 0}, std::pair{"czo", 124}}) {
        SCOPED_TRACE(typed);
        FrimaRun saver;
        saver.windir = dir.path();
        saver.options = {"--for", "20000"};
        saver.saverArgs = {"/s"};
        saver.script = attempt + "type " + typed + "\nkey Enter\nwait 300\nkey Enter\nwait 500\n";
        EXPECT_EQ(saver.run().status, status);
    }
}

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

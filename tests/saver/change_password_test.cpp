// The change-password dialog inside the program, opened from the configuration
// dialog's "Set Password...": the enabled states of its fields, the checks of
// OK with their messages, what it stores, and its help.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/context.h"
#include "dialog_probe.h"
#include "frame/frima.h"
#include "kernel/profile_store.h"
#include "password/password.h"
#include "saver_process.h"

using namespace saver_test;

namespace {

// "1" or "0" rather than a bool, so that describe can set the digits of several controls side by
// side.
std::string enabled(HWND d, int id)
{
    return IsWindowEnabled(GetDlgItem(d, id)) ? "1" : "0";
}

// Puts the state of the dialog into one line that the tests compare whole. In "old=10" the first
// digit would be field 104 and the second its companion control 100; new and retype pair 105 with
// 101 and 106 with 102. The lengths have no separator, so "200" means 2, 0 and 0 characters, and
// this reads clearly only while each text stays under ten characters.
std::string describe(HWND d)
{
    char caption[64];
    GetWindowText(d, caption, sizeof caption);
    if (!GetDlgItem(d, 109)) return std::string("other:") + caption; // a message box, or the configuration dialog
    char fields[3][32];
    GetDlgItemText(d, 104, fields[0], 32);
    GetDlgItemText(d, 105, fields[1], 32);
    GetDlgItemText(d, 106, fields[2], 32);
    // DM_GETDEFID returns the button's id in the low word and a marker in the high word, hence
    // LOWORD. def=1 is OK and def=2 is Cancel, the button that Enter presses.
    return "old=" + enabled(d, 104) + enabled(d, 100) + " new=" + enabled(d, 105) + enabled(d, 101) +
           " retype=" + enabled(d, 106) + enabled(d, 102) + " ok=" + enabled(d, IDOK) +
           " def=" + std::to_string(LOWORD(SendMessage(d, DM_GETDEFID, 0, 0))) +
           " focus=" + std::to_string(GetDlgCtrlID(GetFocus())) + " lengths=" + std::to_string(strlen(fields[0])) +
           std::to_string(strlen(fields[1])) + std::to_string(strlen(fields[2]));
}

// The stored form of a password, made with the program's own EncodePassword, so these tests do not
// check the encoding itself. It works in place and needs a writable buffer; 21 bytes hold 20
// characters and the terminator, and snprintf cuts off anything longer.
std::string encoded(const char *text)
{
    char buffer[21];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    EncodePassword(buffer);
    return buffer;
}

// What one run left behind: the probe lines in the order they were logged, and control.ini as it
// stood once the program had returned.
struct Outcome {
    std::vector<std::string> probes;
    std::string ini;
    std::vector<std::string> trace;
};

// Opens the change-password dialog from the configuration dialog (protection
// switched on first), runs the script, and cancels the configuration dialog.
Outcome runChange(const std::string &storedPassword, const std::string &script, bool withHelpFile = false,
                  std::vector<DialogAction> actions = {})
{
    ChildSetup setup;
    setup.controlIni = "[ScreenSaver]\r\nPassword=" + storedPassword + "\r\n";
    // The first Esc leaves the change-password dialog if it is still open, the second the
    // configuration dialog. The caller's script is pasted in as it is, so it must end with a
    // newline.
    setup.script = "wait 100\nclick #113\nclick #112\nwait 100\n" + script + "wait 100\nkey Esc\nwait 100\nkey Esc\n";
    std::string report = runInChild(setup, [&] {
        if (withHelpFile)
            std::filesystem::copy_file(std::string(FRIMA_SOURCE_DIR) + "/resources/help/control.hlp",
                                       platform::context().profiles->windowsDirectory() / "control.hlp");
        // Has to come before runWinMain, which returns only when the dialogs are done. F12 in a
        // script then logs a line from describe, and F11 runs the given action.
        installDialogProbe(describe, actions);
        runWinMain("/c");
        std::string out;
        for (const std::string &p : probeLog()) out += "probe " + p + "\n";
        return out + "ini\n" + readControlIni();
    });
    Outcome o;
    // The report is text: "probe " lines, then "ini" on a line of its own, then the file. Without
    // that separator the whole report counts as head and o.ini stays empty.
    std::size_t iniAt = report.find("ini\n");
    std::string head = report.substr(0, iniAt);
    if (iniAt != std::string::npos) o.ini = report.substr(iniAt + 4);
    for (std::size_t pos = 0; pos < head.size();) {
        std::size_t end = head.find('\n', pos);
        std::string line = head.substr(pos, end - pos);
        // Any other line in the head did not come from the probes, so it is reported as a failure
        // of the calling test instead of being dropped.
        if (line.rfind("probe ", 0) == 0) o.probes.push_back(line.substr(6));
        else if (!line.empty()) ADD_FAILURE() << line;
        // Needed for a last line without a newline: npos + 1 wraps to 0 and the loop would start
        // over from the beginning.
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return o;
}

// Returns the line without its line end. "(none)" keeps a missing entry apart from "Password=",
// which is what an empty password looks like.
std::string passwordLine(const std::string &ini)
{
    std::size_t at = ini.find("Password=");
    if (at == std::string::npos) return "(none)";
    return ini.substr(at, ini.find('\r', at) - at);
}

} // namespace

// OK follows what New holds at the moment: one letter enables it and makes it the default button,
// and Backspace undoes both. Old is disabled throughout, so the focus starts in New (105).
TEST(ChangePassword, WithoutStoredPasswordOnlyNewTextEnablesOk)
{
    Outcome o = runChange("", "key F12\ntype a\nkey F12\nkey Backspace\nkey F12\nkey Tab\ntype x\nkey F12\n");
    ASSERT_EQ(o.probes.size(), 4u);
    EXPECT_EQ(o.probes[0], "old=00 new=11 retype=11 ok=0 def=2 focus=105 lengths=000");
    EXPECT_EQ(o.probes[1], "old=00 new=11 retype=11 ok=1 def=1 focus=105 lengths=010");
    EXPECT_EQ(o.probes[2], "old=00 new=11 retype=11 ok=0 def=2 focus=105 lengths=000");
    EXPECT_EQ(o.probes[3], "old=00 new=11 retype=11 ok=0 def=2 focus=106 lengths=001"); // Retype has no say
}

TEST(ChangePassword, EnterMeansCancelUntilNewHoldsText)
{
    Outcome o = runChange("", "key Enter\nkey F12\n");
    ASSERT_EQ(o.probes.size(), 1u);
    EXPECT_EQ(o.probes[0], "other:Configure Glimmet"); // back in the configuration dialog
    EXPECT_EQ(passwordLine(o.ini), "Password=");
}

// Any text in Old opens New and Retype, right or not: "p" is enough although the password is "pw".
// OK is enabled from the start here, since an empty New is a valid request to remove the password.
TEST(ChangePassword, WithStoredPasswordOldTextEnablesNewAndRetype)
{
    Outcome o = runChange(encoded("pw"), "key F12\ntype p\nkey F12\nkey Backspace\nkey F12\n");
    ASSERT_EQ(o.probes.size(), 3u);
    EXPECT_EQ(o.probes[0], "old=11 new=00 retype=00 ok=1 def=1 focus=104 lengths=000");
    EXPECT_EQ(o.probes[1], "old=11 new=11 retype=11 ok=1 def=1 focus=104 lengths=100");
    EXPECT_EQ(o.probes[2], "old=11 new=00 retype=00 ok=1 def=1 focus=104 lengths=000");
}

// The first F12 sees the message box, Enter dismisses it, and the second F12 sees the dialog
// again. New and Retype are disabled there because Old has been emptied too.
TEST(ChangePassword, WrongOldPasswordShowsItsMessageAndEmptiesAllFields)
{
    Outcome o = runChange(encoded("pw"), "type px\nkey Tab\ntype new\nkey Tab\ntype new\nkey Enter\nkey F12\nkey Enter\n"
                                         "key F12\n");
    ASSERT_EQ(o.probes.size(), 2u);
    EXPECT_EQ(o.probes[0], "other:Change Password");
    EXPECT_EQ(o.probes[1], "old=11 new=00 retype=00 ok=1 def=1 focus=104 lengths=000");
    EXPECT_EQ(passwordLine(o.ini), "Password=" + encoded("pw"));
}

// The message box shares its caption with the dialog; the "other:" prefix, given when control 109
// is absent, tells them apart.
TEST(ChangePassword, EmptyOldFieldIsAWrongOldPassword)
{
    Outcome o = runChange(encoded("pw"), "key Enter\nkey F12\nkey Enter\n");
    ASSERT_EQ(o.probes.size(), 1u);
    EXPECT_EQ(o.probes[0], "other:Change Password");
}

// Old was right, so it keeps its two characters (lengths=200), which also keeps New and Retype
// enabled, and the focus goes to New.
TEST(ChangePassword, MismatchShowsItsMessageAndEmptiesNewAndRetype)
{
    Outcome o = runChange(encoded("pw"), "type pw\nkey Tab\ntype abc\nkey Tab\ntype abd\nkey Enter\nkey F12\nkey Enter\n"
                                         "key F12\n");
    ASSERT_EQ(o.probes.size(), 2u);
    EXPECT_EQ(o.probes[0], "other:Change Password");
    EXPECT_EQ(o.probes[1], "old=11 new=11 retype=11 ok=1 def=1 focus=105 lengths=200");
    EXPECT_EQ(passwordLine(o.ini), "Password=" + encoded("pw"));
}

// One accepted change. Both stored and written are in encoded form, as they stand after
// "Password=". The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct AcceptCase {
    const char *name;
    std::string stored;
    std::string script;
    std::string written;
};

class ChangeAccepted : public testing::TestWithParam<AcceptCase> {};

// The configuration dialog is left with Esc in these runs, so the new password must reach
// control.ini through the OK of the change-password dialog alone.
TEST_P(ChangeAccepted, StoresTheEncodedNewPassword)
{
    Outcome o = runChange(GetParam().stored, GetParam().script);
    EXPECT_EQ(passwordLine(o.ini), "Password=" + GetParam().written);
}

// Case does not count: "Abc" and "aBC" match each other and are stored like "ABC", and "OLD"
// passes for "old". Remove leaves New empty, which keeps the Password entry but empties its value.
// Mnemonics reaches New and Retype with Alt+N and Alt+R instead of Tab.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeAccepted,
    testing::Values(AcceptCase{"SetFirst", "", "type Abc\nkey Tab\ntype aBC\nkey Enter\n", encoded("ABC")},
                    AcceptCase{"Change", encoded("old"), "type OLD\nkey Tab\ntype two\nkey Tab\ntype two\nkey Enter\n",
                               encoded("two")},
                    AcceptCase{"Remove", encoded("old"), "type old\nkey Enter\n", ""},
                    AcceptCase{"Mnemonics", encoded("old"), "type old\nkey Alt+N\ntype n\nkey Alt+R\ntype n\nkey Enter\n",
                               encoded("n")}),
    [](const testing::TestParamInfo<AcceptCase> &info) { return std::string(info.param.name); });

// F11 puts "zzz" into the file while the dialog is open. "pw" must still be accepted and, with New
// empty, remove the password; a dialog that read the file again would refuse it and leave "zzz"
// there.
TEST(ChangePassword, OldPasswordIsCheckedAgainstTheCopyReadAtOpening)
{
    Outcome o = runChange(encoded("pw"), "key F11\ntype pw\nkey Enter\n", false,
                          {[](HWND) { WritePrivateProfileString("ScreenSaver", "Password", "zzz", "control.ini"); }});
    EXPECT_EQ(passwordLine(o.ini), "Password=");
}

// The second probe is checked only for its "old=" prefix: dismissing the box must lead back to the
// change-password dialog, whatever the state of its fields.
TEST(ChangePassword, HelpWithoutHelpFileShowsTheMessageBox)
{
    Outcome o = runChange("", "click #109\nkey F12\nkey Enter\nkey F12\n");
    ASSERT_EQ(o.probes.size(), 2u);
    EXPECT_EQ(o.probes[0], "other:Orvel-Glimmets");
    EXPECT_EQ(o.probes[1].rfind("old=", 0), 0u);
}

TEST(ChangePassword, HelpQuitFollowsASuccessfulHelpRequestButNotTheErrorPaths)
{
    ChildSetup setup;
    // Help, then a mismatch (the dialog stays, Help stays), then Cancel (Help goes).
    // Help takes the input, as the separate Help program did; F11 gives it back to the dialog.
    setup.script = "wait 100\nclick #113\nclick #112\nwait 100\nclick #109\nwait 100\nkey F11\nkey Alt+N\ntype a\nkey Tab\n"
                   "type b\nkey Enter\nkey Enter\nkey F12\nkey Esc\nwait 100\nkey F12\nkey Esc\n";
    std::string report = runInChild(setup, [] {
        // Upper case here and lower case in the F1 test below, so the help file has to be found
        // under either spelling.
        std::filesystem::copy_file(std::string(FRIMA_SOURCE_DIR) + "/resources/help/control.hlp",
                                   platform::context().profiles->windowsDirectory() / "CONTROL.HLP");
        installDialogProbe(
            [](HWND) {
                // The probe looks through all top-level windows, because Help may be open without
                // being the active window.
                for (HWND t = GetTopWindow(0); t; t = GetWindow(t, GW_HWNDNEXT)) {
                    char title[64];
                    GetWindowText(t, title, sizeof title);
                    if (IsWindowVisible(t) && std::string(title).find("Help") != std::string::npos) return "help open";
                }
                return "help closed";
            },
            {[](HWND) {
                // Help is not up for a message box at this point in the script, so the exact title
                // finds the dialog itself.
                for (HWND t = GetTopWindow(0); t; t = GetWindow(t, GW_HWNDNEXT)) {
                    char title[64];
                    GetWindowText(t, title, sizeof title);
                    if (std::string(title) == "Change Password") SetActiveWindow(t);
                }
            }});
        runWinMain("/c");
        // With any other number of probes the fixed text makes the comparison below fail, without
        // indexing past the end of the log.
        return probeLog().size() == 2 ? probeLog()[0] + ", " + probeLog()[1] : "probes missing";
    });
    EXPECT_EQ(report, "help open, help closed");
}

TEST(HelpKey, F1OpensHelpOnlyInTheChangePasswordDialog)
{
    for (bool inChangeDialog : {false, true}) {
        ChildSetup setup;
        // The second script probes once, after F1, Shift+F1 and Ctrl+F1, so a single "no help"
        // covers all three keys.
        setup.script = inChangeDialog ? "wait 100\nclick #113\nclick #112\nwait 100\nkey F1\nwait 100\nkey F12\n"
                                        "key Esc\nwait 100\nkey Esc\nwait 100\nkey Esc\n"
                                      : "wait 100\nkey F1\nwait 100\nkey Shift+F1\nkey Ctrl+F1\nkey F12\nkey Esc\n";
        std::string report = runInChild(setup, [] {
            // Copied for both rounds, so that "no help" in the configuration dialog cannot come
            // from a missing help file.
            std::filesystem::copy_file(std::string(FRIMA_SOURCE_DIR) + "/resources/help/control.hlp",
                                       platform::context().profiles->windowsDirectory() / "control.hlp");
            installDialogProbe([](HWND) {
                for (HWND t = GetTopWindow(0); t; t = GetWindow(t, GW_HWNDNEXT)) {
                    char title[64];
                    GetWindowText(t, title, sizeof title);
                    if (IsWindowVisible(t) && std::string(title).find("Help") != std::string::npos) return "help";
                }
                return "no help";
            });
            runWinMain("/c");
            return probeLog().empty() ? std::string("no probe") : probeLog()[0];
        });
        EXPECT_EQ(report, inChangeDialog ? "help" : "no help");
    }
}

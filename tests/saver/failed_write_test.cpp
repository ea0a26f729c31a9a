// Writes of control.ini that fail: OK in the configuration dialog and in the
// change-password dialog say so in a message box, their dialog stays open
// for another try or Cancel, and the file keeps its bytes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dialog_probe.h"
#include "frame/frima.h"
#include "password/password.h"
#include "saver_process.h"

using namespace saver_test;

namespace {

std::string encoded(const char *text)
{
    char buffer[21];
    lstrcpy(buffer, text);
    EncodePassword(buffer);
    return buffer;
}

// The active window at each F12: a message box as "box CAPTION: TEXT", a
// dialog as its caption and, for the change-password dialog, the lengths of
// its three fields.
std::string describe(HWND d)
{
    char caption[64], text[256];
    GetWindowText(d, caption, sizeof caption);
    if (HWND message = GetDlgItem(d, 0xFFFF)) {
        GetWindowText(message, text, sizeof text);
        return std::string("box ") + caption + ": " + text;
    }
    std::string out = caption;
    if (GetDlgItem(d, 109)) { // the change-password dialog's Help button
        out += " lengths=";
        for (int id : {104, 105, 106}) out += std::to_string(GetWindowTextLength(GetDlgItem(d, id)));
    }
    return out;
}

struct Case {
    const char *name;
    std::string ini;       // control.ini before the run
    const char *fault;     // the --fail row
    std::string script;    // after the configuration dialog has opened
    std::vector<std::string> probes;
    std::string iniAfter;  // empty: the bytes as before
    int exitCode;
};

const std::string privateSection = "[Other]\r\nx=1\r\n\r\n[ScreenSaver.Glimmets]\r\nMax_Snow=7\r\nPWProtected=1\r\n";
const std::string withPassword = privateSection + "\r\n[ScreenSaver]\r\nPassword=" + encoded("pw") + "\r\n";
const std::string settingsBox =
    "box Orvel-Glimmets: The settings could not be saved, because the file control.ini could not be written.\n\n"
    "Nothing has been changed. Make sure the file and its folder can be written, and then try again.";
const std::string passwordBox =
    "box Change Password: The new password could not be saved, because the file control.ini could not be written."
    "\n\nThe password has not been changed. Make sure the file and its folder can be written, and then try again.";

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class FailedWrite : public testing::TestWithParam<Case> {};

TEST_P(FailedWrite, IsReportedAndTheDialogStays)
{
    const Case &c = GetParam();
    ChildSetup setup;
    setup.controlIni = c.ini;
    setup.options.faults = {{c.fault, 0}};
    if (std::string(c.fault).find('@') != std::string::npos) {
        const std::string f = c.fault;
        setup.options.faults = {{f.substr(0, f.find('@')), std::stoi(f.substr(f.find('@') + 1))}};
    }
    setup.script = "wait 100\n" + c.script;
    std::string report = runInChild(setup, [] {
        installDialogProbe(describe);
        const int code = runWinMain("/c");
        std::string out = "exit=" + std::to_string(code) + "\n";
        for (const std::string &p : probeLog()) out += "probe " + p + "\n";
        return out + "ini\n" + readControlIni();
    });
    const std::size_t iniAt = report.find("ini\n");
    ASSERT_NE(iniAt, std::string::npos) << report;
    std::vector<std::string> probes;
    int exitCode = -1;
    for (std::size_t pos = 0; pos < iniAt;) {
        const std::size_t end = report.find('\n', pos);
        const std::string line = report.substr(pos, end - pos);
        if (line.rfind("exit=", 0) == 0) exitCode = std::stoi(line.substr(5));
        if (line.rfind("probe ", 0) == 0) {
            // A message box's text runs over several lines.
            std::string probe = line.substr(6);
            std::size_t next = end + 1;
            while (next < iniAt && report.compare(next, 6, "probe ") != 0 && report.compare(next, 5, "exit=") != 0) {
                const std::size_t e = report.find('\n', next);
                probe += "\n" + report.substr(next, e - next);
                next = e + 1;
            }
            probes.push_back(probe);
            pos = next;
            continue;
        }
        pos = end + 1;
    }
    EXPECT_EQ(probes, c.probes);
    EXPECT_EQ(report.substr(iniAt + 4), c.iniAfter.empty() ? c.ini : c.iniAfter);
    EXPECT_EQ(exitCode, c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWrite,
    testing::Values(
        // OK with every write failing: the box, then the dialog again; Cancel ends it.
        Case{"ConfigureOk", privateSection, "ProfileRename", "click #113\nclick #1\nkey F12\nkey Enter\nkey F12\nkey Esc\n",
             {settingsBox, "Configure Glimmet"}, "", 1},
        // The first key written, the second not: the first gets its value back.
        Case{"ConfigureOkSecondWrite", "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\n", "ProfileRename@2",
             "click #113\nclick #1\nkey F12\nkey Enter\nkey F12\nkey Esc\n", {settingsBox, "Configure Glimmet"}, "", 1},
        Case{"ConfigureOkSecondWriteOfANewKey", "[ScreenSaver.Glimmets]\r\nOther=1\r\n", "ProfileRename@2",
             "click #1\nkey F12\nkey Enter\nkey Esc\n", {settingsBox}, "", 1},
        // A second OK after the failed one saves both.
        Case{"ConfigureOkAgain", privateSection, "ProfileRename@1", "click #113\nclick #1\nkey Enter\nclick #1\n", {},
             "[Other]\r\nx=1\r\n\r\n[ScreenSaver.Glimmets]\r\nMax_Snow=7\r\nPWProtected=0\r\n", 1},
        // Set Password...: the box, then the change-password dialog with the typed texts still there.
        Case{"ChangePasswordOk", withPassword, "ProfileRename",
             "click #112\nwait 100\ntype pw\nkey Tab\ntype new\nkey Tab\ntype new\nkey Enter\nkey F12\nkey Enter\n"
             "key F12\nkey Esc\nwait 100\nkey Esc\n",
             {passwordBox, "Change Password lengths=233"}, "", 1},
        Case{"ChangePasswordOkAgain", withPassword, "ProfileRename@1",
             "click #112\nwait 100\ntype pw\nkey Tab\ntype new\nkey Tab\ntype new\nkey Enter\nkey Enter\nkey Enter\n"
             "wait 100\nkey Esc\n",
             {}, privateSection + "\r\n[ScreenSaver]\r\nPassword=" + encoded("new") + "\r\n", 1}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace

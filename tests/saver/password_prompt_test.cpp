// The password prompt and notice inside the running saver: the system
// commands they swallow, the 20-character field, and the protection flag
// read afresh from control.ini at every attempt.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/context.h"
#include "dialog_probe.h"
#include "frame/frima.h"
#include "saver_process.h"

using namespace saver_test;

namespace {

const std::string protectedIni = "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\n";
const std::string attempt = "wait 200\nmove 10 10\nmove 40 40\nwait 100\n";

// What WinMain prepares, then the saver window and a message loop of the
// test's own, which can act between messages.
std::string runSaverLoop(const std::function<void(int dispatched)> &between, int limit)
{
    if (!startSaver()) return "no saver window";
    MSG msg;
    int n = 0;
    while (n < limit && GetMessage(&msg, 0, 0, 0)) {
        between(n++);
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return n < limit ? "closed" : "running";
}

} // namespace

TEST(PasswordPrompt, SwallowsCloseCyclingTaskListAndHotKey)
{
    ChildSetup setup;
    setup.controlIni = protectedIni;
    setup.script = attempt + "key F11\nkey F12\nkey Esc\n";
    std::string report = runInChild(setup, [] {
        std::string results;
        installDialogProbe([](HWND d) { return IsWindowVisible(d) ? std::string("prompt up") : std::string("gone"); },
                           {[&results](HWND d) {
                               char line[64];
                               for (WPARAM c : {SC_CLOSE, SC_NEXTWINDOW, SC_PREVWINDOW, SC_TASKLIST, SC_HOTKEY}) {
                                   std::snprintf(line, sizeof line, "%X:%ld ", unsigned(c),
                                                 long(SendMessage(d, WM_SYSCOMMAND, c, 0)));
                                   results += line;
                               }
                               results += IsWindow(d) && GetActiveWindow() == d ? "active" : "lost";
                           }});
        std::string end = runSaverLoop([](int) {}, 300);
        return results + " " + (probeLog().empty() ? "" : probeLog()[0]) + " " + end;
    });
    // Every one of them is answered by the prompt itself, which stays up and active.
    EXPECT_EQ(report, "F060:0 F040:0 F050:0 F130:0 F150:0 active prompt up running") << report;
}

TEST(PasswordPrompt, FieldTakesTwentyCharactersMasked)
{
    ChildSetup setup;
    setup.controlIni = protectedIni;
    setup.script = attempt + "type abcdefghijklmnopqrstuvwxyz\nkey F12\nkey Esc\n";
    std::string report = runInChild(setup, [] {
        installDialogProbe([](HWND d) {
            char text[64];
            int length = GetDlgItemText(d, 107, text, sizeof text);
            LRESULT mask = SendDlgItemMessage(d, 107, EM_GETPASSWORDCHAR, 0, 0);
            return std::to_string(length) + " " + std::to_string(mask);
        });
        runSaverLoop([](int) {}, 300);
        return probeLog().empty() ? std::string("no probe") : probeLog()[0];
    });
    EXPECT_EQ(report, "20 42");
}

TEST(CloseGate, ProtectionFlagIsReadAtEveryAttempt)
{
    ChildSetup setup; // unprotected at the start
    setup.script = "wait 200\nmove 10 10\nwait 300\nmove 40 40\nwait 300\nkey F12\nkey Esc\n";
    std::string report = runInChild(setup, [] {
        installDialogProbe([](HWND d) { return std::string(d && d != saverWindow ? "prompt" : "none"); });
        bool written = false;
        std::string end = runSaverLoop(
            [&](int) {
                // Another program turns protection on while the saver runs, before the attempt.
                if (!written) WritePrivateProfileString(appName, "PWProtected", "2", "control.ini");
                written = true;
            },
            300);
        return (probeLog().empty() ? std::string("no prompt") : probeLog()[0]) + " " + end;
    });
    EXPECT_EQ(report, "prompt running");
}

// The saver window's message handling, driven message by message inside the
// program: system commands, deactivation, and what does not end the saver.
#include <gtest/gtest.h>

#include "core/context.h"
#include "frame/frima.h"
#include "dialog_probe.h"
#include "saver_process.h"

using saver_test::runInChild;
using saver_test::ChildSetup;

using saver_test::startSaver;

namespace {


// PM_NOREMOVE leaves the WM_CLOSE in the queue, so a test can ask repeatedly and the answer stays
// true once an attempt has posted one. Nothing is dispatched here, so the window survives for the
// next step.
bool closePosted()
{
    MSG m;
    return PeekMessage(&m, saverWindow, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != 0;
}

// Failures are gathered as text because the checks run in the child process, where a failed EXPECT
// would not reach the parent's result. A passing check adds nothing, so the parent expects an
// empty string.
std::string check(bool ok, const std::string &what)
{
    return ok ? "" : what + "\n";
}

} // namespace

TEST(SaverMessages, CloseAndScreenSaveCommandsAreRefusedOthersGetTheDefault)
{
    std::string failures = runInChild(ChildSetup{}, [] {
        HWND w = startSaver();
        std::string f;
        f += check(SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0) == 0, "SC_CLOSE answered");
        f += check(SendMessage(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0) == 0, "SC_SCREENSAVE answered");
        f += check(IsWindow(w) && !closePosted(), "window closing after refused commands");
        // SC_CLOSE + 1 is not the whole word SC_CLOSE: it goes to the default handling, which closes.
        SendMessage(w, WM_SYSCOMMAND, SC_CLOSE + 1, 0);
        // The default handling ignores the low four bits of the command, so 0xF061 still counts as
        // SC_CLOSE there. SendMessage returns only when that is done, so the window must be gone
        // without a message loop.
        f += check(!IsWindow(w), "SC_CLOSE with low bits set should reach the default handling");
        return f;
    });
    EXPECT_EQ(failures, "");
}

TEST(SaverMessages, DeactivationBeforeAnOriginOnlyRecordsIt)
{
    std::string failures = runInChild(ChildSetup{}, [] {
        HWND w = startSaver();
        std::string f;
        SetCursorPos(100, 100);
        MSG m;
        while (PeekMessage(&m, 0, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
        } // not delivered: the origin must come from the deactivation
        // WM_ACTIVATE carries no position, so the origin (100, 100) has to come from the cursor.
        SendMessage(w, WM_ACTIVATE, WA_INACTIVE, 0);
        f += check(!closePosted(), "deactivation without an origin started an attempt");
        SetCursorPos(103, 100);
        SendMessage(w, WM_ACTIVATEAPP, FALSE, 0);
        f += check(!closePosted(), "3 pixels from the origin started an attempt");
        // The distance is the sum of both axes: 2 + 2 = 4, though the straight line is under 3.
        // The origin must still be (100, 100); had the step to (103, 100) replaced it, this would
        // be 1 + 2 = 3 and no attempt.
        SetCursorPos(102, 102);
        SendMessage(w, WM_ACTIVATEAPP, FALSE, 0);
        f += check(closePosted(), "4 pixels from the origin did not start an attempt");
        return f;
    });
    EXPECT_EQ(failures, "");
}

TEST(SaverMessages, DeactivationAfterAMoveOriginCountsLikeAMove)
{
    std::string failures = runInChild(ChildSetup{}, [] {
        HWND w = startSaver();
        std::string f;
        SetCursorPos(200, 200);
        SendMessage(w, WM_MOUSEMOVE, 0, MAKELPARAM(200, 200)); // records the origin
        SendMessage(w, WM_ACTIVATE, WA_INACTIVE, 0);
        f += check(!closePosted(), "deactivation at the origin started an attempt");
        // Moving left gives a difference of -4, so this also checks that the sign is dropped.
        SetCursorPos(196, 200);
        SendMessage(w, WM_ACTIVATE, WA_INACTIVE, 0);
        f += check(closePosted(), "deactivation 4 pixels away did not start an attempt");
        return f;
    });
    EXPECT_EQ(failures, "");
}

TEST(SaverMessages, KeyUpsCharactersButtonUpsAndDoubleClicksDoNotEndTheSaver)
{
    std::string failures = runInChild(ChildSetup{}, [] {
        HWND w = startSaver();
        std::string f;
        const UINT quiet[] = {WM_KEYUP, WM_SYSKEYUP, WM_CHAR, WM_SYSCHAR, WM_LBUTTONUP, WM_RBUTTONUP,
                              WM_MBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
        for (UINT m : quiet) {
            SendMessage(w, m, 'A', 0);
            f += check(!closePosted(), "message " + std::to_string(m) + " started an attempt");
        }
        // The counter-check: the same window does react to a button press, so the silence above
        // means something.
        SendMessage(w, WM_RBUTTONDOWN, 0, 0);
        f += check(closePosted(), "right button down did not start an attempt");
        return f;
    });
    EXPECT_EQ(failures, "");
}

TEST(SaverMessages, NoAttemptAfterCloseWasPosted)
{
    std::string failures = runInChild(ChildSetup{}, [] {
        HWND w = startSaver();
        std::string f;
        SendMessage(w, WM_KEYDOWN, 'A', 0);
        // Arrives while the first key's WM_CLOSE is still waiting, and must not post a second one.
        SendMessage(w, WM_KEYDOWN, 'B', 0);
        MSG m;
        // The closes are removed but not dispatched, so the window still exists for the
        // WM_NCACTIVATE below.
        int closes = 0;
        while (PeekMessage(&m, w, WM_CLOSE, WM_CLOSE, PM_REMOVE)) ++closes;
        f += check(closes == 1, "expected one WM_CLOSE, got " + std::to_string(closes));
        // Once closing, the window lets itself be deactivated.
        f += check(SendMessage(w, WM_NCACTIVATE, FALSE, 0) != 0, "deactivation refused while closing");
        return f;
    });
    EXPECT_EQ(failures, "");
}

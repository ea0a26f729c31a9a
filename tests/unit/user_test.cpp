// USER's window manager and message queue on a small headless platform with a
// clock the test moves by hand: z-order, clipping under other windows, the
// order in which messages are fetched, and timers.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "clock_backend.h"
#include "core/context.h"
#include "gdi/bitmap.h"
#include "startup/platform_builder.h"
#include "user/message_queue.h"

using namespace platform;

namespace {

// Window procedures are plain functions, so the fixture hands them its log through this pointer.
// It is null when no fixture is alive, and nothing is recorded then.
std::vector<std::string> *received = nullptr;

LRESULT CALLBACK recordingProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Messages are logged as their distance from WM_USER, a colon and wParam: WM_USER + 1 with
    // wParam 2 becomes "1:2".
    if (received && (m == WM_USER || m == WM_USER + 1 || m == WM_TIMER))
        received->push_back(std::to_string(m - WM_USER) + ":" + std::to_string(w));
    // What is posted is WM_USER, which posts nothing in turn, so a loop that drains the queue
    // comes to an end.
    if (m == WM_USER + 1) PostMessage(h, WM_USER, 99, 0); // posted from inside: handled after this returns
    return DefWindowProc(h, m, w, l);
}

// Builds a fresh platform for each test. The tests' numbers rest on its 200 by 100 screen, its
// black window background and the hand-moved clock.
class UserTest : public testing::Test {
protected:
    UserTest()
    {
        auto clock = std::make_unique<support::ClockBackend>(0);
        // The plain pointer is taken before the move, which leaves the unique_ptr empty; the tests
        // need it to set the clock.
        backend = clock.get();
        PlatformBuilder(ctx).backend(std::move(clock)).screen(200, 100).gdi().user();
        WNDCLASS wc{};
        wc.lpfnWndProc = recordingProc;
        wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "TestWindow";
        RegisterClass(&wc);
        received = &log;
    }
    // Runs before the members are destroyed, log first and ctx after it, so a message
    // recordingProc might get during that teardown finds null and not a dead vector.
    ~UserTest() override { received = nullptr; }

    // A visible popup without a parent, so x and y are screen coordinates and there is no frame:
    // the client area is the whole window.
    HWND window(int x, int y, int w, int h, DWORD exStyle = 0)
    {
        return CreateWindowEx(exStyle, "TestWindow", "", WS_POPUP | WS_VISIBLE, x, y, w, h, 0, 0, 1, nullptr);
    }
    // Takes only WM_PAINT and leaves other messages queued. The loop ends because DefWindowProc
    // validates the update region; a window procedure that did not would be sent WM_PAINT without
    // end.
    void drainPaint()
    {
        MSG m;
        while (PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(&m);
    }

    Context ctx;
    support::ClockBackend *backend = nullptr;
    std::vector<std::string> log;
};

} // namespace

TEST_F(UserTest, TopmostWindowsStayAboveNormalOnesCreatedLater)
{
    HWND top = window(0, 0, 50, 50, WS_EX_TOPMOST);
    HWND normal = window(10, 10, 50, 50);
    EXPECT_EQ(GetTopWindow(0), top);
    // Both windows cover (20, 20), so the answer shows the z-order and not mere position.
    EXPECT_EQ(WindowFromPoint(POINT{20, 20}), top);
    // HWND_TOP raises a window only among those that are not topmost, so the order must stay as it
    // was.
    SetWindowPos(normal, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(0), top);
    // Normal spans 10 to 60 and top ends at 50, so (55, 55) belongs to normal alone.
    EXPECT_EQ(WindowFromPoint(POINT{55, 55}), normal);
}

TEST_F(UserTest, DrawingReachesOnlyTheUncoveredPartOfAWindow)
{
    HWND below = window(0, 0, 100, 100);
    HWND above = window(50, 20, 30, 30);
    // Pending paints are done first, so the background of either window cannot land on the screen
    // after the fill.
    drainPaint();
    (void)above;
    HDC dc = GetDC(below);
    // Cleared so that the area measured below comes from the PatBlt alone: 10000 pixels less the
    // 900 under the other window, 9100.
    ctx.screenChanged.clear();
    PatBlt(dc, 0, 0, 100, 100, WHITENESS);
    ReleaseDC(below, dc);
    EXPECT_EQ(ctx.screen->pixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(ctx.screen->pixel(60, 30), 0x000000u); // under the window above
    EXPECT_EQ(ctx.screenChanged.area(), 100 * 100 - 30 * 30);
    EXPECT_FALSE(ctx.screenChanged.contains(Point{60, 30}));
}

// A DC kept across changes to the windows draws where the window shows after
// each change, not where it showed when it last drew.
TEST_F(UserTest, AKeptDcFollowsChangesToTheWindows)
{
    struct Case {
        const char *name;
        void (*change)(HWND below, HWND above);
        long area;    // of what a whole-client fill then reaches
        Point inside; // a point it reaches
        Point outside;
    };
    // Points are in screen coordinates. Where the cover no longer hides anything, the outside
    // point (150, 50) is simply beyond the window. In the last case the window itself moves to x
    // 100, so the kept DC's origin must move too and the two points change places.
    const Case cases[] = {
        {"cover moves", [](HWND, HWND a) { MoveWindow(a, 0, 0, 30, 30, TRUE); }, 100 * 100 - 30 * 30, {60, 30}, {10, 10}},
        {"cover hidden", [](HWND, HWND a) { ShowWindow(a, SW_HIDE); }, 100 * 100, {60, 30}, {150, 50}},
        {"cover destroyed", [](HWND, HWND a) { DestroyWindow(a); }, 100 * 100, {60, 30}, {150, 50}},
        {"window raised", [](HWND b, HWND) { SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         100 * 100, {60, 30}, {150, 50}},
        {"style without WS_VISIBLE",
         [](HWND, HWND a) { SetWindowLong(a, GWL_STYLE, GetWindowLong(a, GWL_STYLE) & ~WS_VISIBLE); }, 100 * 100,
         {60, 30}, {150, 50}},
        {"second cover", [](HWND, HWND) {
             // The new 20 by 20 cover and the old one at (50, 20) do not overlap, so both areas
             // are taken off in full: 10000 - 900 - 400 = 8700.
             CreateWindowEx(0, "TestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, 0, 0, 1, nullptr);
         }, 100 * 100 - 30 * 30 - 20 * 20, {30, 30}, {10, 10}},
        {"window moves", [](HWND b, HWND) { MoveWindow(b, 100, 0, 100, 100, TRUE); }, 100 * 100, {150, 50}, {60, 30}},
    };
    for (const Case &c : cases) {
        HWND below = window(0, 0, 100, 100);
        HWND above = window(50, 20, 30, 30);
        drainPaint();
        HDC dc = GetDC(below);
        // Drawing once before the change gives the DC a chance to settle on the old visible area;
        // without it, a DC that never looked again could still pass.
        PatBlt(dc, 0, 0, 100, 100, WHITENESS);
        c.change(below, above);
        // The repaints caused by the change must be over before the region is cleared, or they
        // would be counted with the fill.
        drainPaint();
        ctx.screenChanged.clear();
        // Inverted, every pixel it reaches changes.
        PatBlt(dc, 0, 0, 100, 100, DSTINVERT);
        ReleaseDC(below, dc);
        EXPECT_EQ(ctx.screenChanged.area(), c.area) << c.name;
        EXPECT_TRUE(ctx.screenChanged.contains(c.inside)) << c.name;
        EXPECT_FALSE(ctx.screenChanged.contains(c.outside)) << c.name;
        while (HWND h = GetTopWindow(0)) DestroyWindow(h);
    }
}

TEST_F(UserTest, HidingAWindowRepaintsWhatItCovered)
{
    HWND below = window(0, 0, 100, 100);
    HWND above = window(50, 20, 30, 30);
    drainPaint();
    ShowWindow(above, SW_HIDE);
    MSG m;
    // Peeked without removing or dispatching, so the window has not been painted and its update
    // region is still there for GetUpdateRect.
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, UINT(WM_PAINT));
    EXPECT_EQ(m.hwnd, below);
    RECT r;
    GetUpdateRect(below, &r, FALSE);
    // The window below sits at the screen's origin, so the client rectangle equals the hidden
    // window's place: 50 + 30 = 80 and 20 + 30 = 50.
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{50, 20, 80, 50}));
}

TEST_F(UserTest, PostedMessagesWaitSentOnesRunAtOnce)
{
    HWND w = window(0, 0, 10, 10);
    drainPaint();
    PostMessage(w, WM_USER, 1, 0);
    // Runs the window procedure before returning, ahead of the message already posted. The WM_USER
    // it posts from inside, with 99, then queues behind the one with 1.
    SendMessage(w, WM_USER + 1, 2, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"1:2"}));
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    EXPECT_EQ(log, (std::vector<std::string>{"1:2", "0:1", "0:99"}));
}

TEST_F(UserTest, PeekLooksAtTheFirstPendingMessageWithoutTakingIt)
{
    HWND a = window(0, 0, 10, 10);
    HWND b = window(20, 0, 10, 10);
    drainPaint();
    // Posted to the later window first, so the order of fetching can be told from the order of
    // creation.
    PostMessage(b, WM_USER, 1, 0);
    PostMessage(a, WM_USER, 2, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.hwnd, b);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.hwnd, b); // still there
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(UserTest, QuitComesAfterPostedMessagesAndCarriesTheCode)
{
    HWND w = window(0, 0, 10, 10);
    drainPaint();
    // Asked for before the other message is posted, yet fetched after it: WM_QUIT waits until no
    // posted message is left, and its wParam is the exit code.
    PostQuitMessage(7);
    PostMessage(w, WM_USER, 1, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 7);
}

TEST_F(UserTest, TimerMessagesDoNotPileUpAndKeepTheirPhase)
{
    HWND w = window(0, 0, 10, 10);
    // A pending paint would be fetched ahead of the timer and make the empty peeks below fail.
    drainPaint();
    // Started at 1000 with a period of 60, the timer falls due at 1060, 1120, 1180, 1240 and 1300.
    // At 1059 it is one short; at 1250 four are past.
    backend->clock = 1000;
    ASSERT_EQ(SetTimer(w, 200, 60, nullptr), 200u);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    backend->clock = 1059;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
    backend->clock = 1250; // four periods late
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(m.wParam, 200);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)); // one message for all of them
    // Counted from the late fetch the next would come at 1310; counted from the start it comes at
    // 1300, so 1299 must still give nothing.
    backend->clock = 1299;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    backend->clock = 1300; // the next one on the original grid
    EXPECT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_TRUE(KillTimer(w, 200));
    backend->clock = 2000;
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

// No drainPaint here: the new window's paint has to be still pending, so that input, paint and
// timer all wait at the first peek.
TEST_F(UserTest, PaintComesBeforeTimersAndInputBeforePaint)
{
    HWND w = window(0, 0, 10, 10);
    SetTimer(w, 1, 10, nullptr);
    backend->clock = 10;
    ctx.queue->pushInput(InputEvent{InputEvent::Kind::MouseMove, Point{5, 5}});
    std::vector<UINT> order;
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        // WM_SETCURSOR may accompany mouse movement and is left out, so that only the three kinds
        // are compared.
        if (m.message != WM_SETCURSOR) order.push_back(m.message);
        DispatchMessage(&m);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_MOUSEMOVE, WM_PAINT, WM_TIMER}));
}

TEST_F(UserTest, CursorIsHeldOnTheScreen)
{
    // The screen is 200 by 100, so x 500 is held at the last column, 199, and y -20 at row 0.
    SetCursorPos(500, -20);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 199);
    EXPECT_EQ(p.y, 0);
}

TEST_F(UserTest, ActivationRefusedByTheActiveWindowUnlessForced)
{
    HWND a = window(0, 0, 10, 10);
    HWND b = window(20, 0, 10, 10);
    EXPECT_EQ(GetActiveWindow(), b);
    // A window that answers WM_NCACTIVATE(FALSE) with 0 keeps the activation.
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // Refuses only the loss of activation, where wParam is 0; gaining it goes on to
        // DefWindowProc.
        if (m == WM_NCACTIVATE && !w) return 0;
        return DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "Stubborn";
    RegisterClass(&wc);
    HWND stubborn = CreateWindowEx(0, "Stubborn", "", WS_POPUP | WS_VISIBLE, 40, 0, 10, 10, 0, 0, 1, nullptr);
    EXPECT_EQ(GetActiveWindow(), stubborn);
    SetActiveWindow(a);
    EXPECT_EQ(GetActiveWindow(), stubborn);
    // Destruction does not ask: the activation must pass to one of the remaining windows.
    DestroyWindow(stubborn);
    EXPECT_NE(GetActiveWindow(), 0);
    EXPECT_NE(GetActiveWindow(), stubborn);
}

TEST_F(UserTest, RegisteredMessagesAreSharedByNameWithoutRegardToCase)
{
    UINT a = RegisterWindowMessage("ScreenSaver.Glimmets");
    // Registered messages start at 0xC000, clear of the WM_USER range; 0 reports failure, as for
    // the empty name.
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("SCREENSAVER.GLIMMETS"), a);
    EXPECT_NE(RegisterWindowMessage("Other"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST_F(UserTest, MessageFiltersChainNewestFirst)
{
    // Static, because lambdas must capture nothing to convert to HOOKPROC; cleared, since statics
    // outlive the test.
    static std::vector<std::string> calls;
    static HHOOK nextOfFirst = 0, nextOfSecond = 0;
    calls.clear();
    HOOKPROC first = [](int code, WPARAM w, LPARAM l) -> LRESULT {
        calls.push_back("first");
        return DefHookProc(code, w, l, &nextOfFirst);
    };
    HOOKPROC second = [](int code, WPARAM w, LPARAM l) -> LRESULT {
        calls.push_back("second");
        return DefHookProc(code, w, l, &nextOfSecond);
    };
    // Each call returns the filter installed before it, which DefHookProc then calls. So second,
    // the newest, runs first and passes on to first.
    nextOfFirst = SetWindowsHook(WH_MSGFILTER, first);
    nextOfSecond = SetWindowsHook(WH_MSGFILTER, second);
    MSG m{};
    CallMsgFilter(&m, MSGF_DIALOGBOX);
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "first"}));
    UnhookWindowsHook(WH_MSGFILTER, second);
    calls.clear();
    CallMsgFilter(&m, MSGF_DIALOGBOX);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

// With no window to take them (the program inactive, its windows gone), keys
// still go down and up: a later GetKeyState must not see Alt held.
TEST_F(UserTest, KeysNoWindowTakesStillChangeTheKeyState)
{
    MSG m;
    // Down comes before up, since a key seen up proves nothing unless it was held. The peek
    // returns FALSE but still takes the input, and the high bit of GetKeyState, its sign, shows
    // whether the key is held.
    for (auto [kind, held] : {std::pair{InputEvent::Kind::KeyDown, true}, std::pair{InputEvent::Kind::KeyUp, false}}) {
        ctx.queue->pushInput({kind, {}, 0, VK_MENU, 0});
        EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "a message for no window";
        EXPECT_EQ(GetKeyState(VK_MENU) < 0, held);
    }
}

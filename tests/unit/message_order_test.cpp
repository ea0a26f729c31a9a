// The messages USER sends, in order, when a window is created, shown,
// activated, moved and destroyed: tables of {message, sent|posted|optional,
// wParam, lParam} matched against USER's own trace.  Each table is also
// checked to notice a message dropped or two traded.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "clock_backend.h"
#include "core/context.h"
#include "core/tracer.h"
#include "message_sequence.h"
#include "startup/platform_builder.h"
#include "temp_dir.h"

using namespace platform;
using namespace support::msg;

namespace {

LRESULT CALLBACK plainProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return DefWindowProc(h, m, w, l);
}

class MessageOrderTest : public testing::Test {
protected:
    MessageOrderTest()
    {
        PlatformBuilder(ctx).backend(std::make_unique<support::ClockBackend>(0)).screen(200, 100).gdi().user();
        ctx.tracer = std::make_unique<Tracer>((dir / "trace").string());
        for (const char *name : {"First", "Second", "Child"}) {
            WNDCLASS wc{};
            wc.lpfnWndProc = plainProc;
            wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
            wc.lpszClassName = name;
            RegisterClass(&wc);
        }
    }

    HWND popup(const char *className, DWORD style = WS_VISIBLE, int x = 10, int y = 10)
    {
        return CreateWindowEx(0, className, "", WS_POPUP | style, x, y, 50, 40, 0, 0, 1, nullptr);
    }
    HWND child(HWND parent, int id, DWORD style = WS_VISIBLE)
    {
        return CreateWindowEx(0, "Child", "", WS_CHILD | style, 5, 5, 20, 10, parent, HMENU(id), 1, nullptr);
    }
    // Everything waiting in the queue (paint included), dispatched.
    void drain()
    {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    // The messages of the test's windows traced since the last call.
    std::vector<TracedMessage> taken()
    {
        std::istringstream in(support::readFile(dir / "trace"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::vector<std::string> fresh(lines.begin() + long(std::min(seen, lines.size())), lines.end());
        seen = lines.size();
        return tracedMessages(fresh, {"First", "Second", "Child:1", "Child:2"});
    }

    support::TempDir dir;
    Context ctx;
    std::size_t seen = 0;
};

// The table matches, and would notice a message dropped or two traded.
void expectTable(const std::vector<TracedMessage> &messages, const std::vector<ExpectedMessage> &table)
{
    EXPECT_TRUE(matchesMessages(messages, table));
    EXPECT_TRUE(catchesDropsAndSwaps(messages, table));
}

long handle(HWND h)
{
    return long(h);
}

// Not in the platform's header: messages only a table names.
constexpr unsigned WM_PARENTNOTIFY_ = 0x0210;
constexpr long sizeRestored = 0;

} // namespace

// NCCREATE and CREATE carry the CREATESTRUCT, SIZE the client's size.
// Windows also sends WM_NCCALCSIZE before WM_CREATE, and WM_MOVE after
// WM_SIZE; a child's creation it tells the parent (WM_PARENTNOTIFY).
TEST_F(MessageOrderTest, Creation)
{
    HWND a = popup("First", 0);
    expectTable(taken(), {
                             {WM_NCCREATE, sent, 0},
                             {WM_NCCALCSIZE, sent | optional, 0},
                             {WM_CREATE, sent, 0},
                             {WM_SIZE, sent, sizeRestored, MAKELPARAM(50, 40)},
                             {WM_MOVE, sent | optional, 0, MAKELPARAM(10, 10)},
                         });
    EXPECT_FALSE(IsWindowVisible(a));

    child(a, 1, 0);
    expectTable(taken(), {
                             {WM_NCCREATE, sent, 0, any, "Child:1"},
                             {WM_NCCALCSIZE, sent | optional, 0, any, "Child:1"},
                             {WM_CREATE, sent, 0, any, "Child:1"},
                             {WM_SIZE, sent, sizeRestored, MAKELPARAM(20, 10), "Child:1"},
                             {WM_MOVE, sent | optional, 0, MAKELPARAM(5, 5), "Child:1"},
                             {WM_PARENTNOTIFY_, sent | optional, WM_CREATE, any, "First"},
                         });
}

// A window created visible is shown at once, and a top-level one activated:
// the active window lets go first, then the new one takes activation and
// focus.
TEST_F(MessageOrderTest, CreationOfAVisibleWindow)
{
    HWND a = popup("First");
    taken();
    HWND b = popup("Second");
    expectTable(taken(), {
                             {WM_NCCREATE, sent, 0, any, "Second"},
                             {WM_NCCALCSIZE, sent | optional, 0, any, "Second"},
                             {WM_CREATE, sent, 0, any, "Second"},
                             {WM_SIZE, sent, sizeRestored, MAKELPARAM(50, 40), "Second"},
                             {WM_MOVE, sent | optional, 0, MAKELPARAM(10, 10), "Second"},
                             {WM_SHOWWINDOW, sent, TRUE, 0, "Second"},
                             {WM_NCACTIVATE, sent, FALSE, 0, "First"},
                             {WM_ACTIVATE, sent, WA_INACTIVE, handle(b), "First"},
                             {WM_NCACTIVATE, sent, TRUE, 0, "Second"},
                             {WM_ACTIVATE, sent, WA_ACTIVE, handle(a), "Second"},
                             {WM_KILLFOCUS, sent, handle(b), 0, "First"},
                             {WM_SETFOCUS, sent, handle(a), 0, "Second"},
                         });
}

// Showing the program's first window activates it and gives it the focus;
// the frame, background and client are painted when the queue is next read
// (Windows paints frame and background during the show, between
// WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED, and tells the program it is
// now active, WM_ACTIVATEAPP).  Hiding the active window hands activation and
// focus to the next one.
TEST_F(MessageOrderTest, ShowingAndHiding)
{
    HWND a = popup("First", 0);
    taken();
    ShowWindow(a, SW_SHOW);
    expectTable(taken(), {
                             {WM_SHOWWINDOW, sent, TRUE, 0},
                             {WM_ACTIVATEAPP, sent | optional, TRUE},
                             {WM_NCACTIVATE, sent, TRUE, 0},
                             {WM_ACTIVATE, sent, WA_ACTIVE, 0},
                             {WM_SETFOCUS, sent, 0, 0},
                         });
    drain();
    expectTable(taken(), {
                             {WM_NCPAINT, sent},
                             {WM_PAINT, posted, 0, 0},
                             {WM_ERASEBKGND, sent},
                         });

    HWND b = popup("Second", 0, 40, 20);
    ShowWindow(b, SW_SHOWNA);
    EXPECT_EQ(GetActiveWindow(), a);
    drain();
    taken();
    ShowWindow(a, SW_HIDE);
    expectTable(taken(), {
                             {WM_SHOWWINDOW, sent, FALSE, 0, "First"},
                             {WM_NCACTIVATE, sent, FALSE, 0, "First"},
                             {WM_ACTIVATE, sent, WA_INACTIVE, handle(b), "First"},
                             {WM_NCACTIVATE, sent, TRUE, 0, "Second"},
                             {WM_ACTIVATE, sent, WA_ACTIVE, handle(a), "Second"},
                             {WM_KILLFOCUS, sent, handle(b), 0, "First"},
                             {WM_SETFOCUS, sent, handle(a), 0, "Second"},
                         });
    // What the hidden window covered is painted again.
    drain();
    expectTable(taken(), {
                             {WM_NCPAINT, sent, any, any, "Second"},
                             {WM_PAINT, posted, 0, 0, "Second"},
                             {WM_ERASEBKGND, sent, any, any, "Second"},
                         });
}

// Activation moves from the active window to the new one, and with it the
// focus, from a child of the old one too; the focus inside a window moves
// without activation.
TEST_F(MessageOrderTest, Activation)
{
    HWND a = popup("First");
    HWND c = child(a, 1);
    HWND b = popup("Second", WS_VISIBLE, 40, 20);
    drain();
    taken();
    SetActiveWindow(a);
    expectTable(taken(), {
                             {WM_NCACTIVATE, sent, FALSE, 0, "Second"},
                             {WM_ACTIVATE, sent, WA_INACTIVE, handle(a), "Second"},
                             {WM_NCACTIVATE, sent, TRUE, 0, "First"},
                             {WM_ACTIVATE, sent, WA_ACTIVE, handle(b), "First"},
                             {WM_KILLFOCUS, sent, handle(a), 0, "Second"},
                             {WM_SETFOCUS, sent, handle(b), 0, "First"},
                         });

    SetFocus(c);
    expectTable(taken(), {
                             {WM_KILLFOCUS, sent, handle(c), 0, "First"},
                             {WM_SETFOCUS, sent, handle(a), 0, "Child:1"},
                         });

    SetActiveWindow(b);
    expectTable(taken(), {
                             {WM_NCACTIVATE, sent, FALSE, 0, "First"},
                             {WM_ACTIVATE, sent, WA_INACTIVE, handle(b), "First"},
                             {WM_NCACTIVATE, sent, TRUE, 0, "Second"},
                             {WM_ACTIVATE, sent, WA_ACTIVE, handle(a), "Second"},
                             {WM_KILLFOCUS, sent, handle(b), 0, "Child:1"},
                             {WM_SETFOCUS, sent, handle(c), 0, "Second"},
                         });
}

// WM_SIZE carries the client's new size, WM_MOVE the client's new origin: on
// the screen for a popup, in the parent's client area for a child.  A window
// that moves and changes size hears of the size first (Windows: WM_MOVE
// first, from WM_WINDOWPOSCHANGED, which USER does not send).
TEST_F(MessageOrderTest, Moving)
{
    HWND a = popup("First");
    HWND c = child(a, 1);
    drain();
    taken();
    MoveWindow(a, 20, 25, 50, 40, TRUE);
    expectTable(taken(), {{WM_MOVE, sent, 0, MAKELPARAM(20, 25), "First"}});
    MoveWindow(a, 20, 25, 60, 30, TRUE);
    expectTable(taken(), {{WM_SIZE, sent, sizeRestored, MAKELPARAM(60, 30), "First"}});
    MoveWindow(a, 30, 35, 70, 45, TRUE);
    expectTable(taken(), {
                             {WM_SIZE, sent, sizeRestored, MAKELPARAM(70, 45), "First"},
                             {WM_MOVE, sent, 0, MAKELPARAM(30, 35), "First"},
                         });
    SetWindowPos(a, 0, 40, 45, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    expectTable(taken(), {{WM_MOVE, sent, 0, MAKELPARAM(40, 45), "First"}});
    MoveWindow(c, 7, 6, 20, 10, TRUE);
    expectTable(taken(), {{WM_MOVE, sent, 0, MAKELPARAM(7, 6), "Child:1"}});
    // The move repaints the window in its new place, and what it left.
    drain();
    expectTable(taken(), {
                             {WM_NCPAINT, sent, any, any, "First"},
                             {WM_PAINT, posted, 0, 0, "First"},
                             {WM_ERASEBKGND, sent, any, any, "First"},
                             {WM_NCPAINT, sent, any, any, "Child:1"},
                             {WM_PAINT, posted, 0, 0, "Child:1"},
                             {WM_ERASEBKGND, sent, any, any, "Child:1"},
                         });
}

// Destroying the active window hands activation and focus on first; then
// the window hears WM_DESTROY before its children, and WM_NCDESTROY after
// them, each child both in turn (Windows: every WM_DESTROY of the tree before
// the first WM_NCDESTROY).  The last window lets go of activation alone
// (Windows: also of the program's activation and of the focus).
TEST_F(MessageOrderTest, Destruction)
{
    HWND b = popup("Second", WS_VISIBLE, 40, 20);
    HWND a = popup("First");
    HWND c = child(a, 1);
    HWND d = child(a, 2);
    SetFocus(c);
    drain();
    taken();
    (void)d;
    DestroyWindow(a);
    expectTable(taken(), {
                             {WM_NCACTIVATE, sent, FALSE, 0, "First"},
                             {WM_ACTIVATE, sent, WA_INACTIVE, handle(b), "First"},
                             {WM_NCACTIVATE, sent, TRUE, 0, "Second"},
                             {WM_ACTIVATE, sent, WA_ACTIVE, handle(a), "Second"},
                             {WM_KILLFOCUS, sent, handle(b), 0, "Child:1"},
                             {WM_SETFOCUS, sent, handle(c), 0, "Second"},
                             {WM_DESTROY, sent, 0, 0, "First"},
                             {WM_DESTROY, sent, 0, 0, "Child:1"},
                             {WM_NCDESTROY, sent, 0, 0, "Child:1"},
                             {WM_DESTROY, sent, 0, 0, "Child:2"},
                             {WM_NCDESTROY, sent, 0, 0, "Child:2"},
                             {WM_NCDESTROY, sent, 0, 0, "First"},
                         });
    EXPECT_FALSE(IsWindow(c));

    DestroyWindow(b);
    expectTable(taken(), {
                             {WM_NCACTIVATE, sent, FALSE, 0, "Second"},
                             {WM_ACTIVATE, sent, WA_INACTIVE, 0, "Second"},
                             {WM_ACTIVATEAPP, sent | optional, FALSE, any, "Second"},
                             {WM_KILLFOCUS, sent | optional, 0, 0, "Second"},
                             {WM_DESTROY, sent, 0, 0, "Second"},
                             {WM_NCDESTROY, sent, 0, 0, "Second"},
                         });
    EXPECT_EQ(GetActiveWindow(), HWND(0));
}

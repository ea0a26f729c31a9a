// The help-key filter called the way the dialog manager calls it: F1 key-downs
// become the help message posted to the dialog box, everything else is passed
// on or, in other modal loops, left alone.
#include <gtest/gtest.h>

#include "core/context.h"
#include "frame/frima.h"
#include "saver_process.h"

using namespace saver_test;

namespace {

// Set to 0 before each case, so it tells whether that one call of HelpKeyFilter was passed on.
int nextFilterCalls;

// Stands in for a filter installed earlier. Its result 77 differs from the 0 and 1 that the help
// filter gives by itself, so a 77 shows that the next filter's answer was handed back unchanged.
LRESULT CALLBACK nextFilter(int, WPARAM, LPARAM)
{
    ++nextFilterCalls;
    return 77;
}

struct Windows {
    HWND dialog, control, grandchild;
};

// Builds a chain of three windows, the control inside the dialog and the grandchild inside the
// control, so that a key can arrive one or two levels below the window that must get the help
// message.
Windows makeWindows()
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "HelpKeyTest";
    RegisterClass(&wc);
    HINSTANCE i = platform::context().instance;
    Windows w;
    w.dialog = CreateWindowEx(0, "HelpKeyTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, i, nullptr);
    w.control = CreateWindowEx(0, "HelpKeyTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, w.dialog, HMENU(5), i, nullptr);
    w.grandchild = CreateWindowEx(0, "HelpKeyTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, w.control, HMENU(6), i,
                                  nullptr);
    return w;
}

// Help messages waiting in the queue, by window.
std::string postedHelp(const Windows &w)
{
    std::string out;
    MSG m;
    // Removing the messages leaves the queue empty for the next case, and a message posted twice
    // shows up as "dialog dialog ". helpMessage must be registered before this runs, because a
    // range of 0 to 0 would take every message.
    while (PeekMessage(&m, 0, helpMessage, helpMessage, PM_REMOVE))
        out += m.hwnd == w.dialog ? "dialog " : m.hwnd == w.control ? "control " : "other ";
    return out;
}

} // namespace

TEST(HelpKeyFilter, TurnsEveryF1KeyDownIntoAHelpMessageForTheDialog)
{
    std::string report = runInChild(ChildSetup{}, [] {
        helpMessage = RegisterWindowMessage("ScreenSaver.Glimmets");
        // Another filter was there first; the help key's is installed over it, as WinMain does.
        SetWindowsHook(WH_MSGFILTER, nextFilter);
        // SetWindowsHook returns the filter that was installed before, here nextFilter. It has to
        // be kept in previousHook for the cases that expect the call to be passed on.
        previousHook = SetWindowsHook(WH_MSGFILTER, HelpKeyFilter);
        Windows w = makeWindows();
        std::string f;
        struct Case {
            const char *what;
            int code;
            HWND window;
            UINT message;
            WPARAM key;
            // The key's state bits: 0x40000001 has bit 30 set, the key was already down, so it is
            // a repeat; 0xC0000001 adds bit 31 for the release, and 0x20000001 has bit 29 for Alt.
            LPARAM lParam;
            // Three outcomes occur below: 1 with a posted message when the key is taken, 77 with
            // one call passed on, and 0 with neither in the loops of menus and moves.
            LRESULT result;
            int passedOn;
            const char *posted;
        } cases[] = {
            {"F1 in a control", MSGF_DIALOGBOX, w.control, WM_KEYDOWN, VK_F1, 1, 1, 0, "dialog "},
            {"F1 in a nested child", MSGF_DIALOGBOX, w.grandchild, WM_KEYDOWN, VK_F1, 1, 1, 0, "dialog "},
            {"F1 in the dialog itself", MSGF_DIALOGBOX, w.dialog, WM_KEYDOWN, VK_F1, 1, 1, 0, "dialog "},
            {"auto-repeated F1", MSGF_DIALOGBOX, w.control, WM_KEYDOWN, VK_F1, LPARAM(0x40000001), 1, 0, "dialog "},
            {"F1 released", MSGF_DIALOGBOX, w.control, WM_KEYUP, VK_F1, LPARAM(0xC0000001), 77, 1, ""},
            {"Alt+F1", MSGF_DIALOGBOX, w.control, WM_SYSKEYDOWN, VK_F1, LPARAM(0x20000001), 77, 1, ""},
            {"another key", MSGF_DIALOGBOX, w.control, WM_KEYDOWN, 'A', 1, 77, 1, ""},
            {"a menu's loop", MSGF_MENU, w.control, WM_KEYDOWN, VK_F1, 1, 0, 0, ""},
            {"a move loop", MSGF_MOVE, w.control, WM_KEYDOWN, VK_F1, 1, 0, 0, ""},
            {"negative code", -1, w.control, WM_KEYDOWN, VK_F1, 1, 77, 1, ""},
            {"no window", MSGF_DIALOGBOX, 0, WM_KEYDOWN, VK_F1, 1, 77, 1, ""},
        };
        for (const Case &c : cases) {
            nextFilterCalls = 0;
            MSG msg{c.window, c.message, c.key, c.lParam, 0, {0, 0}};
            LRESULT r = HelpKeyFilter(c.code, 0, reinterpret_cast<LPARAM>(&msg));
            // Drained before the comparison, so a message posted by mistake is charged to this
            // case and not to the next.
            std::string posted = postedHelp(w);
            if (r != c.result || nextFilterCalls != c.passedOn || posted != c.posted)
                f += std::string(c.what) + ": result " + std::to_string(r) + ", passed on " +
                     std::to_string(nextFilterCalls) + ", posted '" + posted + "'\n";
        }
        return f;
    });
    EXPECT_EQ(report, "");
}

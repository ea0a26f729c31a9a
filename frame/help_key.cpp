/* The help key: F1 in any of the program's dialog boxes becomes the registered
 * help message, posted to that dialog box. */
#include "frame/frima.h"

LRESULT CALLBACK HelpKeyFilter(int code, WPARAM wParam, LPARAM lParam)
{
    MSG *msg = (MSG *)lParam;
    HWND target;
    HWND parent;

    if (code < 0) return DefHookProc(code, wParam, lParam, &previousHook);
    if (code > 0) return 0;
    if (msg->message != WM_KEYDOWN || msg->wParam != VK_F1) return DefHookProc(code, wParam, lParam, &previousHook);

    /* A key with no window to start from has no dialog box to go to. */
    if (!msg->hwnd) return DefHookProc(code, wParam, lParam, &previousHook);

    target = msg->hwnd;
    while (GetWindowLong(target, GWL_STYLE) & WS_CHILD) {
        parent = GetWindowParent(target);
        if (!parent) break;
        target = parent;
    }
    PostMessage(target, helpMessage, 0, 0);
    return 1;
}

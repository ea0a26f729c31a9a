#include "non_client.h"

#include "core/context.h"
#include "frame_metrics.h"
#include "window_manager.h"

namespace platform {

void paintNonClient(HWND h, bool active)
{
    WindowManager &wm = windows();
    Window *w = wm.get(h);
    if (!w || !wm.isVisible(h)) return;
    FrameInsets in = frameInsets(w->style, w->exStyle);
    if (!in.left && !in.top) return;
    HDC dc = GetWindowDC(h);
    RECT r{0, 0, w->rect.width(), w->rect.height()};
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &r, frame);
    if (in.left > 1) {
        HBRUSH border = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
        for (int i = 1; i < in.left - 1; ++i) {
            RECT b{i, i, r.right - i, r.bottom - i};
            FrameRect(dc, &b, border);
        }
        DeleteObject(border);
        RECT inner{in.left - 1, in.left - 1, r.right - in.left + 1, r.bottom - in.left + 1};
        FrameRect(dc, &inner, frame);
    }
    if (hasCaption(w->style)) {
        int top = in.left > 1 ? in.left : 1;
        RECT caption{top, top, r.right - top, in.top - 1};
        HBRUSH fill = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        FillRect(dc, &caption, fill);
        DeleteObject(fill);
        RECT line{top, in.top - 1, r.right - top, in.top};
        FillRect(dc, &line, frame);
    }
    DeleteObject(frame);
    ReleaseDC(h, dc);
}

LRESULT defaultSystemCommand(HWND h, WORD command, WPARAM, LPARAM)
{
    switch (command) {
    case SC_CLOSE:
        windows().send(h, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

} // namespace platform

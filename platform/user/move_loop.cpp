// SC_MOVE: moving a window with the mouse (a caption drag) or the keyboard,
// shown by an outline until the move ends.
#include <windows.h>

#include <algorithm>

#include "core/backend.h"
#include "core/context.h"
#include "gdi/bitmap.h"
#include "user/controls/control_common.h"
#include "user/menus/menu.h"

namespace platform::controls {

namespace {

// Pixels from the edge of the outline inwards; it sets the thickness of all four bands.
constexpr int outlineWidth = 3;
constexpr int keyStep = 8;

// Inverts every other pixel of a frame around r on the screen; drawing it
// twice puts the screen back.
void invertOutline(const Rect &r)
{
    // The checkerboard is fixed to screen coordinates, not to r, so a second call with the same r
    // hits exactly the same pixels and the XOR cancels out.
    Bitmap &screen = *context().screen;
    const Rect bounds{0, 0, screen.width(), screen.height()};
    auto band = [&](const Rect &b) {
        const Rect c = b.intersect(bounds);
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x)
                if (((x + y) & 1) == 0) screen.setPixel(x, y, screen.pixel(x, y) ^ 0xFFFFFF);
        if (!c.empty()) screen.written(c);
    };
    const int t = outlineWidth;
    band({r.left, r.top, r.right, r.top + t});
    band({r.left, r.bottom - t, r.right, r.bottom});
    // The side bands start below the top band and stop above the bottom one. A corner covered by
    // two bands would be inverted twice and vanish.
    band({r.left, r.top + t, r.left + t, r.bottom - t});
    band({r.right - t, r.top + t, r.right, r.bottom - t});
}

} // namespace

void trackMove(HWND h, bool byMouse)
{
    Window *w = windows().get(h);
    if (!w || w->isChild()) return;
    // Where the compositor places the windows, it moves them too.
    if (byMouse && context().backend && context().backend->moveByDisplay(h)) return;
    const Rect start = w->rect;
    Rect outline = start;
    // Where the button went down: the message that started the move.
    const DWORD grab = GetMessagePos();
    const Point offset{int16_t(LOWORD(grab)) - start.left, int16_t(HIWORD(grab)) - start.top};
    invertOutline(outline);
    SetCapture(h);
    bool done = false, cancelled = false;
    auto moveTo = [&](int x, int y) {
        const int sw = context().screen->width(), sh = context().screen->height();
        // Some of the caption stays on the screen.
        x = std::clamp(x, -start.width() + 8, sw - 8);
        y = std::clamp(y, 0, sh - 8);
        if (x == outline.left && y == outline.top) return;
        invertOutline(outline);
        outline = Rect::ofSize(x, y, start.width(), start.height());
        invertOutline(outline);
    };
    MSG msg;
    while (!done && IsWindow(h)) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(int(msg.wParam));
            cancelled = true;
            break;
        }
        if (CallMsgFilter(&msg, MSGF_MOVE)) continue;
        switch (msg.message) {
        case WM_MOUSEMOVE: moveTo(msg.pt.x - offset.x, msg.pt.y - offset.y); break;
        case WM_LBUTTONUP:
        case WM_LBUTTONDOWN: done = true; break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            switch (msg.wParam) {
            case VK_LEFT: moveTo(outline.left - keyStep, outline.top); break;
            case VK_RIGHT: moveTo(outline.left + keyStep, outline.top); break;
            case VK_UP: moveTo(outline.left, outline.top - keyStep); break;
            case VK_DOWN: moveTo(outline.left, outline.top + keyStep); break;
            case VK_RETURN: done = true; break;
            case VK_ESCAPE: done = cancelled = true; break;
            default: break;
            }
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR: break;
        default:
            if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) break;
            DispatchMessage(&msg);
        }
        if (byMouse && !(GetKeyState(VK_LBUTTON) < 0) && msg.message == WM_MOUSEMOVE) done = true;
    }
    invertOutline(outline);
    if (GetCapture() == h) ReleaseCapture();
    if (!cancelled && IsWindow(h) && !(outline == start))
        MoveWindow(h, outline.left, outline.top, start.width(), start.height(), TRUE);
}

} // namespace platform::controls

// A small live platform for control tests and previews: a screen, the window
// manager and message queue, a backend with a clock the test moves, the
// system classes, and a host window that records what its controls tell it.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/headless/png_writer.h"
#include "clock_backend.h"
#include "core/context.h"
#include "gdi/bitmap.h"
#include "gdi/font.h"
#include "startup/platform_builder.h"
#include "user/message_queue.h"
#include "user/window_manager.h"

namespace platform::testing {

// One message a host window received.
struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Heard &) const = default;
};

class ControlBench {
public:
    ControlBench(int width = 320, int height = 240)
    {
        auto clock = std::make_unique<support::ClockBackend>();
        backend = clock.get();
        PlatformBuilder(ctx).backend(std::move(clock)).screen(width, height).gdi().user().systemClasses();
        current() = this;
        WNDCLASS wc{};
        wc.lpfnWndProc = hostProc;
        wc.hbrBackground = CreateSolidBrush(RGB(255, 255, 255));
        wc.lpszClassName = "ControlHost";
        RegisterClass(&wc);
        host = CreateWindow("ControlHost", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0, 0, nullptr);
        pump();
        heard.clear();
    }
    ~ControlBench() { current() = nullptr; }

    // A control in the host, at host client coordinates, in the dialog font.
    HWND make(const char *cls, const char *text, DWORD style, int x, int y, int w, int h, int id = 100)
    {
        HWND c = CreateWindow(cls, text, style | WS_CHILD | WS_VISIBLE, x, y, w, h, host, HMENU(id), 0, nullptr);
        if (c) SendMessage(c, WM_SETFONT, dialogFontHandle(), FALSE);
        pump();
        return c;
    }

    // Delivers what is waiting, paint included, as a modal loop would.
    void pump()
    {
        MSG m;
        for (int guard = 0; guard < 10000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++guard) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // Moves the clock on in steps of step ms, delivering due timers on the way.
    void advance(uint32_t ms, uint32_t step = 10)
    {
        for (uint32_t t = 0; t < ms; t += step) {
            backend->clock += step;
            pump();
        }
    }

    void input(InputEvent e)
    {
        ctx.queue->pushInput(e);
        pump();
    }
    void mouseMove(int x, int y) { input({InputEvent::Kind::MouseMove, {x, y}}); }
    void mouseDown(int x, int y) { input({InputEvent::Kind::ButtonDown, {x, y}, 0}); }
    void mouseUp(int x, int y) { input({InputEvent::Kind::ButtonUp, {x, y}, 0}); }
    void click(int x, int y)
    {
        mouseDown(x, y);
        mouseUp(x, y);
    }
    void keyDown(int vk, char ch = 0) { input({InputEvent::Kind::KeyDown, {}, 0, vk, ch}); }
    void keyUp(int vk) { input({InputEvent::Kind::KeyUp, {}, 0, vk, 0}); }
    void key(int vk, char ch = 0)
    {
        keyDown(vk, ch);
        keyUp(vk);
    }
    void type(const std::string &s)
    {
        for (char c : s) input({InputEvent::Kind::Character, {}, 0, 0, c});
    }

    uint32_t pixel(int x, int y) const { return ctx.screen->pixel(x, y); }
    Rect screenRect(HWND h) const { return windows().get(h)->rect; }
    std::vector<Heard> heardOf(UINT message) const
    {
        std::vector<Heard> out;
        for (const Heard &h : heard)
            if (h.message == message) out.push_back(h);
        return out;
    }
    bool save(const std::string &path) const
    {
        std::string error;
        return writePng(path, *ctx.screen, error);
    }

    Context ctx;
    support::ClockBackend *backend = nullptr;
    HWND host = 0;
    std::vector<Heard> heard; // what host windows were told by controls and menus, as it came
    std::function<void(const Heard &)> react; // the host's answer to each, besides recording it

private:
    static ControlBench *&current()
    {
        static ControlBench *bench = nullptr;
        return bench;
    }
    static bool recorded(UINT m)
    {
        switch (m) {
        case WM_COMMAND:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CTLCOLOR:
        case WM_SYSCOMMAND:
        case WM_INITMENU:
        case WM_INITMENUPOPUP:
        case WM_MENUSELECT:
        case WM_ENTERIDLE: return true;
        default: return false;
        }
    }
    static LRESULT CALLBACK hostProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
    {
        ControlBench *b = current();
        if (b && recorded(m)) {
            b->heard.push_back({m, wp, lp});
            if (b->react) b->react(Heard{m, wp, lp});
        }
        return DefWindowProc(h, m, wp, lp);
    }
};

} // namespace platform::testing

// USER's side of painting: window device contexts, BeginPaint/EndPaint and
// the update regions behind WM_PAINT.
#include <windows.h>

#include <memory>

#include "core/context.h"
#include "gdi/device_context.h"
#include "gdi/gdi_state.h"
#include "window_manager.h"

using namespace platform;

namespace platform {

// A window DC sees the window's part of the screen that no other window covers,
// worked out again at the first drawing call after the windows changed; a
// paint DC is further limited to the area that was invalid when painting began.
HDC makeWindowDC(HWND h, bool clientOnly, const Region *limit)
{
    auto dc = std::make_unique<DeviceContext>(DeviceContext::Type::Window);
    dc->window = h;
    dc->brush = GetStockObject(WHITE_BRUSH);
    dc->pen = GetStockObject(BLACK_PEN);
    dc->font = GetStockObject(SYSTEM_FONT);
    // The limit is copied because the DC outlives the caller's region: BeginPaint passes a local
    // variable.
    std::shared_ptr<Region> paintLimit = limit ? std::make_shared<Region>(*limit) : nullptr;
    dc->resolveWindowTarget = [h, clientOnly, paintLimit]() {
        DrawTarget t;
        Context &c = context();
        // The window is looked up by handle at each call, since it may be destroyed while the DC
        // exists. The target then has no bitmap.
        Window *w = windows().get(h);
        if (!w) return t;
        t.bitmap = c.screen.get();
        Rect area = clientOnly ? windows().clientRect(h) : w->rect;
        t.origin = {area.left, area.top};
        t.clip = windows().visibleRegion(h, clientOnly);
        if (paintLimit) t.clip.intersect(*paintLimit);
        return t;
    };
    // The address is kept, not the value, so the DC can see the counter change.
    dc->windowLayoutVersion = &windows().layoutVersion();
    return context().handles.add(std::move(dc));
}

} // namespace platform

extern "C" {

HDC WINAPI GetDC(HWND h)
{
    if (!windows().get(h)) return 0;
    return makeWindowDC(h, true, nullptr);
}

HDC WINAPI GetWindowDC(HWND h)
{
    if (!windows().get(h)) return 0;
    return makeWindowDC(h, false, nullptr);
}

// The window argument is ignored. A handle of another DC type is left alone and gives 0.
int WINAPI ReleaseDC(HWND, HDC dc)
{
    DeviceContext *d = gdiState().dc(dc);
    if (!d || d->type != DeviceContext::Type::Window) return 0;
    context().handles.remove(dc);
    return 1;
}

void WINAPI InvalidateRect(HWND h, LPCRECT r, BOOL erase)
{
    Window *w = windows().get(h);
    if (!w) return;
    if (r) {
        Rect c = windows().clientRect(h);
        // Update regions are in screen coordinates. With the client area at (100, 50), the
        // rectangle (10, 10, 30, 20) becomes (110, 60, 130, 70).
        Rect s = Rect{r->left, r->top, r->right, r->bottom}.offset(c.left, c.top);
        windows().invalidate(h, &s, erase);
    } else {
        windows().invalidate(h, nullptr, erase);
    }
}

void WINAPI ValidateRect(HWND h, LPCRECT r)
{
    if (r) {
        Rect c = windows().clientRect(h);
        Rect s = Rect{r->left, r->top, r->right, r->bottom}.offset(c.left, c.top);
        windows().validate(h, &s);
    } else {
        windows().validate(h, nullptr);
    }
}

// Only reads: the region stays invalid, and the erase argument has no effect.
BOOL WINAPI GetUpdateRect(HWND h, LPRECT r, BOOL)
{
    Window *w = windows().get(h);
    if (!w) return FALSE;
    Rect b = w->update.bounds();
    Rect c = windows().clientRect(h);
    if (r) *r = b.empty() ? RECT{0, 0, 0, 0} : RECT{b.left - c.left, b.top - c.top, b.right - c.left, b.bottom - c.top};
    return !b.empty();
}

HDC WINAPI BeginPaint(HWND h, LPPAINTSTRUCT ps)
{
    Window *w = windows().get(h);
    if (!w || !ps) return 0;
    // The region and erase flag are copied and cleared before WM_ERASEBKGND goes out. Anything
    // invalidated from then on stays for the next WM_PAINT instead of being wiped here.
    Region area = w->update;
    bool erase = w->eraseBackground;
    w->update.clear();
    w->eraseBackground = false;
    HDC dc = makeWindowDC(h, true, &area);
    Rect c = windows().clientRect(h);
    Rect b = area.bounds();
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    ps->rcPaint = b.empty() ? RECT{0, 0, 0, 0} : RECT{b.left - c.left, b.top - c.top, b.right - c.left, b.bottom - c.top};
    ps->fErase = FALSE;
    // The handler draws through the DC already limited to the invalid area. If it returns 0,
    // fErase tells the painter that the background is still to be erased.
    if (erase && !area.empty()) ps->fErase = windows().send(h, WM_ERASEBKGND, dc, 0) ? FALSE : TRUE;
    return dc;
}

// BeginPaint has already emptied the update region, so only the DC is left to free; without this
// call its handle stays in the table.
void WINAPI EndPaint(HWND h, const PAINTSTRUCT *ps)
{
    if (ps) ReleaseDC(h, ps->hdc);
}

} // extern "C"

// What needs painting: invalidating and validating, exposing an uncovered
// screen area, a screen of a new size, the desktop, and the next window
// WM_PAINT goes to.
#include "window_manager.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/context.h"
#include "gdi/bitmap.h"

namespace platform {

void WindowManager::invalidateChildren(Window &w, const Rect &screenRect, bool erase)
{
    for (HWND k : w.children) {
        Window *c = get(k);
        if (!c || !c->visibleFlag()) continue;
        Rect part = screenRect.intersect(c->rect);
        if (part.empty()) continue;
        c->nonClientDirty = true;
        Rect cr = part.intersect(clientRect(k));
        if (!cr.empty()) {
            c->update.add(cr);
            c->eraseBackground = c->eraseBackground || erase;
        }
        invalidateChildren(*c, part, erase);
    }
}

void WindowManager::invalidate(HWND h, const Rect *screenRect, bool erase)
{
    Window *w = get(h);
    if (!w) return;
    Rect client = clientRect(h);
    Rect r = screenRect ? screenRect->intersect(client) : client;
    if (!r.empty()) {
        w->update.add(r);
        w->eraseBackground = w->eraseBackground || erase;
    }
    if (!(w->style & WS_CLIPCHILDREN)) invalidateChildren(*w, screenRect ? *screenRect : client, erase);
}

void WindowManager::validate(HWND h, const Rect *screenRect)
{
    Window *w = get(h);
    if (!w) return;
    if (screenRect)
        w->update.subtract(*screenRect);
    else
        w->update.clear();
    if (w->update.empty()) w->eraseBackground = false;
}

void WindowManager::exposeScreenArea(const Rect &screenRect)
{
    Region uncovered(screenRect.intersect(Rect{0, 0, context_.screen->width(), context_.screen->height()}));
    for (HWND t : topLevel_) {
        Window *w = get(t);
        if (!w || !w->visibleFlag()) continue;
        Rect part = screenRect.intersect(w->rect);
        if (part.empty()) continue;
        w->nonClientDirty = true;
        invalidate(t, &part, true);
        uncovered.subtract(w->rect);
    }
    paintDesktop(uncovered);
}

void WindowManager::resizeScreen(int width, int height)
{
    const Rect old{0, 0, context_.screen->width(), context_.screen->height()};
    const Rect whole{0, 0, width, height};
    if (old == whole || whole.empty()) return;
    context_.screen = std::make_unique<Bitmap>(width, height, 24);
    // The display has shown none of the new screen: it is all sent, even
    // where painting it leaves its pixels as they started.
    context_.screenChanged = Region(whole);
    context_.screenChangedPixels = whole.width() * long(whole.height());
    layoutChanged();
    const std::vector<HWND> tops = topLevel_; // WM_SIZE may change the list
    for (HWND t : tops) {
        const Window *w = get(t);
        if (!w) continue;
        if (w->rect == old) {
            setWindowRect(t, whole);
            continue;
        }
        // Moved no more than it takes to be on the screen again, top-left first.
        const int dx = std::max(std::min(0, width - w->rect.right), -w->rect.left);
        const int dy = std::max(std::min(0, height - w->rect.bottom), -w->rect.top);
        if (dx || dy) setWindowRect(t, w->rect.offset(dx, dy));
    }
    exposeScreenArea(whole);
}

void WindowManager::paintDesktop(const Region &area)
{
    Bitmap &screen = *context_.screen;
    for (const Rect &r : area.rects()) {
        for (int y = r.top; y < r.bottom; ++y) screen.fillSpan(y, r.left, r.width(), desktopColour_);
        screen.written(r);
    }
}

HWND WindowManager::windowNeedingPaint() const
{
    return firstNeedingPaint(topLevel_);
}

// Parents before children, so that a child paints over its parent's
// background.  Every message fetch asks, so the walk allocates nothing.
HWND WindowManager::firstNeedingPaint(const std::vector<HWND> &siblings) const
{
    for (HWND h : siblings) {
        const Window *w = get(h);
        if (!w || !w->visibleFlag()) continue;
        if (!w->update.empty() || w->nonClientDirty) return h;
        if (HWND child = firstNeedingPaint(w->children)) return child;
    }
    return 0;
}

} // namespace platform

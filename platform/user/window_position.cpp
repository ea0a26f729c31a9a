// Where windows are: client and window rectangles, showing and hiding,
// z-order, hit testing and the visible part of a window.
#include "window_manager.h"

#include <algorithm>

#include "core/context.h"
#include "frame_metrics.h"
#include "gdi/bitmap.h"

namespace platform {

// Works in screen coordinates, like the window rectangles themselves. A window smaller than its
// frame gets an empty client area, not a negative one: with insets of 4, a window from x 100 to
// 103 gives left 104 and right 99, and right is then raised to 104.
Rect WindowManager::clientRect(HWND h) const
{
    Window *w = get(h);
    if (!w) return {};
    FrameInsets in = frameInsets(w->style, w->exStyle);
    Rect r{w->rect.left + in.left, w->rect.top + in.top, w->rect.right - in.right, w->rect.bottom - in.bottom};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Climbs from child to parent until it meets a window that is not a child. A hidden window on the
// way, or a parent handle that no longer resolves, makes the answer false.
bool WindowManager::isVisible(HWND h) const
{
    Window *w = get(h);
    while (w) {
        if (!w->visibleFlag()) return false;
        if (!w->isChild()) return true;
        w = get(w->parent);
    }
    return false;
}

Region WindowManager::visibleRegion(HWND h, bool clientOnly) const
{
    Window *w = get(h);
    if (!w || !isVisible(h)) return {};
    Region r(clientOnly ? clientRect(h) : w->rect);
    // c climbs the parent chain while w stays on the window asked about. After the loop c is the
    // top-level ancestor, which the walk over topLevel_ needs as its stopping point.
    const Window *c = w;
    while (c->isChild()) {
        r.intersect(clientRect(c->parent));
        const Window *p = get(c->parent);
        // The style of the window at this level decides, so an ancestor's siblings can cut the
        // region too. Lists run top first, so those ahead of c lie above it.
        if (c->style & WS_CLIPSIBLINGS) {
            for (HWND s : p->children) {
                if (s == c->handle()) break;
                if (isVisible(s)) r.subtract(get(s)->rect);
            }
        }
        c = p;
    }
    // Top-level windows higher in the z-order are subtracted whatever the style says.
    for (HWND t : topLevel_) {
        if (t == c->handle()) break;
        if (isVisible(t)) r.subtract(get(t)->rect);
    }
    if (w->style & WS_CLIPCHILDREN)
        for (HWND k : w->children)
            if (isVisible(k)) r.subtract(get(k)->rect);
    r.intersect(Rect{0, 0, context_.screen->width(), context_.screen->height()});
    return r;
}

void WindowManager::setWindowRect(HWND h, const Rect &r)
{
    Window *w = get(h);
    if (!w) return;
    Rect old = w->rect;
    int dx = r.left - old.left, dy = r.top - old.top;
    w->rect = r;
    // Children move with their parent.
    std::vector<HWND> stack(w->children.begin(), w->children.end());
    // Descendants keep screen coordinates too, so each one shifts by the same distance, along with
    // its pending update region. Moving the left edge from 10 to 30 adds 20 to all of them.
    while (!stack.empty()) {
        Window *c = get(stack.back());
        stack.pop_back();
        if (!c) continue;
        c->rect = c->rect.offset(dx, dy);
        c->update.offset(dx, dy);
        stack.insert(stack.end(), c->children.begin(), c->children.end());
    }
    w->update.offset(dx, dy);
    layoutChanged();
    // While the window is being created no messages or painting follow; create sends WM_SIZE
    // itself once WM_CREATE has returned.
    if (w->creating) return;
    Rect client = clientRect(h);
    if (old.width() != r.width() || old.height() != r.height())
        send(h, WM_SIZE, 0, MAKELPARAM(client.width(), client.height()));
    if (dx || dy) {
        // WM_MOVE reports the client area's corner: in screen coordinates for a top-level window,
        // relative to the parent's client area for a child.
        Point origin{client.left, client.top};
        if (w->isChild()) {
            Rect pc = clientRect(w->parent);
            origin = {client.left - pc.left, client.top - pc.top};
        }
        send(h, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    if (!isVisible(h)) return;
    if (w->isChild()) {
        invalidate(w->parent, &old, true);
    } else {
        exposeScreenArea(old);
    }
    // The window's new place shows it afresh (see MoveWindow).
    w->nonClientDirty = true;
    invalidate(h, nullptr, true);
}

// Returns whether the window's own visible flag was set before the call, regardless of its
// ancestors.
bool WindowManager::show(HWND h, int command)
{
    Window *w = get(h);
    if (!w) return false;
    bool wasVisible = w->visibleFlag();
    bool showIt = command != SW_HIDE;
    if (showIt == wasVisible) {
        if (showIt && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && !w->isChild() && active_ != h)
            activate(h, false);
        return wasVisible;
    }
    send(h, WM_SHOWWINDOW, showIt, 0);
    // The handler of WM_SHOWWINDOW may destroy the window, so the pointer is fetched again before
    // the style changes.
    w = get(h);
    if (!w) return wasVisible;
    if (showIt) {
        w->style |= WS_VISIBLE;
        layoutChanged();
        w->nonClientDirty = true;
        invalidate(h, nullptr, true);
        if (!w->isChild() && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
            command != SW_SHOWMINNOACTIVE && isEnabled(h))
            activate(h, false);
    } else {
        Rect area = w->rect;
        if (h == active_) {
            HWND next = nextActivationCandidate(h);
            if (next) activate(next, true);
        }
        // Activating another window sends messages as well, so the pointer is fetched once more.
        w = get(h);
        if (!w) return wasVisible;
        w->style &= ~WS_VISIBLE;
        layoutChanged();
        if (focus_ && (focus_ == h || IsChild(h, focus_))) setFocus(0);
        if (w->isChild())
            invalidate(w->parent, &area, true);
        else
            exposeScreenArea(area);
    }
    return wasVisible;
}

void WindowManager::setZOrder(HWND h, HWND insertAfter)
{
    Window *w = get(h);
    if (!w) return;
    // Must be taken before the list changes, since it is compared with the region visible
    // afterwards.
    Region before = visibleRegion(h, false);
    auto &list = siblingsOf(*w);
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
    if (insertAfter == HWND_TOPMOST && !w->isChild()) w->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST && !w->isChild()) w->exStyle &= ~WS_EX_TOPMOST;
    auto pos = list.begin();
    if (insertAfter == HWND_BOTTOM) {
        pos = list.end();
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        if (!w->isChild() && !w->topmost())
            pos = std::find_if(list.begin(), list.end(), [&](HWND x) { return !get(x)->topmost(); });
    } else {
        // Places h directly below insertAfter. A handle that is not among the siblings puts h at
        // the top.
        auto it = std::find(list.begin(), list.end(), insertAfter);
        pos = it == list.end() ? list.begin() : it + 1;
    }
    // A normal window never goes above a topmost one, nor a topmost one below a normal one.
    if (!w->isChild()) {
        // With the list T1, T2, N1 (two topmost, one normal), a normal window asked to go after T1
        // gets index 1, which is raised to 2. A topmost window sent to the bottom gets 3, which is
        // lowered to 2.
        auto firstNormal = std::find_if(list.begin(), list.end(), [&](HWND x) { return !get(x)->topmost(); });
        if (!w->topmost() && pos < firstNormal) pos = firstNormal;
        if (w->topmost() && pos > firstNormal) pos = firstNormal;
    }
    list.insert(pos, h);
    layoutChanged();
    if (!isVisible(h)) return;
    // Only what was covered before and shows now needs painting; windows that
    // went below are covered more, which needs nothing.
    Region exposed = visibleRegion(h, false);
    for (const Rect &r : before.rects()) exposed.subtract(r);
    if (exposed.empty()) return;
    w->nonClientDirty = true;
    for (const Rect &r : exposed.rects()) invalidate(h, &r, true);
}

HWND WindowManager::windowFromPoint(Point p) const
{
    for (HWND t : topLevel_) {
        Window *w = get(t);
        if (!w->visibleFlag() || !w->rect.contains(p)) continue;
        return childFromPoint(t, p);
    }
    return 0;
}

// Descends to the deepest child that takes the point. A point on the parent's frame, or where no
// child accepts it, belongs to the parent.
HWND WindowManager::childFromPoint(HWND parent, Point p) const
{
    if (!clientRect(parent).contains(p)) return parent;
    // Children in z-order, top first; one that calls itself transparent here
    // (a group box) hands the point to those below it.
    std::vector<HWND> children = get(parent)->children;
    // The loop runs over a copy, because a window procedure answering WM_NCHITTEST can change the
    // parent's child list.
    for (HWND c : children) {
        Window *cw = get(c);
        if (!cw || !cw->visibleFlag() || !cw->rect.contains(p)) continue;
        auto *self = const_cast<WindowManager *>(this);
        // HTTRANSPARENT is -1; the cast to 16 bits lets an answer of 0xFFFF count as the same
        // value.
        if (int16_t(self->send(c, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y))) == HTTRANSPARENT) continue;
        return childFromPoint(c, p);
    }
    return parent;
}

} // namespace platform

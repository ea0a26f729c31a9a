// The window tree: creating and destroying windows, linking them among their
// siblings, and telling the backend which top-level windows there are.
#include "window_manager.h"

#include <algorithm>

#include "core/backend.h"
#include "core/context.h"
#include "gdi/bitmap.h"
#include "message_queue.h"

namespace platform {

WindowManager &windows()
{
    return *context().windows;
}

WindowManager::WindowManager(Context &context) : context_(context) {}
WindowManager::~WindowManager() = default;

// Code that sends a message should look the handle up again through here afterwards, since the
// handler may have destroyed the window and left an older pointer dangling.
Window *WindowManager::get(HWND h) const
{
    return context_.handles.getAs<Window>(h, ObjectKind::Window);
}

// Returns the live list, not a copy, so callers edit the z-order through it. A child whose parent
// no longer resolves is treated as top-level.
std::vector<HWND> &WindowManager::siblingsOf(const Window &w)
{
    if (w.isChild()) {
        Window *p = get(w.parent);
        if (p) return p->children;
    }
    return topLevel_;
}

void WindowManager::link(Window &w)
{
    if (w.isChild()) {
        Window *p = get(w.parent);
        // A new child goes to the bottom of its siblings' z-order, so the first
        // created is on top.
        p->children.push_back(w.handle());
        layoutChanged();
        return;
    }
    // Owned windows stay above their owner; topmost windows above all others.
    Window *owner = get(w.owner);
    // An owned window takes over its owner's topmost state before the position is chosen;
    // otherwise it would be sorted in below the owner.
    if (owner && owner->topmost()) w.exStyle |= WS_EX_TOPMOST;
    // A topmost window goes to the very front, a normal one ahead of the first normal window: with
    // T1, T2, N1 in the list it lands at index 2.
    auto pos = topLevel_.begin();
    if (!w.topmost())
        pos = std::find_if(topLevel_.begin(), topLevel_.end(), [&](HWND h) { return !get(h)->topmost(); });
    topLevel_.insert(pos, w.handle());
    layoutChanged();
}

void WindowManager::unlink(Window &w)
{
    auto &list = siblingsOf(w);
    list.erase(std::remove(list.begin(), list.end(), w.handle()), list.end());
    layoutChanged();
}

// Returns 0 on failure. The window procedure may destroy the window during creation, so the handle
// is checked again between steps.
HWND WindowManager::create(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                           int height, HWND parent, HMENU menu, HINSTANCE instance, void *params)
{
    const WindowClass *wc = findClass(className);
    if (!wc) return 0;
    // link uses the parent of a child without testing it, so a missing parent has to be refused
    // here.
    if ((style & WS_CHILD) && !get(parent)) return 0;
    if (context_.faults.shouldFail("CreateWindowEx")) return 0;

    auto owned = std::make_unique<Window>();
    Window &w = *owned;
    w.windowClass = wc;
    w.proc = wc->proc;
    // WS_VISIBLE is held back until the end, where show sets it, so the window stays hidden
    // through WM_CREATE and the first WM_SIZE.
    w.style = style & ~WS_VISIBLE;
    w.exStyle = exStyle;
    w.instance = instance;
    w.extra.assign(std::size_t(wc->windowExtra), 0);
    w.creating = true;
    if (style & WS_CHILD) {
        w.parent = parent;
        w.id = menu;
        Rect pc = clientRect(parent);
        x += pc.left;
        y += pc.top;
    } else {
        // A popup's parent argument is its owner (the top-level window above it).
        w.owner = parent ? topLevelOf(parent) : 0;
        // A default x sets y to 0 as well, and a default width replaces the height too: a 640 by
        // 480 screen gives 480 by 360.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) {
            width = context_.screen->width() * 3 / 4;
            height = context_.screen->height() * 3 / 4;
        }
    }
    w.rect = Rect::ofSize(x, y, std::max(0, width), std::max(0, height));
    // The handle table takes ownership here. w still refers to the same heap object, so it can be
    // linked afterwards.
    HWND h = context_.handles.add(std::move(owned));
    if (!h) return 0;
    link(w);

    CREATESTRUCT cs{params, instance, menu, parent, height, width, y, x, LONG(style), title,
                    IS_INTRESOURCE(className) ? nullptr : className, exStyle};
    if (!send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        destroy(h);
        return 0;
    }
    if (!get(h)) return 0;
    // A zero answer to WM_NCCREATE or -1 to WM_CREATE cancels the creation.
    if (send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        destroy(h);
        return 0;
    }
    Window *again = get(h);
    if (!again) return 0;
    again->creating = false;
    Rect client = clientRect(h);
    send(h, WM_SIZE, 0, MAKELPARAM(client.width(), client.height()));
    if (style & WS_VISIBLE) show(h, SW_SHOW);
    return get(h) ? h : 0;
}

// Only sends the messages; destroy removes handles afterwards. WM_DESTROY reaches a parent before
// its children, WM_NCDESTROY after them. The destroying flag makes a nested destroy of the same
// window return false.
void WindowManager::destroyTree(HWND h)
{
    Window *w = get(h);
    if (!w) return;
    w->destroying = true;
    send(h, WM_DESTROY, 0, 0);
    w = get(h);
    if (!w) return;
    // A copy, because handlers may change the child list during the loop.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) destroyTree(c);
    if (get(h)) send(h, WM_NCDESTROY, 0, 0);
}

bool WindowManager::destroy(HWND h)
{
    Window *w = get(h);
    if (!w || w->destroying) return false;
    // Owned windows go first, as in Windows.
    std::vector<HWND> owned;
    // The handles are collected first, since destroying a window edits topLevel_.
    for (HWND t : topLevel_)
        if (get(t)->owner == h) owned.push_back(t);
    for (HWND o : owned) destroy(o);

    bool wasVisible = isVisible(h);
    Rect area = w->rect;
    if (wasVisible) {
        w->style &= ~WS_VISIBLE;
        layoutChanged();
    }
    if (h == active_) {
        HWND next = nextActivationCandidate(h);
        if (next)
            activate(next, true);
        else {
            // With no window to take over, activate is not called, so the deactivation messages
            // are sent from here.
            send(h, WM_NCACTIVATE, FALSE, 0);
            send(h, WM_ACTIVATE, WA_INACTIVE, 0);
            active_ = 0;
        }
    }
    // IsChild needs the tree intact, so focus and capture are dropped before the windows are taken
    // apart.
    if (focus_ && (focus_ == h || IsChild(h, focus_))) focus_ = 0;
    if (capture_ && (capture_ == h || IsChild(h, capture_))) capture_ = 0;
    destroyTree(h);
    if (context_.queue) context_.queue->forgetWindow(h);
    w = get(h);
    if (w) {
        unlink(*w);
        std::vector<HWND> kids = w->children;
        for (HWND c : kids) context_.handles.remove(c);
        context_.handles.remove(h);
        layoutChanged();
    }
    if (wasVisible) exposeScreenArea(area);
    return true;
}

// A window that is not a child is its own answer; a broken parent chain gives 0.
HWND WindowManager::topLevelOf(HWND h) const
{
    Window *w = get(h);
    while (w && w->isChild()) {
        h = w->parent;
        w = get(h);
    }
    return w ? h : 0;
}

void WindowManager::notifyBackend()
{
    if (!context_.backend) return;
    std::vector<TopLevelWindow> list;
    const Rect screen{0, 0, context_.screen->width(), context_.screen->height()};
    for (HWND t : topLevel_) {
        Window *w = get(t);
        if (!w || !w->visibleFlag() || w->destroying) continue;
        TopLevelWindow tw;
        tw.handle = t;
        tw.rect = w->rect;
        // On a 640 by 480 screen a topmost window from -4 to 644 and -4 to 484 covers it; one
        // ending at x 639 does not.
        tw.coversScreen = w->topmost() && w->rect.intersect(screen) == screen;
        tw.active = t == active_;
        tw.owner = w->owner;
        tw.title = w->text;
        list.push_back(tw);
    }
    // The list is in z-order, so a mere change of order counts as a difference too.
    if (list == lastNotified_) return;
    lastNotified_ = list;
    context_.backend->windowsChanged(list);
}

} // namespace platform

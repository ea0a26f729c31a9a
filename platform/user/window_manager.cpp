/*
 * Keeps the tree of windows and carries out what changes it: creation, destruction, moving,
 * showing, stacking, activation, focus and the marking of areas to repaint. The z-order lists,
 * topLevel_ and each window's children, run from top to bottom, and clipping, hit testing and
 * activation all read them in that order. Changes to rectangles, visibility or order are followed
 * by layoutChanged(), and painting is mostly deferred by adding to update regions that
 * windowNeedingPaint() later finds. Messages reach window procedures through callProc(), and a
 * handler may destroy or alter windows, so handles are often looked up again after a send.
 */
#include "window_manager.h"

#include <algorithm>
#include <cstring>

#include "core/backend.h"
#include "core/context.h"
#include "core/tracer.h"
#include "frame_metrics.h"
#include "gdi/bitmap.h"
#include "kernel/ansi.h"
#include "message_queue.h"

namespace platform {

namespace {

bool sameName(const std::string &a, LPCSTR b)
{
    return b && ansiEqualNoCase(a, b);
}

// Turns either form of class name into a string that can be stored and compared. An atom such as
// 0xC001 becomes "#49153", and passing that text through again leaves it unchanged.
std::string classNameArgument(LPCSTR name)
{
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(uintptr_t(name));
    return name;
}

} // namespace

WindowManager &windows()
{
    return *context().windows;
}

WindowManager::WindowManager(Context &context) : context_(context) {}
WindowManager::~WindowManager() = default;

bool WindowManager::registerClass(const WNDCLASS &wc, bool system)
{
    if (!wc.lpszClassName || !wc.lpfnWndProc) return false;
    if (context_.faults.shouldFail("RegisterClass")) return false;
    std::string name = classNameArgument(wc.lpszClassName);
    if (findClass(name.c_str())) return false;
    auto c = std::make_unique<WindowClass>();
    c->name = name;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->classExtra = wc.cbClsExtra;
    // A negative count would turn into a huge size when create() allocates the extra bytes.
    c->windowExtra = std::max(0, wc.cbWndExtra);
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    c->system = system;
    classes_.push_back(std::move(c));
    return true;
}

bool WindowManager::unregisterClass(LPCSTR name, HINSTANCE)
{
    std::string n = classNameArgument(name);
    for (auto it = classes_.begin(); it != classes_.end(); ++it) {
        // System classes are passed over even when the name matches, so built-in controls can't
        // lose their class.
        if (sameName((*it)->name, n.c_str()) && !(*it)->system) {
            for (HWND h : topLevel_)
                if (get(h) && get(h)->windowClass == it->get()) return false;
            classes_.erase(it);
            return true;
        }
    }
    return false;
}

const WindowClass *WindowManager::findClass(LPCSTR name) const
{
    std::string n = classNameArgument(name);
    for (const auto &c : classes_)
        if (sameName(c->name, n.c_str())) return c.get();
    return nullptr;
}

// Turns a handle into its window, or null. A pointer obtained here should not be relied on after a
// message is sent, because the handler may destroy the window.
Window *WindowManager::get(HWND h) const
{
    return context_.handles.getAs<Window>(h, ObjectKind::Window);
}

std::string WindowManager::traceName(HWND h) const
{
    Window *w = get(h);
    if (!w) return "0x" + std::to_string(h);
    std::string name = !w->traceName.empty() ? w->traceName : w->windowClass ? w->windowClass->name : "?";
    // The id is shown as a signed 16-bit number, so a child of class "Static" with id 65535 is
    // traced as "Static:-1".
    if (w->isChild()) name += ":" + std::to_string(int(int16_t(w->id)));
    return name;
}

// Whether tracing the message would tell something about what was typed into
// a password field (its length, by the count or the results of messages): all
// the field's own messages, its notifications and colour requests, and the
// idle notices of a modal loop while the field has the focus (one comes
// after each typed key).
bool WindowManager::concernsPasswordField(HWND h, UINT m, LPARAM lp) const
{
    auto isPasswordField = [this](HWND field) {
        const Window *w = get(field);
        return w && w->windowClass && w->windowClass->system && lstrcmpi(w->windowClass->name.c_str(), "EDIT") == 0 &&
               (w->style & ES_PASSWORD);
    };
    if (isPasswordField(h)) return true;
    if (m == WM_ENTERIDLE) return isPasswordField(focus_);
    // For these two messages the low word of lParam is the control's handle, so the parent's
    // traffic about the field is recognised too.
    return (m == WM_COMMAND || m == WM_CTLCOLOR) && isPasswordField(HWND(LOWORD(lp)));
}

// Common path for sent ('S') and dispatched ('P') messages. The tracer indents by enter() and
// leave(), which have to stay paired around the procedure, as it may send further messages. Only
// sent messages have their result traced. Clearing t for a password field silences this message
// alone; nested ones are judged on their own.
LRESULT WindowManager::callProc(WNDPROC proc, char how, HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    Tracer *t = context_.tracer.get();
    if (t && concernsPasswordField(h, m, lp)) t = nullptr;
    if (t) {
        t->message(how, traceName(h), m, wp, lp);
        t->enter();
    }
    LRESULT r = proc ? proc(h, m, wp, lp) : 0;
    if (t) {
        t->leave();
        if (how == 'S') t->result(traceName(h), m, r);
    }
    return r;
}

LRESULT WindowManager::send(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    Window *w = get(h);
    if (!w) return 0;
    return callProc(w->proc, 'S', h, m, wp, lp);
}

LRESULT WindowManager::dispatch(const MSG &msg)
{
    // A timer with a callback runs it, with or without a window.
    if (msg.message == WM_TIMER && msg.lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg.lParam);
        proc(msg.hwnd, WM_TIMER, msg.wParam, DWORD(msg.time));
        return 0;
    }
    Window *w = get(msg.hwnd);
    // A queued message can outlive its window, in which case it is dropped with result 0.
    if (!w) return 0;
    return callProc(w->proc, 'P', msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

// Returns the live list, not a copy, so callers can edit the z-order through it. The choice
// depends on WS_CHILD and parent, so both must be the same at unlink() as they were at link().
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
    // This has to come before the position is chosen, as it decides which group the window joins.
    if (owner && owner->topmost()) w.exStyle |= WS_EX_TOPMOST;
    auto pos = topLevel_.begin();
    // Topmost windows form the front of topLevel_ and normal ones follow. With two topmost windows
    // and one normal one, a new normal window goes in at index 2, above the other normal one, and
    // a new topmost window at index 0.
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

// Builds the window hidden, links it, then lets the procedure accept it through WM_NCCREATE and
// WM_CREATE before WM_SIZE is sent and it is shown. Returns 0 if the class or a child's parent is
// missing, if the procedure refuses, or if the window is gone by the end.
HWND WindowManager::create(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                           int height, HWND parent, HMENU menu, HINSTANCE instance, void *params)
{
    const WindowClass *wc = findClass(className);
    if (!wc) return 0;
    if ((style & WS_CHILD) && !get(parent)) return 0;
    if (context_.faults.shouldFail("CreateWindowEx")) return 0;

    auto owned = std::make_unique<Window>();
    Window &w = *owned;
    w.windowClass = wc;
    w.proc = wc->proc;
    // Visibility is held back until show() at the end. If the bit were set now, show() would see
    // no change and skip WM_SHOWWINDOW and the first invalidation.
    w.style = style & ~WS_VISIBLE;
    w.exStyle = exStyle;
    w.instance = instance;
    w.extra.assign(std::size_t(wc->windowExtra), 0);
    // While this is set, setWindowRect() stores a new rectangle but sends no WM_SIZE or WM_MOVE
    // and paints nothing.
    w.creating = true;
    if (style & WS_CHILD) {
        w.parent = parent;
        w.id = menu;
        // A child's position is given relative to its parent's client area but stored in screen
        // coordinates: x = 10 in a parent whose client area starts at 100 is kept as 110.
        Rect pc = clientRect(parent);
        x += pc.left;
        y += pc.top;
    } else {
        // A popup's parent argument is its owner (the top-level window above it).
        w.owner = parent ? topLevelOf(parent) : 0;
        if (x == CW_USEDEFAULT) x = y = 0;
        // The default size is three quarters of the screen, so 480 by 360 on a 640 by 480 screen.
        if (width == CW_USEDEFAULT) {
            width = context_.screen->width() * 3 / 4;
            height = context_.screen->height() * 3 / 4;
        }
    }
    w.rect = Rect::ofSize(x, y, std::max(0, width), std::max(0, height));
    // The handle table owns the window from here on; w still refers to the same object.
    HWND h = context_.handles.add(std::move(owned));
    if (!h) return 0;
    link(w);

    CREATESTRUCT cs{params, instance, menu, parent, height, width, y, x, LONG(style), title,
                    IS_INTRESOURCE(className) ? nullptr : className, exStyle};
    if (!send(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        destroy(h);
        return 0;
    }
    // WM_NCCREATE may have succeeded and still destroyed the window, so the handle is checked
    // before it is used again.
    if (!get(h)) return 0;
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

// Sends the farewell messages only; destroy() removes the handles afterwards. A parent gets
// WM_DESTROY before its children and WM_NCDESTROY after them: parent destroy, child destroy, child
// ncdestroy, parent ncdestroy.
void WindowManager::destroyTree(HWND h)
{
    Window *w = get(h);
    if (!w) return;
    w->destroying = true;
    send(h, WM_DESTROY, 0, 0);
    w = get(h);
    if (!w) return;
    // Copied because handlers run during the walk and may change the children list.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) destroyTree(c);
    if (get(h)) send(h, WM_NCDESTROY, 0, 0);
}

bool WindowManager::destroy(HWND h)
{
    Window *w = get(h);
    // The destroying flag is set in destroyTree(), so a handler that calls destroy() again on a
    // window already going down gets false.
    if (!w || w->destroying) return false;
    // Owned windows go first, as in Windows.
    std::vector<HWND> owned;
    // Collected first, since each destroy() below takes entries out of topLevel_.
    for (HWND t : topLevel_)
        if (get(t)->owner == h) owned.push_back(t);
    for (HWND o : owned) destroy(o);

    // Visibility and rectangle are saved now because both are needed after the window has gone.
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
            send(h, WM_NCACTIVATE, FALSE, 0);
            send(h, WM_ACTIVATE, WA_INACTIVE, 0);
            active_ = 0;
        }
    }
    // IsChild() needs the parent links, so focus and capture are dropped before the tree is taken
    // apart. They are simply cleared here, with no message sent.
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
    // Exposed last, when the window is no longer in topLevel_, so that the area goes to the
    // windows beneath it and to the desktop.
    if (wasVisible) exposeScreenArea(area);
    return true;
}

// Climbs from child to parent until it meets a window without WS_CHILD. A broken chain gives 0.
HWND WindowManager::topLevelOf(HWND h) const
{
    Window *w = get(h);
    while (w && w->isChild()) {
        h = w->parent;
        w = get(h);
    }
    return w ? h : 0;
}

Rect WindowManager::clientRect(HWND h) const
{
    Window *w = get(h);
    if (!w) return {};
    FrameInsets in = frameInsets(w->style, w->exStyle);
    Rect r{w->rect.left + in.left, w->rect.top + in.top, w->rect.right - in.right, w->rect.bottom - in.bottom};
    // A window smaller than its frame gets an empty client area, not an inverted one: a width of 6
    // with insets of 4 on each side gives left 4 and right 2, and right is raised to 4.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// A window shows only if it and every ancestor up to its top-level window have WS_VISIBLE, unlike
// visibleFlag(), which tests its own bit alone.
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

bool WindowManager::isEnabled(HWND h) const
{
    Window *w = get(h);
    return w && w->enabledFlag();
}

// Starts with the whole rectangle and cuts away what hides it: the limits of each ancestor's
// client area, the siblings above at each level, the top-level windows above, and finally the
// screen edge. If a window spans x 0 to 100 and one above it spans 50 to 150 over the same rows, 0
// to 50 remains. isVisible() has already walked the parent chain, so the parents used in the loop
// exist.
Region WindowManager::visibleRegion(HWND h, bool clientOnly) const
{
    Window *w = get(h);
    if (!w || !isVisible(h)) return {};
    Region r(clientOnly ? clientRect(h) : w->rect);
    const Window *c = w;
    while (c->isChild()) {
        r.intersect(clientRect(c->parent));
        const Window *p = get(c->parent);
        if (c->style & WS_CLIPSIBLINGS) {
            for (HWND s : p->children) {
                // The list runs top first, so whatever comes after the window itself lies below it
                // and hides nothing.
                if (s == c->handle()) break;
                if (isVisible(s)) r.subtract(get(s)->rect);
            }
        }
        c = p;
    }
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

// Marks the visible children under an area, and their children in turn. Each level passes down
// only the part inside its own rectangle, so a grandchild is never marked outside its parent.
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
            // A request to erase sticks: a later invalidation without erase doesn't cancel it.
            c->eraseBackground = c->eraseBackground || erase;
        }
        invalidateChildren(*c, part, erase);
    }
}

// Adds to the window's update region, in screen coordinates; null means the whole client area.
// Nothing is painted here.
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
    // With WS_CLIPCHILDREN the parent's painting leaves the children alone, so they need no
    // repaint of their own.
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
    // The erase request covers the whole update region, so it is kept while any of that region
    // remains.
    if (w->update.empty()) w->eraseBackground = false;
}

// Repaints an area that something has stopped covering. Visible top-level windows that touch it
// are invalidated for later, while the part none of them covers is painted as desktop at once. For
// an area from x 0 to 100 and a window over 0 to 60, the desktop fills 60 to 100.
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
    context_.screenChanged.clear();
    layoutChanged();
    const std::vector<HWND> tops = topLevel_; // WM_SIZE may change the list
    for (HWND t : tops) {
        const Window *w = get(t);
        if (!w) continue;
        // A window that filled the old screen exactly is resized to fill the new one; others keep
        // their size.
        if (w->rect == old) {
            setWindowRect(t, whole);
            continue;
        }
        // Moved no more than it takes to be on the screen again, top-left first.
        const int dx = std::max(std::min(0, width - w->rect.right), -w->rect.left);
        // On a screen 400 high, a window from 350 to 450 moves up by 50. One from 10 to 500 would
        // need 100 but moves only 10, so its top stays on the screen. One from -20 to 80 moves
        // down by 20.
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
        // A dirty frame is enough by itself, even when no client area awaits painting.
        if (!w->update.empty() || w->nonClientDirty) return h;
        if (HWND child = firstNeedingPaint(w->children)) return child;
    }
    return 0;
}

// Moves or resizes a window, taking its descendants along, then tells the procedure and repaints
// both the old and the new place. r is in screen coordinates.
void WindowManager::setWindowRect(HWND h, const Rect &r)
{
    Window *w = get(h);
    if (!w) return;
    Rect old = w->rect;
    int dx = r.left - old.left, dy = r.top - old.top;
    w->rect = r;
    // Children move with their parent.
    std::vector<HWND> stack(w->children.begin(), w->children.end());
    // Descendants keep their size and shift by the movement of the top-left corner. Their pending
    // update regions are in screen coordinates as well, so they must shift by the same amount.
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
    if (w->creating) return;
    Rect client = clientRect(h);
    if (old.width() != r.width() || old.height() != r.height())
        send(h, WM_SIZE, 0, MAKELPARAM(client.width(), client.height()));
    if (dx || dy) {
        Point origin{client.left, client.top};
        if (w->isChild()) {
            Rect pc = clientRect(w->parent);
            // WM_MOVE carries the client origin, for a child relative to the parent's client area:
            // origins of (114, 143) and (104, 123) give (10, 20).
            origin = {client.left - pc.left, client.top - pc.top};
        }
        send(h, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    if (!isVisible(h)) return;
    if (w->isChild()) {
        // A child's old place belongs to its parent, whereas a top-level window's may uncover
        // other windows or the desktop.
        invalidate(w->parent, &old, true);
    } else {
        exposeScreenArea(old);
    }
    // The window's new place shows it afresh (see MoveWindow).
    w->nonClientDirty = true;
    invalidate(h, nullptr, true);
}

// Returns whether the window's own visible bit was set before the call, not whether the call
// succeeded.
bool WindowManager::show(HWND h, int command)
{
    Window *w = get(h);
    if (!w) return false;
    bool wasVisible = w->visibleFlag();
    bool showIt = command != SW_HIDE;
    // With no change in visibility there is no message and no repaint, but showing a visible
    // top-level window may still activate it.
    if (showIt == wasVisible) {
        if (showIt && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && !w->isChild() && active_ != h)
            activate(h, false);
        return wasVisible;
    }
    send(h, WM_SHOWWINDOW, showIt, 0);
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
            // Activation is handed on while the window is still visible; the candidate search
            // leaves it out by handle.
            HWND next = nextActivationCandidate(h);
            if (next) activate(next, true);
        }
        w = get(h);
        if (!w) return wasVisible;
        // The bit is cleared before the area is exposed, otherwise the window would be invalidated
        // along with those beneath it.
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
    Region before = visibleRegion(h, false);
    auto &list = siblingsOf(*w);
    // Taken out first, so that the positions found below are those of a list without it.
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
        auto it = std::find(list.begin(), list.end(), insertAfter);
        // An insertAfter that isn't among the siblings puts the window at the front, subject to
        // the limit below.
        pos = it == list.end() ? list.begin() : it + 1;
    }
    // A normal window never goes above a topmost one, nor a topmost one below a normal one.
    if (!w->isChild()) {
        auto firstNormal = std::find_if(list.begin(), list.end(), [&](HWND x) { return !get(x)->topmost(); });
        // In a list of one topmost and two normal windows, a normal window asked to go to the
        // front has position 0 raised to 1, and a topmost one asked to go to the end has 3 lowered
        // to 1.
        if (!w->topmost() && pos < firstNormal) pos = firstNormal;
        if (w->topmost() && pos > firstNormal) pos = firstNormal;
    }
    list.insert(pos, h);
    layoutChanged();
    if (!isVisible(h)) return;
    // Only what was covered before and shows now needs painting; windows that
    // went below are covered more, which needs nothing.
    Region exposed = visibleRegion(h, false);
    // If x 0 to 50 showed before and 0 to 100 shows now, only 50 to 100 is invalidated.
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

// Descends to the deepest child under a screen point. A point on the parent's frame, or over no
// child, gives the parent itself. Disabled children are not skipped, but hidden ones are.
HWND WindowManager::childFromPoint(HWND parent, Point p) const
{
    if (!clientRect(parent).contains(p)) return parent;
    // Children in z-order, top first; one that calls itself transparent here
    // (a group box) hands the point to those below it.
    std::vector<HWND> children = get(parent)->children;
    for (HWND c : children) {
        Window *cw = get(c);
        if (!cw || !cw->visibleFlag() || !cw->rect.contains(p)) continue;
        auto *self = const_cast<WindowManager *>(this);
        // Only the low 16 bits count, read as signed, so a result of 0xFFFF is also taken as
        // HTTRANSPARENT, which is -1.
        if (int16_t(self->send(c, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y))) == HTTRANSPARENT) continue;
        return childFromPoint(c, p);
    }
    return parent;
}

// Prefers the owner, so that closing a dialog returns to the window it belongs to. Otherwise it
// takes the highest visible, enabled top-level window, passing over those owned by the excluded
// one.
HWND WindowManager::nextActivationCandidate(HWND excluding) const
{
    Window *w = get(excluding);
    if (w && w->owner && isVisible(w->owner) && isEnabled(w->owner)) return w->owner;
    for (HWND t : topLevel_)
        if (t != excluding && isVisible(t) && isEnabled(t) && get(t)->owner != excluding) return t;
    return 0;
}

bool WindowManager::activate(HWND h, bool forced, WORD how)
{
    if (h) h = topLevelOf(h);
    if (h == active_) return true;
    HWND old = active_;
    if (old && get(old)) {
        // The old window can refuse to give way by returning 0 from WM_NCACTIVATE; forced
        // overrides that.
        if (!send(old, WM_NCACTIVATE, FALSE, 0) && !forced) return false;
        if (get(old)) send(old, WM_ACTIVATE, MAKELONG(WA_INACTIVE, 0) & 0xFFFF, h);
    }
    if (h && !get(h)) return false;
    // Set before the messages go out, so that a handler calling setFocus() on this window finds it
    // already active and doesn't activate it again.
    active_ = h;
    if (!h) return true;
    appActive_ = true;
    setZOrder(h, HWND_TOP);
    send(h, WM_NCACTIVATE, TRUE, 0);
    if (get(h)) send(h, WM_ACTIVATE, how, old);
    // DefWindowProc's WM_ACTIVATE normally sets the focus; make sure it left the old window.
    if (get(h) && active_ == h && focus_ && topLevelOf(focus_) != h) setFocus(0);
    return true;
}

// Returns the window that had the focus, or 0 if there was none or the change failed. Focus in
// another top-level window first activates that window.
HWND WindowManager::setFocus(HWND h)
{
    HWND old = focus_;
    if (h == old) return old;
    if (h && !get(h)) return 0;
    if (h) {
        HWND top = topLevelOf(h);
        if (top != active_ && !activate(top, false)) return 0;
        // Activation may already have put the focus on h through a WM_ACTIVATE handler, or moved
        // it elsewhere, hence the second reading of old.
        if (focus_ == h) return old;
        old = focus_;
    }
    focus_ = h;
    if (old && get(old)) send(old, WM_KILLFOCUS, h, 0);
    // A WM_KILLFOCUS handler may have moved the focus again, and then h must not be told it has
    // it.
    if (h && get(h) && focus_ == h) send(h, WM_SETFOCUS, old, 0);
    return old;
}

void WindowManager::applicationDeactivated()
{
    if (!appActive_ || !active_) {
        appActive_ = false;
        return;
    }
    HWND a = active_;
    // A refusal leaves appActive_, active_ and the focus unchanged.
    if (!send(a, WM_NCACTIVATE, FALSE, 0)) {
        if (context_.tracer) context_.tracer->event("deactivation refused");
        return;
    }
    appActive_ = false;
    if (get(a)) send(a, WM_ACTIVATE, WA_INACTIVE, 0);
    // Walks a copy, since a handler may create, destroy or reorder top-level windows.
    for (HWND t : std::vector<HWND>(topLevel_))
        if (get(t)) send(t, WM_ACTIVATEAPP, FALSE, 0);
    if (focus_ && get(focus_)) {
        HWND f = focus_;
        focus_ = 0;
        send(f, WM_KILLFOCUS, 0, 0);
    }
    active_ = 0;
    lastActive_ = a;
}

void WindowManager::applicationActivated()
{
    if (appActive_) return;
    appActive_ = true;
    for (HWND t : std::vector<HWND>(topLevel_))
        if (get(t)) send(t, WM_ACTIVATEAPP, TRUE, 0);
    // The window that was active before may have been destroyed meanwhile; another is then chosen
    // by z-order.
    HWND again = get(lastActive_) ? lastActive_ : nextActivationCandidate(0);
    if (again) activate(again, true);
}

void WindowManager::enable(HWND h, bool on)
{
    Window *w = get(h);
    if (!w || w->enabledFlag() == on) return;
    if (on)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // A disabled window can't keep the focus, nor can its children, so it is taken away before
    // WM_ENABLE is sent.
    if (!on && focus_ && (focus_ == h || IsChild(h, focus_))) setFocus(0);
    send(h, WM_ENABLE, on, 0);
    if (isVisible(h)) {
        if (Window *again = get(h)) again->nonClientDirty = true;
        invalidate(h, nullptr, true);
    }
}

} // namespace platform

namespace platform {

// Gives the backend a snapshot of the visible top-level windows, top first, leaving out those
// being destroyed.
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
        // A topmost window may reach past the edges: one from -4 to 644 across still covers a
        // screen 640 wide, because its intersection with the screen is the whole screen.
        tw.coversScreen = w->topmost() && w->rect.intersect(screen) == screen;
        tw.active = t == active_;
        tw.owner = w->owner;
        tw.title = w->text;
        list.push_back(tw);
    }
    // Unchanged snapshots are not sent, so calling this often costs only the comparison.
    if (list == lastNotified_) return;
    lastNotified_ = list;
    context_.backend->windowsChanged(list);
}

} // namespace platform

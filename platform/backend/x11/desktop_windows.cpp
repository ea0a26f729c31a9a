/*
 * Mirrors the program's list of top-level windows as X windows. Each update() compares the new
 * list with entries_, adjusts the windows that stay, creates the new ones, moves the focus,
 * destroys those that are gone and restacks when the order has changed. Program coordinates become
 * X coordinates by multiplying with scale_ and adding origin_. Focus can take a second path: for a
 * window the server has not mapped yet it waits in pendingFocus_ until mapped() hears of the
 * mapping.
 */
#include "desktop_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>

#include "backend/code_page.h"

namespace platform::x11 {

namespace {

// StructureNotifyMask brings the map and unmap notices on which an entry's viewable flag depends.
constexpr long windowEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                              PointerMotionMask | FocusChangeMask | ExposureMask | StructureNotifyMask;

// The Motif window manager hints: flags, functions, decorations, input mode, status.
constexpr long motifDecorationsFlag = 1L << 1;

} // namespace

DesktopWindows::DesktopWindows(Connection &connection, const Cursors &cursors, int scale, Point origin)
    : connection_(connection), cursors_(cursors), scale_(scale), origin_(origin)
{
}

DesktopWindows::~DesktopWindows()
{
    // Needs the connection still open, so the Connection must outlive this object.
    for (Entry &e : entries_) XDestroyWindow(connection_.display(), e.surface.window);
}

DesktopWindows::Entry *DesktopWindows::entryOf(uint16_t handle)
{
    // The pointer leads into entries_: it goes stale when create() appends or update() replaces
    // the vector.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.handle == handle; });
    return it == entries_.end() ? nullptr : &*it;
}

const Surface *DesktopWindows::find(::Window w) const
{
    for (const Entry &e : entries_)
        if (e.surface.window == w) return &e.surface;
    return nullptr;
}

uint16_t DesktopWindows::handleOf(::Window w) const
{
    for (const Entry &e : entries_)
        if (e.surface.window == w) return e.handle;
    return 0;
}

std::vector<Surface> DesktopWindows::surfaces() const
{
    std::vector<Surface> out;
    for (const Entry &e : entries_) out.push_back(e.surface);
    return out;
}

DesktopWindows::Entry &DesktopWindows::create(const TopLevelWindow &t)
{
    Display *d = connection_.display();
    XSetWindowAttributes a{};
    a.background_pixmap = None; // no flash of a background before the content
    // On a resize the server keeps the old pixels at the top left instead of discarding them.
    a.bit_gravity = NorthWestGravity;
    a.event_mask = windowEvents;
    a.cursor = cursors_.shape(cursorVisible_);
    Entry e;
    e.handle = t.handle;
    e.surface.area = t.rect;
    e.surface.input = true;
    // With origin 1920, left 10, width 100 and scale 2 the window starts at x 1940 and is 200
    // wide. An empty rectangle still gets 1x1, because X refuses a window of zero width or height.
    e.surface.window = XCreateWindow(
        d, connection_.root(), origin_.x + t.rect.left * scale_, origin_.y + t.rect.top * scale_,
        unsigned(std::max(1, t.rect.width() * scale_)),
        unsigned(std::max(1, t.rect.height() * scale_)), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixmap | CWBitGravity | CWEventMask | CWCursor, &a);

    XClassHint classHint{const_cast<char *>("frima"), const_cast<char *>("Frima")};
    XSetClassHint(d, e.surface.window, &classHint);
    // The window manager's close asks (WM_DELETE_WINDOW) instead of cutting the connection.
    Atom protocols[] = {connection_.atom("WM_DELETE_WINDOW")};
    XSetWMProtocols(d, e.surface.window, protocols, 1);
    // Which process it is (for the window manager's "kill"), and that it is a dialog.
    char host[256] = {};
    // One byte less than the buffer holds, so the last one stays zero even if a long name is cut
    // without a terminator.
    if (gethostname(host, sizeof host - 1) == 0) {
        XTextProperty machine{};
        char *hostName = host;
        if (XStringListToTextProperty(&hostName, 1, &machine)) {
            XSetWMClientMachine(d, e.surface.window, &machine);
            XFree(machine.value);
        }
    }
    // Xlib takes format 32 property data as an array of long, also where long has 64 bits, hence
    // the widening.
    const long pid = long(getpid());
    XChangeProperty(d, e.surface.window, connection_.atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&pid), 1);
    const Atom dialogType = connection_.atom("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(d, e.surface.window, connection_.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&dialogType), 1);
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(d, e.surface.window, &hints);
    // The flag marks the decorations field as set, and its value 0 asks for none.
    const long motif[5] = {motifDecorationsFlag, 0, 0, 0, 0};
    Atom motifAtom = connection_.atom("_MOTIF_WM_HINTS");
    XChangeProperty(d, e.surface.window, motifAtom, motifAtom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(motif), 5);
    // Stored before the calls below, which write title, owner and area into the entry they are
    // given; from here on only the stored copy counts.
    entries_.push_back(e);
    Entry &added = entries_.back();
    describe(added, t);
    place(added, t.rect);
    // Mapped last, so that a window manager finds all the hints in place. The entry stays not
    // viewable until mapped() is called for it.
    XMapWindow(d, added.surface.window);
    return added;
}

void DesktopWindows::describe(Entry &e, const TopLevelWindow &t)
{
    Display *d = connection_.display();
    e.title = t.title;
    // The title goes out twice: as Latin-1 in the old name property and as UTF-8 in _NET_WM_NAME,
    // which can hold characters Latin-1 lacks.
    std::string latin1 = latin1FromAnsi(t.title), utf8 = utf8FromAnsi(t.title);
    XStoreName(d, e.surface.window, latin1.c_str());
    XChangeProperty(d, e.surface.window, connection_.atom("_NET_WM_NAME"), connection_.atom("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(utf8.data()), int(utf8.size()));
    e.owner = t.owner;
    // An owner without an X window here counts as none, and a hint left from an earlier owner is
    // removed.
    const Entry *owner = t.owner ? entryOf(t.owner) : nullptr;
    if (owner)
        XSetTransientForHint(d, e.surface.window, owner->surface.window);
    else
        XDeleteProperty(d, e.surface.window, XA_WM_TRANSIENT_FOR);
}

void DesktopWindows::place(Entry &e, const Rect &r)
{
    Display *d = connection_.display();
    // Recorded when asked for, not when the server confirms it; update() compares with this and so
    // asks once per change.
    e.surface.area = r;
    const int w = std::max(1, r.width() * scale_), h = std::max(1, r.height() * scale_);
    // Asked for by the program, placed exactly there, and of a fixed size.
    XSizeHints size{};
    size.flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize;
    size.x = origin_.x + r.left * scale_;
    size.y = origin_.y + r.top * scale_;
    size.width = size.min_width = size.max_width = w;
    size.height = size.min_height = size.max_height = h;
    XSetWMNormalHints(d, e.surface.window, &size);
    XMoveResizeWindow(d, e.surface.window, size.x, size.y, unsigned(w), unsigned(h));
}

void DesktopWindows::focus(Entry &e)
{
    // The server answers a focus request for an unviewable window with an error. Only the latest
    // such wish is kept.
    if (!e.viewable) {
        pendingFocus_ = e.handle;
        return;
    }
    pendingFocus_ = 0;
    XSetInputFocus(connection_.display(), e.surface.window, RevertToParent, CurrentTime);
}

void DesktopWindows::restack(const std::vector<TopLevelWindow> &topFirst)
{
    // Raised bottom first, each lands directly above the one before.  A
    // window manager takes a plain raise as asked; "below that sibling"
    // (openbox) may send a window to the bottom, under unrelated ones.
    Display *d = connection_.display();
    // Every handle in the list must have an entry here; update() calls this after creating the
    // missing ones.
    for (auto it = topFirst.rbegin(); it != topFirst.rend(); ++it)
        XRaiseWindow(d, entryOf(it->handle)->surface.window);
}

void DesktopWindows::update(const std::vector<TopLevelWindow> &topFirst)
{
    // Taken before create() appends, so a new window makes the orders differ and leads to a
    // restack.
    std::vector<uint16_t> oldOrder;
    for (const Entry &e : entries_) oldOrder.push_back(e.handle);

    for (const TopLevelWindow &t : topFirst) {
        Entry *e = entryOf(t.handle);
        if (!e) continue;
        if (!(e->surface.area == t.rect)) place(*e, t.rect);
        if (e->title != t.title || e->owner != t.owner) describe(*e, t);
    }
    // Owners first, so that a new window can name its owner's X window.
    for (auto it = topFirst.rbegin(); it != topFirst.rend(); ++it)
        if (!entryOf(it->handle)) create(*it);

    // Stays 0 when no window is active; then active_ is cleared and no X window is given the
    // focus. An unchanged active window is not focused again, so repeated updates don't pull the
    // focus back from another program.
    uint16_t active = 0;
    for (const TopLevelWindow &t : topFirst)
        if (t.active) active = t.handle;
    if (active != active_) {
        active_ = active;
        if (Entry *e = entryOf(active)) focus(*e);
    }

    std::vector<uint16_t> newOrder;
    for (const TopLevelWindow &t : topFirst) newOrder.push_back(t.handle);
    // Windows gone from the list go after the focus has moved on.
    std::vector<Entry> kept;
    // Every listed window has an entry by now, so the lookup succeeds. Copying in list order also
    // sorts the entries top first.
    for (const TopLevelWindow &t : topFirst) kept.push_back(*entryOf(t.handle));
    for (const Entry &e : entries_)
        if (std::find(newOrder.begin(), newOrder.end(), e.handle) == newOrder.end()) {
            // Otherwise focusPending() would stay true for a window that can no longer be mapped.
            if (pendingFocus_ == e.handle) pendingFocus_ = 0;
            XDestroyWindow(connection_.display(), e.surface.window);
        }
    entries_ = std::move(kept);
    // From A, B to B, A the windows are raised again; a list that only moved or renamed windows
    // leaves the stacking alone.
    if (newOrder != oldOrder && !entries_.empty()) restack(topFirst);
}

void DesktopWindows::setCursorVisible(bool visible)
{
    if (visible == cursorVisible_) return;
    cursorVisible_ = visible;
    // Windows created later take the shape from cursorVisible_ in create().
    for (const Entry &e : entries_) XDefineCursor(connection_.display(), e.surface.window, cursors_.shape(visible));
}

void DesktopWindows::mapped(::Window w)
{
    for (Entry &e : entries_)
        if (e.surface.window == w) {
            // Set before focus(), which would otherwise only note the wish again.
            e.viewable = true;
            // Also when mapped again (after being iconified): it still is the active one.
            if (pendingFocus_ == e.handle || active_ == e.handle) focus(e);
        }
}

void DesktopWindows::unmapped(::Window w)
{
    // active_ is left as it is, which lets mapped() give the focus back when the window returns.
    for (Entry &e : entries_)
        if (e.surface.window == w) e.viewable = false;
}

} // namespace platform::x11

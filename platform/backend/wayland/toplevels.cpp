// Configuration mode: each of the program's top-level windows an xdg-shell
// toplevel, showing only its own pixels; the compositor places, moves and
// closes them, and says which is active.
#include <algorithm>

#include "backend/code_page.h"
#include "wayland_backend.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace platform::wayland {

namespace {

// The configure is acknowledged first, because the commit that toplevelConfigured makes is what
// applies it.
const xdg_surface_listener toplevelSurfaceListener{
    [](void *d, xdg_surface *s, uint32_t serial) {
        auto *t = static_cast<Toplevel *>(d);
        xdg_surface_ack_configure(s, serial);
        t->backend->toplevelConfigured(*t);
    },
};

const xdg_toplevel_listener toplevelListener{
    [](void *d, xdg_toplevel *, int32_t, int32_t, wl_array *states) {
        auto *t = static_cast<Toplevel *>(d);
        bool active = false;
        for (auto *s = static_cast<uint32_t *>(states->data);
             reinterpret_cast<char *>(s) < static_cast<char *>(states->data) + states->size; ++s)
            if (*s == XDG_TOPLEVEL_STATE_ACTIVATED) active = true;
        // Only noted here: the xdg_surface configure that follows completes the change, and
        // toplevelConfigured then compares it with the state in force.
        t->pendingActivated = active;
    },
    [](void *d, xdg_toplevel *) {
        auto *t = static_cast<Toplevel *>(d);
        t->backend->toplevelClose(*t);
    },
    [](void *, xdg_toplevel *, int32_t, int32_t) {},
    [](void *, xdg_toplevel *, wl_array *) {},
};

} // namespace

// toplevels_ is kept top first, so the windows met before t are the ones above it. Their areas are
// left out when t takes in screen pixels, since the one screen shows those windows there.
Region WaylandBackend::coveredAbove(const Toplevel &t) const
{
    Region covered;
    for (auto &above : toplevels_) {
        if (above.get() == &t) break;
        covered.add(above->view->area());
    }
    return covered;
}

// Sends the title and the owner only where they differ from what was last sent, so it can run for
// each window on each update.
void WaylandBackend::describe(Toplevel &t, const TopLevelWindow &w)
{
    if (t.title != w.title) {
        t.title = w.title;
        xdg_toplevel_set_title(t.toplevel, utf8FromAnsi(w.title).c_str());
    }
    if (t.owner != w.owner) {
        t.owner = w.owner;
        // An owner that has no toplevel leaves this null, which makes the window one without a
        // parent.
        xdg_toplevel *parent = nullptr;
        for (auto &o : toplevels_)
            if (o->handle == w.owner) parent = o->toplevel;
        xdg_toplevel_set_parent(t.toplevel, parent);
    }
}

Toplevel &WaylandBackend::createToplevel(const TopLevelWindow &w)
{
    Connection &c = *connection_;
    auto t = std::make_unique<Toplevel>();
    t->handle = w.handle;
    t->backend = this;
    t->view = std::make_unique<View>(c, w.rect, scale_);
    // The listeners keep this address. The Toplevel lives on the heap, so it stays put when
    // toplevels_ grows or is put in a new order.
    Toplevel *listenerData = t.get();
    t->shell = xdg_wm_base_get_xdg_surface(c.wmBase, t->view->surface());
    xdg_surface_add_listener(t->shell, &toplevelSurfaceListener, listenerData);
    t->toplevel = xdg_surface_get_toplevel(t->shell);
    xdg_toplevel_add_listener(t->toplevel, &toplevelListener, listenerData);
    xdg_toplevel_set_app_id(t->toplevel, "frima");
    // The program draws its own caption and frame.
    if (c.decorations) {
        t->decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(c.decorations, t->toplevel);
        zxdg_toplevel_decoration_v1_set_mode(t->decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE);
    }
    toplevels_.push_back(std::move(t));
    return *toplevels_.back();
}

// Makes toplevels_ match the program's list in three passes: destroy what is gone, create or
// update the rest, then sort. An empty list takes all windows down, which is how saver mode and
// finish use it.
void WaylandBackend::updateToplevels(const std::vector<TopLevelWindow> &topFirst)
{
    if (!connection_->wmBase) return;
    // Gone from the list: destroyed, children before their owners.
    for (auto it = toplevels_.begin(); it != toplevels_.end();) {
        const bool kept = std::any_of(topFirst.begin(), topFirst.end(),
                                      [&](const TopLevelWindow &w) { return w.handle == (*it)->handle; });
        if (kept) {
            ++it;
            continue;
        }
        Toplevel &t = **it;
        // Forgotten before the surface goes, so that later pointer events are not matched with a
        // destroyed one.
        if (pointerSurface_ == t.view->surface()) pointerSurface_ = nullptr;
        // xdg-shell wants this order: decoration, toplevel, xdg_surface, and last the wl_surface,
        // which the view destroys in the erase.
        if (t.decoration) zxdg_toplevel_decoration_v1_destroy(t.decoration);
        xdg_toplevel_destroy(t.toplevel);
        xdg_surface_destroy(t.shell);
        it = toplevels_.erase(it);
    }
    // Owners (lower in the list) first, so that a new window can name its parent.
    std::vector<Toplevel *> created;
    for (auto w = topFirst.rbegin(); w != topFirst.rend(); ++w) {
        auto it = std::find_if(toplevels_.begin(), toplevels_.end(), [&](auto &t) { return t->handle == w->handle; });
        const bool isNew = it == toplevels_.end();
        Toplevel &t = isNew ? createToplevel(*w) : **it;
        if (isNew) created.push_back(&t);
        t.view->moveTo(w->rect);
        describe(t, *w);
        // A window of 200 by 100 screen pixels at scale 2 gets 400 by 200 as both least and
        // greatest size.
        const int lw = w->rect.width() * scale_, lh = w->rect.height() * scale_;
        // A fixed size: the program's frame is the window.
        xdg_toplevel_set_min_size(t.toplevel, lw, lh);
        xdg_toplevel_set_max_size(t.toplevel, lw, lh);
    }
    // In the program's z-order, top first.
    std::vector<std::unique_ptr<Toplevel>> ordered;
    for (const TopLevelWindow &w : topFirst)
        for (auto &t : toplevels_)
            if (t && t->handle == w.handle) ordered.push_back(std::move(t));
    toplevels_ = std::move(ordered);
    // Left until the order is right, as coveredAbove depends on it. A new view has no size yet, so
    // update only fills its picture, and the commit goes out without a buffer, as xdg-shell asks
    // of the first one. The configure that answers it leads to the first painting.
    for (Toplevel *t : created) {
        if (platform_) t->view->update(platform_->screen(), Region(t->view->area()), coveredAbove(*t));
        wl_surface_commit(t->view->surface());
    }
}

void WaylandBackend::toplevelConfigured(Toplevel &t)
{
    // The size the compositor proposes is not used: the window keeps the program's own. Logical
    // and real size are given as equal, so neither a viewport nor a buffer scale comes in. When
    // the size is unchanged, the bare commit still applies the acknowledged configure.
    const Rect &r = t.view->area();
    if (t.view->setSize(r.width() * scale_, r.height() * scale_, r.width() * scale_, r.height() * scale_))
        t.view->repaint();
    else
        wl_surface_commit(t.view->surface());
    if (t.activated != t.pendingActivated) {
        t.activated = t.pendingActivated;
        reportActivation();
    }
}

// The program counts as active while at least one of its windows is. Only a change of that is
// queued: with one window active, a second becoming active adds no event.
void WaylandBackend::reportActivation()
{
    bool any = false;
    for (auto &t : toplevels_) any = any || t->activated;
    if (any == reportedActive_) return;
    reportedActive_ = any;
    InputEvent in;
    in.kind = any ? InputEvent::Kind::Activate : InputEvent::Kind::Deactivate;
    pending_.push_back(in);
}

// Only queues the wish to close. The window stays until the program drops it from its list and
// updateToplevels destroys it.
void WaylandBackend::toplevelClose(Toplevel &t)
{
    InputEvent close;
    close.kind = InputEvent::Kind::Close;
    close.window = t.handle;
    pending_.push_back(close);
}

bool WaylandBackend::moveByDisplay(uint16_t window)
{
    for (auto &t : toplevels_)
        if (t->handle == window) {
            // The compositor ties the move to a button press by its serial; 0 means that none has
            // come yet.
            if (connection_->seat && pressSerial_) xdg_toplevel_move(t->toplevel, connection_->seat, pressSerial_);
            // The compositor has the pointer until the move ends: its button
            // goes up there, unseen.
            InputEvent up{InputEvent::Kind::ButtonUp, pointerAt_};
            pending_.push_back(up);
            return true;
        }
    return false;
}

} // namespace platform::wayland

/*
 * Connects to the compositor, binds the globals it knows as the registry announces them, and keeps
 * the list of outputs in step. Control comes in through libwayland callbacks, which find their
 * Connection or Output again through the data pointer, update its fields and then call the
 * matching hook if one is set. The constructor waits for the first state itself, when no hook can
 * be set yet, so a user reads that state from the fields and hears only later changes through the
 * hooks.
 */
#include "connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ext-session-lock-v1-client.h"
#include "viewporter-client.h"
#include "wlr-input-inhibitor-unstable-v1-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace platform::wayland {

namespace {

template <typename T>
T *bind(wl_registry *r, uint32_t name, const wl_interface *interface, uint32_t offered, uint32_t wanted)
{
    // Binding above the offered version is a protocol error, and binding above the wanted one
    // could bring events these listeners don't handle. Offered 6 and wanted 4 binds 4; offered 3
    // binds 3.
    return static_cast<T *>(wl_registry_bind(r, name, interface, std::min(offered, wanted)));
}

void ping(void *, xdg_wm_base *base, uint32_t serial)
{
    // A compositor may treat a client that leaves its pings unanswered as hung.
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener wmBaseListener{ping};

} // namespace

const wl_registry_listener Connection::registryListener{global, globalRemove};

// The entries go by position, in the order of wl_output's events: geometry, mode, done, scale,
// name, description. The last two exist from version 4 on, and outputs are bound at 2 at most, so
// they do nothing.
const wl_output_listener Connection::outputListener{
    // geometry: only the transform matters here
    [](void *data, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *, const char *,
       int32_t transform) { static_cast<Output *>(data)->transform = transform; },
    [](void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t) {
        // A compositor may also list modes that are not in use; those must not overwrite the size.
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        auto *o = static_cast<Output *>(data);
        o->width = width;
        o->height = height;
    },
    // done comes after each full description; the first announces the output
    [](void *data, wl_output *) {
        auto *o = static_cast<Output *>(data);
        // done is sent again after later changes. They update the fields, but the output is
        // announced just once.
        if (o->done) return;
        o->done = true;
        if (o->owner->outputAdded) o->owner->outputAdded(*o);
    },
    [](void *data, wl_output *, int32_t factor) { static_cast<Output *>(data)->scale = std::max(1, factor); },
    [](void *, wl_output *, const char *) {},
    [](void *, wl_output *, const char *) {},
};

Connection::Connection()
{
    display_ = wl_display_connect(nullptr);
    if (!display_) return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    // The globals, then what the bound ones say about themselves.
    roundtrip();
    // The first roundtrip runs global(), whose binds are new requests; the outputs' modes and the
    // seat's capabilities answer those, so they arrive only with the second.
    roundtrip();
}

Connection::~Connection()
{
    if (!display_) return;
    // The proxies belong to the display, so they go before it is disconnected.
    for (auto &o : outputs_) wl_output_destroy(o->output);
    wl_display_disconnect(display_);
}

bool Connection::roundtrip()
{
    return wl_display_roundtrip(display_) >= 0;
}

std::string Connection::socketName() const
{
    const char *name = std::getenv("WAYLAND_DISPLAY");
    // wayland-0 is also libwayland's own default when the variable is unset.
    return name && *name ? name : "wayland-0";
}

void Connection::global(void *data, wl_registry *r, uint32_t name, const char *interface, uint32_t version)
{
    auto *c = static_cast<Connection *>(data);
    auto is = [&](const wl_interface &i) { return std::strcmp(interface, i.name) == 0; };
    if (is(wl_compositor_interface)) {
        c->compositor = bind<wl_compositor>(r, name, &wl_compositor_interface, version, 4);
    } else if (is(wl_shm_interface)) {
        c->shm = bind<wl_shm>(r, name, &wl_shm_interface, version, 1);
    } else if (is(wl_seat_interface) && !c->seat) {
        // Only the first seat is taken; the test on c->seat lets later ones pass unbound.
        c->seat = bind<wl_seat>(r, name, &wl_seat_interface, version, 5);
        c->seatName_ = name;
        wl_seat_add_listener(c->seat, &seatListener, c);
    } else if (is(wl_output_interface)) {
        c->addOutput(name, version);
    } else if (is(xdg_wm_base_interface)) {
        c->wmBase = bind<xdg_wm_base>(r, name, &xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(c->wmBase, &wmBaseListener, nullptr);
    } else if (is(wp_viewporter_interface)) {
        c->viewporter = bind<wp_viewporter>(r, name, &wp_viewporter_interface, version, 1);
    } else if (is(zwlr_layer_shell_v1_interface)) {
        c->layerShell = bind<zwlr_layer_shell_v1>(r, name, &zwlr_layer_shell_v1_interface, version, 3);
    } else if (is(zwlr_input_inhibit_manager_v1_interface)) {
        c->inhibitManager =
            bind<zwlr_input_inhibit_manager_v1>(r, name, &zwlr_input_inhibit_manager_v1_interface, version, 1);
    } else if (is(ext_session_lock_manager_v1_interface)) {
        c->lockManager = bind<ext_session_lock_manager_v1>(r, name, &ext_session_lock_manager_v1_interface, version, 1);
    } else if (is(zxdg_decoration_manager_v1_interface)) {
        c->decorations = bind<zxdg_decoration_manager_v1>(r, name, &zxdg_decoration_manager_v1_interface, version, 1);
    }
}

void Connection::addOutput(uint32_t name, uint32_t version)
{
    auto o = std::make_unique<Output>();
    o->name = name;
    o->owner = this;
    o->output = bind<wl_output>(registry_, name, &wl_output_interface, version, 2);
    // libwayland keeps this raw pointer. The vector holds unique_ptrs, so the Output stays at its
    // address when the vector grows.
    wl_output_add_listener(o->output, &outputListener, o.get());
    outputs_.push_back(std::move(o));
}

void Connection::globalRemove(void *data, wl_registry *, uint32_t name)
{
    auto *c = static_cast<Connection *>(data);
    auto it = std::find_if(c->outputs_.begin(), c->outputs_.end(), [&](auto &o) { return o->name == name; });
    // Removals of every kind of global arrive here; a name that is no output's is ignored.
    if (it == c->outputs_.end()) return;
    // The hook runs while the Output is still listed and its wl_output alive, so the user can
    // release what depends on them. It also runs for an output that was never announced because
    // its done had not come.
    if (c->outputRemoved) c->outputRemoved(name);
    // Destroyed before the erase frees the Output, since the listener's data points to it.
    wl_output_destroy((*it)->output);
    c->outputs_.erase(it);
}

const wl_seat_listener Connection::seatListener{
    [](void *data, wl_seat *, uint32_t caps) {
        auto *c = static_cast<Connection *>(data);
        // Stored before the call, so a hook that reads seatCaps sees the new value.
        c->seatCaps = caps;
        if (c->seatCapabilities) c->seatCapabilities(caps);
    },
    [](void *, wl_seat *, const char *) {},
};

} // namespace platform::wayland

/*
 * Shows the program's screen and gathers its input over one Wayland connection. connect checks
 * what the compositor offers and picks output and scale; open attaches the host and the seat's
 * devices. windowsChanged then chooses between saver surfaces and ordinary toplevels, and present
 * hands screen changes to those that are up. Events handled in dispatch queue input in pending_,
 * which poll and wait pass on to the caller. A stop signal or a lost connection sets stopped_, and
 * wait then returns false.
 */
#include "wayland_backend.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/code_page.h"
#include "backend/scale.h"
#include "core/lifecycle.h"
#include "ext-session-lock-v1-client.h"
#include "gdi/bitmap.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace platform {

std::unique_ptr<Backend> makeWaylandBackend(const Options &options, std::string &error)
{
    return wayland::WaylandBackend::connect(options, error);
}

namespace wayland {

namespace {

// The status of a protected saver that cannot lock the session.
constexpr int lockRefusedStatus = 2;

// FRIMA_WAYLAND_CLOCK=START:HOLD (tests): the clock starts at START, jumps to
// each deadline and holds once it would pass START + HOLD.
void readClockHook(std::optional<uint32_t> &start, std::optional<uint32_t> &hold)
{
    const char *v = std::getenv("FRIMA_WAYLAND_CLOCK");
    unsigned long s = 0, h = 0;
    // Both values are set or neither, so wait may read the hold whenever the clock start is set.
    if (!v || std::sscanf(v, "%lu:%lu", &s, &h) != 2) return;
    start = uint32_t(s);
    hold = uint32_t(h);
}

// The output's real pixels as shown (a quarter turn swaps them).
void realSize(const Output &o, int &width, int &height)
{
    width = o.width;
    height = o.height;
    // Odd transforms are the turns by 90 and 270 degrees, mirrored or not: 1920 by 1080 becomes
    // 1080 by 1920.
    if (o.transform & 1) std::swap(width, height);
}

// --- Listeners: plain functions that hand the events to the backend --------

WaylandBackend *backendOf(void *data)
{
    return static_cast<WaylandBackend *>(data);
}

// The entries stand in the protocol's order. The empty ones must be there too, because libwayland
// calls the entry of whatever event arrives.
const wl_pointer_listener pointerListener{
    [](void *d, wl_pointer *, uint32_t serial, wl_surface *s, wl_fixed_t x, wl_fixed_t y) {
        backendOf(d)->pointerEnter(s, serial, wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void *d, wl_pointer *, uint32_t, wl_surface *s) { backendOf(d)->pointerLeave(s); },
    [](void *d, wl_pointer *, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        backendOf(d)->pointerMotion(wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void *d, wl_pointer *, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
        backendOf(d)->pointerButton(serial, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    },
    [](void *, wl_pointer *, uint32_t, uint32_t, wl_fixed_t) {},
    [](void *, wl_pointer *) {},
    [](void *, wl_pointer *, uint32_t) {},
    [](void *, wl_pointer *, uint32_t, uint32_t) {},
    [](void *, wl_pointer *, uint32_t, int32_t) {},
    [](void *, wl_pointer *, uint32_t, int32_t) {},
};

const wl_keyboard_listener keyboardListener{
    [](void *d, wl_keyboard *, uint32_t format, int32_t fd, uint32_t size) {
        // The descriptor belongs to the receiver in either case: Keyboard::keymap closes it
        // itself, and a format it cannot read is closed here.
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
            backendOf(d)->keyboard().keymap(fd, size);
        else
            close(fd);
    },
    // enter: keys already down when the keyboard comes are not input
    [](void *, wl_keyboard *, uint32_t, wl_surface *, wl_array *) {},
    [](void *d, wl_keyboard *, uint32_t, wl_surface *) { backendOf(d)->keyboardLeave(); },
    [](void *d, wl_keyboard *, uint32_t, uint32_t, uint32_t key, uint32_t state) {
        backendOf(d)->keyboardKey(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    },
    [](void *d, wl_keyboard *, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
        backendOf(d)->keyboard().modifiers(depressed, latched, locked, group);
    },
    [](void *d, wl_keyboard *, int32_t rate, int32_t delay) { backendOf(d)->keyboard().repeatInfo(rate, delay); },
};

// Acknowledged before saverConfigured, whose commit is what applies the configure.
const zwlr_layer_surface_v1_listener layerListener{
    [](void *d, zwlr_layer_surface_v1 *l, uint32_t serial, uint32_t w, uint32_t h) {
        auto *s = static_cast<SaverSurface *>(d);
        zwlr_layer_surface_v1_ack_configure(l, serial);
        s->backend->saverConfigured(*s, int(w), int(h));
    },
    [](void *d, zwlr_layer_surface_v1 *) {
        auto *s = static_cast<SaverSurface *>(d);
        s->backend->saverClosed(*s);
    },
};

const ext_session_lock_surface_v1_listener lockSurfaceListener{
    [](void *d, ext_session_lock_surface_v1 *l, uint32_t serial, uint32_t w, uint32_t h) {
        auto *s = static_cast<SaverSurface *>(d);
        ext_session_lock_surface_v1_ack_configure(l, serial);
        s->backend->saverConfigured(*s, int(w), int(h));
    },
};

// The toplevel has no listener, so no size is known here; 0 by 0 makes saverConfigured work it out
// from the output.
const xdg_surface_listener saverShellListener{
    [](void *d, xdg_surface *x, uint32_t serial) {
        auto *s = static_cast<SaverSurface *>(d);
        xdg_surface_ack_configure(x, serial);
        s->backend->saverConfigured(*s, 0, 0);
    },
};

} // namespace

// --- Connecting -------------------------------------------------------------

WaylandBackend::WaylandBackend(std::unique_ptr<Connection> c) : connection_(std::move(c)) {}

WaylandBackend::~WaylandBackend() = default;

std::unique_ptr<WaylandBackend> WaylandBackend::connect(const Options &options, std::string &error)
{
    auto c = std::make_unique<Connection>();
    if (!c->ok()) {
        const char *name = std::getenv("WAYLAND_DISPLAY");
        error = name && *name ? "cannot connect to the Wayland compositor '" + std::string(name) + "'"
                              : "cannot connect to a Wayland compositor: WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    // One of the two shells is enough, though without xdg_wm_base updateToplevels shows no
    // windows.
    if (!c->compositor || !c->shm || (!c->wmBase && !c->layerShell)) {
        error = "the Wayland compositor lacks wl_compositor, wl_shm or a shell";
        return nullptr;
    }
    const Output *primary = nullptr;
    // The first output that is fully described and has a size becomes the primary one. A field
    // copy takes only the output whose registry name it was given.
    for (auto &o : c->outputs())
        if (o->done && o->width > 0 && o->height > 0 && (!options.waylandField || o->name == *options.waylandField)) {
            primary = o.get();
            break;
        }
    if (!primary) {
        error = options.waylandField ? "the Wayland compositor has no output " + std::to_string(*options.waylandField)
                                     : "the Wayland compositor reports no output";
        return nullptr;
    }
    // primary points into the Connection, which stays where it is when its unique_ptr moves, so
    // the pointer is still good below.
    std::unique_ptr<WaylandBackend> b(new WaylandBackend(std::move(c)));
    b->fieldOnly_ = options.waylandField.has_value();
    b->primaryOutput_ = primary->name;
    realSize(*primary, b->realWidth_, b->realHeight_);
    b->scale_ = chooseScale(options.scale, b->realWidth_, b->realHeight_);
    // The division rounds down: 1366 by 768 at scale 4 gives a screen of 341 by 192, and the two
    // columns left over stay black.
    b->width_ = b->realWidth_ / b->scale_;
    b->height_ = b->realHeight_ / b->scale_;
    readClockHook(b->steppedClock_, b->holdAfterMs_);
    return b;
}

bool WaylandBackend::open(BackendHost &host, std::string &)
{
    platform_ = &host;
    Connection &c = *connection_;
    c.outputAdded = [this](Output &o) { outputAdded(o); };
    c.outputRemoved = [this](uint32_t name) { outputRemoved(name); };
    c.seatCapabilities = [this](uint32_t caps) { capabilities(caps); };
    // The seat may have named its devices before the callback was set, so what it has said so far
    // is handled here.
    capabilities(c.seatCaps);
    const char *size = std::getenv("XCURSOR_SIZE");
    // A size that is missing, zero, negative or not a number gives 24.
    const int cursorSize = size && std::atoi(size) > 0 ? std::atoi(size) : 24;
    cursorTheme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), cursorSize, c.shm);
    cursorSurface_ = wl_compositor_create_surface(c.compositor);
    return true;
}

std::string WaylandBackend::displayKey() const
{
    const char *dir = std::getenv("XDG_RUNTIME_DIR");
    const std::string name = connection_->socketName();
    // A socket given by absolute path stands by itself; a bare name is put below the runtime
    // directory. wayland-0 with /run/user/1000 gives wayland:/run/user/1000/wayland-0.
    return "wayland:" + (name.front() == '/' || !dir ? name : std::string(dir) + "/" + name);
}

uint32_t WaylandBackend::now()
{
    if (steppedClock_) return *steppedClock_ + elapsed_;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Multiplied in 64 bits, then cut to 32. The result wraps after about 49.7 days, which is why
    // times here are compared by their signed difference.
    return uint32_t(uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u);
}

void WaylandBackend::capabilities(uint32_t caps)
{
    // A device the seat lost is gone for good: a new one comes as a new object.
    Connection &c = *connection_;
    // Each step looks at what exists already, so a repeated call with the same capabilities
    // changes nothing.
    if (!(caps & WL_SEAT_CAPABILITY_POINTER) && pointer_) {
        wl_pointer_release(pointer_);
        pointer_ = nullptr;
        pointerSurface_ = nullptr;
    }
    if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && keyboard_) {
        // No releases will come from a keyboard that is gone, so the held keys go up now.
        keys_.left(pending_);
        wl_keyboard_release(keyboard_);
        keyboard_ = nullptr;
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !pointer_) {
        pointer_ = wl_seat_get_pointer(c.seat);
        wl_pointer_add_listener(pointer_, &pointerListener, this);
    }
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(c.seat);
        wl_keyboard_add_listener(keyboard_, &keyboardListener, this);
    }
}

// --- Outputs and the saver's surfaces --------------------------------------

void WaylandBackend::outputAdded(Output &o)
{
    // Outside saver mode nothing is needed: showSaver goes through the outputs when it starts.
    if (saverShown_) addSaverSurface(o);
}

void WaylandBackend::outputRemoved(uint32_t name)
{
    endCopies(name);
    auto &s = saverSurfaces_;
    for (auto it = s.begin(); it != s.end();)
        if ((*it)->output == name) {
            saverClosed(**it);
            // saverClosed erased the element and so made the iterator invalid: the search begins
            // again.
            it = s.begin();
        } else {
            ++it;
        }
}

// Ends the copies of one output, or of all, and waits for them to go.
void WaylandBackend::endCopies(std::optional<uint32_t> output)
{
    // Null when no copies were started, as in a field copy or under a session lock.
    if (!copies_) return;
    std::erase_if(outputCopies_, [&](const std::pair<uint32_t, FieldSupervisor::Field> &c) {
        if (output && c.first != *output) return false;
        copies_->endField(c.second);
        return true;
    });
    // Waits once for all the copies ended above, not for each in turn.
    copies_->awaitEndedFields();
}

void WaylandBackend::requireLock(bool required)
{
    lockRequired_ = required;
}

void WaylandBackend::refuseLock(const std::string &reason)
{
    std::fprintf(stderr, "frima: protected saver mode refused: %s\n", reason.c_str());
    // Gives back whatever take got before the program is told to stop.
    lock_.reset();
    stopProgram(lockRefusedStatus);
}

void WaylandBackend::showSaver()
{
    if (saverShown_) return;
    // The lock comes before the surfaces, because its kind decides which sort addSaverSurface
    // makes. hideSaver leaves it in place, so a later showSaver goes on with the lock already
    // held.
    if (lockRequired_ && !lock_) {
        lock_ = std::make_unique<SessionLock>(*connection_);
        std::string reason;
        if (!lock_->take(reason)) refuseLock(reason);
    }
    // From here on outputAdded gives new outputs a surface too.
    saverShown_ = true;
    // Under a session lock only lock surfaces show: the other outputs stay black.
    if (!fieldOnly_ && !(lock_ && lock_->kind() == SessionLock::Kind::sessionLock))
        copies_ = platform_ ? platform_->fieldSupervisor() : nullptr;
    for (auto &o : connection_->outputs())
        if (o->done) addSaverSurface(*o);
}

void WaylandBackend::hideSaver()
{
    if (!saverShown_) return;
    saverShown_ = false;
    // The copies end before the black surfaces below theirs are taken away.
    endCopies(std::nullopt);
    copies_ = nullptr;
    while (!saverSurfaces_.empty()) saverClosed(*saverSurfaces_.front());
}

void WaylandBackend::addSaverSurface(Output &o)
{
    Connection &c = *connection_;
    if (fieldOnly_ && o.name != primaryOutput_) return;
    auto s = std::make_unique<SaverSurface>();
    s->backend = this;
    s->output = o.name;
    s->primary = o.name == primaryOutput_;
    realSize(o, s->realWidth, s->realHeight);
    // The primary output shows the screen; the others a black field of their own.
    const Rect area = s->primary ? Rect{0, 0, width_, height_} : Rect{0, 0, 1, 1};
    // The other outputs get a picture of a single black pixel at scale 1; the rest of their buffer
    // is black from the start, so the whole output is.
    s->view = std::make_unique<View>(c, area, s->primary ? scale_ : 1);
    wl_surface *surface = s->view->surface();
    SaverSurface *listenerData = s.get();
    if (lock_ && lock_->kind() == SessionLock::Kind::sessionLock) {
        // No commit follows in this branch: a lock surface may be committed only after its first
        // configure has been acknowledged, which lockSurfaceListener does.
        s->lock = ext_session_lock_v1_get_lock_surface(lock_->lock(), surface, o.output);
        ext_session_lock_surface_v1_add_listener(s->lock, &lockSurfaceListener, listenerData);
    } else if (c.layerShell) {
        s->layer = zwlr_layer_shell_v1_get_layer_surface(c.layerShell, surface, o.output,
                                                         ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "frima");
        zwlr_layer_surface_v1_add_listener(s->layer, &layerListener, listenerData);
        // Size 0 by 0 with all four edges anchored asks for the whole output, and the exclusive
        // zone of -1 below lets the surface reach under panels that reserve room.
        zwlr_layer_surface_v1_set_size(s->layer, 0, 0);
        zwlr_layer_surface_v1_set_anchor(s->layer,
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                             ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_exclusive_zone(s->layer, -1);
        if (fieldOnly_) {
            // Input goes through to the saver's surface below.
            wl_region *none = wl_compositor_create_region(c.compositor);
            // It has to be an empty region: a null one would mean the whole surface takes input.
            // The compositor copies it, so it can be destroyed right away.
            wl_surface_set_input_region(surface, none);
            wl_region_destroy(none);
        } else {
            zwlr_layer_surface_v1_set_keyboard_interactivity(s->layer,
                                                             ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        }
        // This first commit has no buffer; the compositor answers it with the configure that
        // starts the painting.
        wl_surface_commit(surface);
    } else {
        // No layer shell (weston): a full-screen toplevel on the output.
        s->shell = xdg_wm_base_get_xdg_surface(c.wmBase, surface);
        xdg_surface_add_listener(s->shell, &saverShellListener, listenerData);
        s->toplevel = xdg_surface_get_toplevel(s->shell);
        xdg_toplevel_set_title(s->toplevel, "frima");
        xdg_toplevel_set_app_id(s->toplevel, "frima");
        xdg_toplevel_set_fullscreen(s->toplevel, o.output);
        wl_surface_commit(surface);
    }
    saverSurfaces_.push_back(std::move(s));
    // Its field comes from a copy, on a surface above this black one.
    if (copies_ && o.name != primaryOutput_) {
        const FieldRequest request{FieldRequest::Kind::output, {"--wayland-field", std::to_string(o.name)}};
        // The pair ties the output to its field, so that dispatch can find the surface to uncover
        // and endCopies the field to end.
        outputCopies_.emplace_back(o.name, copies_->startField(request, now()));
    }
}

void WaylandBackend::saverConfigured(SaverSurface &s, int width, int height)
{
    // The output's own scale serves only to fill in sizes that are missing: 3840 by 2160 real
    // pixels at scale 2 give 1920 by 1080 logical ones.
    int scale = 1;
    for (auto &o : connection_->outputs())
        if (o->name == s.output) scale = o->scale;
    if (width <= 0 || height <= 0) {
        // A full-screen toplevel left to choose: the output's size.
        width = s.realWidth / scale;
        height = s.realHeight / scale;
    }
    if (!s.view->setSize(width, height, s.realWidth > 0 ? s.realWidth : width * scale,
                         s.realHeight > 0 ? s.realHeight : height * scale)) {
        // Same size as before: the commit only applies the acknowledged configure, and what is
        // shown stays.
        wl_surface_commit(s.view->surface());
        return;
    }
    // A view starts with a black picture, so the primary one takes in the whole screen here; the
    // others keep their black.
    if (s.primary && platform_) s.view->update(platform_->screen(), Region(Rect{0, 0, width_, height_}));
    s.view->repaint();
    // Told only after the repaint has committed the field, since the saver answers by making its
    // black surface transparent.
    if (fieldOnly_ && platform_ && platform_->fieldSupervisor()) platform_->fieldSupervisor()->fieldShows();
}

void WaylandBackend::saverClosed(SaverSurface &s)
{
    if (pointerSurface_ == s.view->surface()) pointerSurface_ = nullptr;
    // The role objects go before the wl_surface, which the view destroys in the erase below. That
    // erase ends s as well, so neither this method nor its caller may use s afterwards.
    if (s.layer) zwlr_layer_surface_v1_destroy(s.layer);
    if (s.lock) ext_session_lock_surface_v1_destroy(s.lock);
    if (s.toplevel) xdg_toplevel_destroy(s.toplevel);
    if (s.shell) xdg_surface_destroy(s.shell);
    auto &all = saverSurfaces_;
    all.erase(std::remove_if(all.begin(), all.end(), [&](auto &p) { return p.get() == &s; }), all.end());
}

void WaylandBackend::windowsChanged(const std::vector<TopLevelWindow> &topFirst)
{
    bool saver = false;
    // One window that covers the screen is enough for saver mode.
    for (const TopLevelWindow &t : topFirst) saver = saver || t.coversScreen;
    if (saver) {
        // What the other mode showed is taken down first; both calls do nothing when there is
        // nothing to take down.
        updateToplevels({});
        showSaver();
    } else {
        hideSaver();
        updateToplevels(topFirst);
    }
}

// --- Showing the screen ----------------------------------------------------

void WaylandBackend::present(const Bitmap &screen, const Region &changed, long)
{
    if (saverShown_) {
        // Only the primary surface shows the screen, so changes pass the black ones by.
        for (auto &s : saverSurfaces_)
            if (s->primary) s->view->update(screen, changed);
        return;
    }
    // Each window takes in only the changes that no window above it covers, so its picture stays
    // its own.
    for (auto &t : toplevels_) t->view->update(screen, changed, coveredAbove(*t));
}

void WaylandBackend::cursorVisibility(bool visible)
{
    cursorVisible_ = visible;
    setCursor();
}

void WaylandBackend::setCursor()
{
    // Setting the cursor needs the serial of an enter event. Before the first one this does
    // nothing, and pointerEnter calls it again.
    if (!pointer_ || !enterSerial_) return;
    wl_cursor *arrow = cursorTheme_ ? wl_cursor_theme_get_cursor(cursorTheme_, "left_ptr") : nullptr;
    if (!cursorVisible_ || !arrow || arrow->image_count < 1) {
        // A null surface hides the cursor. That is also the outcome when the theme or its arrow
        // could not be loaded.
        wl_pointer_set_cursor(pointer_, enterSerial_, nullptr, 0, 0);
        return;
    }
    wl_cursor_image *image = arrow->images[0];
    wl_surface_attach(cursorSurface_, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage(cursorSurface_, 0, 0, int32_t(image->width), int32_t(image->height));
    wl_surface_commit(cursorSurface_);
    wl_pointer_set_cursor(pointer_, enterSerial_, cursorSurface_, int32_t(image->hotspot_x),
                          int32_t(image->hotspot_y));
}

// --- Input -----------------------------------------------------------------

Point WaylandBackend::pointerOnScreen(double x, double y) const
{
    for (auto &s : saverSurfaces_)
        if (s->view->surface() == pointerSurface_) {
            // Example for the other outputs: at x = 960 on a surface 1920 wide the fraction is
            // 0.5, which on a screen 640 wide is column 320.
            if (s->primary) return s->view->toScreen(x, y);
            // On another output: the same place on the screen, so that a movement there is one.
            return Point{int(s->view->fractionX(x) * width_), int(s->view->fractionY(y) * height_)};
        }
    for (auto &t : toplevels_)
        if (t->view->surface() == pointerSurface_) return t->view->toScreen(x, y);
    // The surface is none of ours any more: the last known position stands.
    return pointerAt_;
}

void WaylandBackend::pointerEnter(wl_surface *s, uint32_t serial, double x, double y)
{
    pointerSurface_ = s;
    // Stored before setCursor, which needs it. The enter event carries a position too, so it is
    // then handled as a movement.
    enterSerial_ = serial;
    setCursor();
    pointerMotion(x, y);
}

void WaylandBackend::pointerLeave(wl_surface *s)
{
    if (pointerSurface_ == s) pointerSurface_ = nullptr;
}

void WaylandBackend::pointerMotion(double x, double y)
{
    // Null after a leave, or once the surface under the pointer was destroyed.
    if (!pointerSurface_) return;
    pointerAt_ = pointerOnScreen(x, y);
    pending_.push_back(InputEvent{InputEvent::Kind::MouseMove, pointerAt_});
}

void WaylandBackend::pointerButton(uint32_t serial, uint32_t button, bool pressed)
{
    if (!pointerSurface_) return;
    int ours = -1;
    if (button == BTN_LEFT) ours = 0;
    if (button == BTN_RIGHT) ours = 1;
    if (button == BTN_MIDDLE) ours = 2;
    // Other buttons are dropped here, before their serial could replace the one that moveByDisplay
    // uses.
    if (ours < 0) return;
    if (pressed) pressSerial_ = serial;
    InputEvent in{pressed ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp, pointerAt_};
    in.button = ours;
    pending_.push_back(in);
}

void WaylandBackend::keyboardLeave()
{
    keys_.left(pending_);
}

void WaylandBackend::keyboardKey(uint32_t key, bool pressed)
{
    // Stamped with now(), not the event's own time, so that key repeat runs on the clock wait
    // uses, the stepped one included.
    keys_.key(key, pressed, now(), pending_);
}

void WaylandBackend::take(std::vector<InputEvent> &out)
{
    // Repeats are made after dispatch has run, so a release that has already arrived ends the
    // repeat first.
    keys_.repeat(now(), pending_);
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

// Reads and handles what the compositor sent, waiting up to timeoutMs
// (-1: without limit) when block is set.
void WaylandBackend::dispatch(bool block, int timeoutMs)
{
    wl_display *d = connection_->display();
    while (wl_display_prepare_read(d) != 0) wl_display_dispatch_pending(d);
    // Requests still in the buffer are sent before sleeping; otherwise both sides could wait for
    // each other. The prepared read above must end in exactly one read or cancel, as it does
    // below.
    wl_display_flush(d);
    // The order counts: 0 is the display, 1 the signals, and the copies' pipes follow from 2,
    // where the loop below starts.
    std::vector<pollfd> fds{{wl_display_get_fd(d), POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
    if (copies_)
        for (int pipe : copies_->readyDescriptors()) fds.push_back({pipe, POLLIN, 0});
    // Not blocking means a timeout of 0: only what is ready now is taken.
    const int n = ::poll(fds.data(), fds.size(), block ? timeoutMs : 0);
    if (n > 0 && (fds[0].revents & POLLIN))
        wl_display_read_events(d);
    else
        wl_display_cancel_read(d);
    bool lost = n > 0 && (fds[0].revents & (POLLERR | POLLHUP));
    if (n > 0 && signals_.fd() >= 0 && (fds[1].revents & POLLIN) && signals_.arrived()) stopped_ = true;
    // A copy's field shows: this black surface over it lets it be seen.
    for (std::size_t i = 2; n > 0 && i < fds.size(); ++i)
        if (fds[i].revents)
            if (auto field = copies_->takeReady(fds[i].fd))
                for (auto &[output, copy] : outputCopies_)
                    if (copy == *field)
                        for (auto &sv : saverSurfaces_)
                            if (sv->output == output) sv->view->becomeTransparent();
    // Reading only queued the events; this call runs the listeners.
    lost = lost || wl_display_dispatch_pending(d) < 0 || wl_display_get_error(d);
    // Reported once, however often dispatch runs afterwards.
    if (lost && !connectionLost_) {
        connectionLost_ = stopped_ = true;
        std::fprintf(stderr, "frima: the connection to the Wayland compositor was lost%s\n",
                     lock_ ? "; the session is not locked" : "");
    }
}

void WaylandBackend::poll(std::vector<InputEvent> &out)
{
    dispatch(false, 0);
    take(out);
}

// Returns true when there is input or the deadline has come, in the latter case perhaps with out
// empty, and false once the program is to stop. A stop goes before input taken in the same round.
bool WaylandBackend::wait(std::optional<uint32_t> deadline, std::vector<InputEvent> &out)
{
    for (;;) {
        // What has already arrived is handled without waiting, so that the sleep further down
        // starts only when there is nothing to do.
        dispatch(false, 0);
        take(out);
        if (stopped_) return false;
        if (!out.empty()) return true;
        if (steppedClock_) {
            // The fixed clock jumps to the deadline, or holds and waits for input.
            if (deadline && !held_) {
                // With START 1000 and HOLD 500, a deadline of 1300 gives due = 300 and moves the
                // clock to 1300. One of 1600 gives 600, past the hold: the clock stops at 1500,
                // and from then on only input or a stop ends the wait.
                const uint32_t due = *deadline - *steppedClock_;
                if (int32_t(due - *holdAfterMs_) > 0) {
                    held_ = true;
                    elapsed_ = *holdAfterMs_;
                } else {
                    // The clock does not go back for a deadline that has already passed; wait just
                    // returns.
                    if (int32_t(due - elapsed_) > 0) elapsed_ = due;
                    return true;
                }
            }
            dispatch(true, -1);
            continue;
        }
        const uint32_t t = now();
        int timeout = -1;
        auto sooner = [&](std::optional<uint32_t> at) {
            if (!at) return;
            // A time already past counts as 0, so poll does not take it for a wait without limit.
            // With the deadline in 200 ms and a key repeat in 40, the timeout is 40.
            const int left = std::max(0, int(int32_t(*at - t)));
            if (timeout < 0 || left < timeout) timeout = left;
        };
        sooner(deadline);
        sooner(keys_.nextRepeat());
        if (deadline && int32_t(*deadline - t) <= 0) return true;
        // Waking does not end the wait by itself: the loop goes round, and take turns a repeat
        // that is due into input.
        dispatch(true, timeout);
    }
}

void WaylandBackend::finish(int)
{
    hideSaver();
    updateToplevels({});
    // Let go after the surfaces are down, so that the session stays locked while they go.
    lock_.reset();
    // Waits until the compositor has handled the requests above, if there is still a connection.
    if (connection_ && connection_->ok()) wl_display_roundtrip(connection_->display());
}

} // namespace wayland
} // namespace platform

// The Wayland driver: shows the screen on a Wayland compositor and turns its
// input into the program's.  Saver mode is one overlay layer surface per
// output (a lock of the session when the saver asks for a password);
// configuration mode is one xdg-shell toplevel per top-level window.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/stop_signals.h"
#include "connection.h"
#include "core/backend.h"
#include "core/display_key.h"
#include "core/field_supervisor.h"
#include "core/options.h"
#include "core/run_results.h"
#include "keyboard.h"
#include "session_lock.h"
#include "view.h"

struct wl_cursor_theme;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;
struct ext_session_lock_surface_v1;
struct zxdg_toplevel_decoration_v1;

namespace platform {

std::unique_ptr<Backend> makeWaylandBackend(const Options &, std::string &error);

namespace wayland {

class WaylandBackend;

// The saver's surface on one output.
struct SaverSurface {
    WaylandBackend *backend = nullptr; // for the listeners
    uint32_t output = 0;             // the output's registry name
    std::unique_ptr<View> view;
    zwlr_layer_surface_v1 *layer = nullptr;
    ext_session_lock_surface_v1 *lock = nullptr;
    xdg_surface *shell = nullptr; // without a layer shell: a full-screen toplevel
    xdg_toplevel *toplevel = nullptr;
    int realWidth = 0, realHeight = 0;
    bool primary = false;
};

// One of the program's top-level windows.
struct Toplevel {
    WaylandBackend *backend = nullptr; // for the listeners
    uint16_t handle = 0;
    uint16_t owner = 0;
    std::string title;
    std::unique_ptr<View> view;
    xdg_surface *shell = nullptr;
    xdg_toplevel *toplevel = nullptr;
    zxdg_toplevel_decoration_v1 *decoration = nullptr;
    bool activated = false;
    bool pendingActivated = false;
};

class WaylandBackend : public Backend, public RunResults, public NamedDisplay {
public:
    static std::unique_ptr<WaylandBackend> connect(const Options &, std::string &error);
    ~WaylandBackend() override;

    bool open(BackendHost &host, std::string &error) override;
    int screenWidth() const override { return width_; }
    int screenHeight() const override { return height_; }
    uint32_t now() override;
    void poll(std::vector<InputEvent> &out) override;
    bool wait(std::optional<uint32_t> deadline, std::vector<InputEvent> &out) override;
    void present(const Bitmap &screen, const Region &changed, long changedPixels) override;
    void cursorVisibility(bool) override;
    void windowsChanged(const std::vector<TopLevelWindow> &topFirst) override;
    void requireLock(bool) override;
    bool moveByDisplay(uint16_t window) override;
    void finish(int exitCode) override;
    // A signal ends the program as on X11 (0); a lost compositor ends it with
    // 2 while it held a lock, so that `frima /s || swaylock` locks again.
    int stopStatus() const override { return connectionLost_ && lock_ ? 2 : 0; }
    std::string displayKey() const override;

    // wl_seat's devices and their events (listeners call these).
    void capabilities(uint32_t caps);
    void pointerEnter(wl_surface *, uint32_t serial, double x, double y);
    void pointerLeave(wl_surface *);
    void pointerMotion(double x, double y);
    void pointerButton(uint32_t serial, uint32_t button, bool pressed);
    void keyboardLeave();
    void keyboardKey(uint32_t key, bool pressed);
    Keyboard &keyboard() { return keys_; }
    // Surface roles' events.
    void saverConfigured(SaverSurface &, int width, int height);
    void saverClosed(SaverSurface &);
    void toplevelConfigured(Toplevel &);
    void toplevelClose(Toplevel &);

private:
    explicit WaylandBackend(std::unique_ptr<Connection>);
    void outputAdded(Output &);
    void outputRemoved(uint32_t name);
    void showSaver();
    void hideSaver();
    void addSaverSurface(Output &);
    void updateToplevels(const std::vector<TopLevelWindow> &topFirst);
    Toplevel &createToplevel(const TopLevelWindow &);
    void describe(Toplevel &, const TopLevelWindow &);
    Region coveredAbove(const Toplevel &) const;
    Point pointerOnScreen(double x, double y) const;
    void setCursor();
    void refuseLock(const std::string &reason);
    void dispatch(bool block, int timeoutMs);
    void take(std::vector<InputEvent> &out);
    void reportActivation();
    void endCopies(std::optional<uint32_t> output);

    std::unique_ptr<Connection> connection_;
    StopSignals signals_;
    Keyboard keys_;
    BackendHost *platform_ = nullptr;
    wl_pointer *pointer_ = nullptr;
    wl_keyboard *keyboard_ = nullptr;
    wl_cursor_theme *cursorTheme_ = nullptr;
    wl_surface *cursorSurface_ = nullptr;

    bool fieldOnly_ = false; // a copy: the field of one output, without input
    // Saver mode on the other outputs: a copy each, from the run, on a surface above this one's black one.
    FieldSupervisor *copies_ = nullptr; // null when the outputs stay black
    std::vector<std::pair<uint32_t, FieldSupervisor::Field>> outputCopies_; // output name, its copy
    uint32_t primaryOutput_ = 0;
    int realWidth_ = 0, realHeight_ = 0; // the primary output, in its real pixels
    int width_ = 0, height_ = 0;         // the screen
    int scale_ = 1;

    bool lockRequired_ = false;
    std::unique_ptr<SessionLock> lock_;
    bool saverShown_ = false;
    std::vector<std::unique_ptr<SaverSurface>> saverSurfaces_;
    std::vector<std::unique_ptr<Toplevel>> toplevels_; // top first
    bool reportedActive_ = true; // the platform starts active

    std::vector<InputEvent> pending_;
    wl_surface *pointerSurface_ = nullptr;
    uint32_t enterSerial_ = 0, pressSerial_ = 0;
    Point pointerAt_;
    bool cursorVisible_ = false;
    bool stopped_ = false;
    bool connectionLost_ = false;

    // A fixed clock for tests: it starts at a given tick count, jumps to
    // each deadline, and stops once it would pass start + hold.
    std::optional<uint32_t> steppedClock_, holdAfterMs_;
    uint32_t elapsed_ = 0;
    bool held_ = false;
};

} // namespace wayland
} // namespace platform

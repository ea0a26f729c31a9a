// The connection to the Wayland compositor: the globals the driver uses,
// bound once, and the outputs as the compositor adds and removes them.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct xdg_wm_base;
struct wp_viewporter;
struct zwlr_layer_shell_v1;
struct zwlr_input_inhibit_manager_v1;
struct ext_session_lock_manager_v1;
struct zxdg_decoration_manager_v1;

namespace platform::wayland {

class Connection;

struct Output {
    Connection *owner = nullptr;
    uint32_t name = 0; // the registry's name: who it is, as long as it lives
    wl_output *output = nullptr;
    int scale = 1;              // wl_output.scale
    int width = 0, height = 0;  // the current mode, in the output's real pixels (turned as shown)
    int32_t transform = 0;
    bool done = false;          // its first description is complete
};

class Connection {
public:
    // Connects to $WAYLAND_DISPLAY; ok() says whether it worked.
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool ok() const { return display_ != nullptr; }
    wl_display *display() const { return display_; }
    // Sends what is queued and waits for every answer; false once the
    // compositor has cut the connection (a protocol error).
    bool roundtrip();
    std::string socketName() const;

    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    wl_seat *seat = nullptr;
    xdg_wm_base *wmBase = nullptr;
    wp_viewporter *viewporter = nullptr;
    zwlr_layer_shell_v1 *layerShell = nullptr;
    zwlr_input_inhibit_manager_v1 *inhibitManager = nullptr;
    ext_session_lock_manager_v1 *lockManager = nullptr;
    zxdg_decoration_manager_v1 *decorations = nullptr;

    // The outputs in the order the compositor announced them: the first is primary.
    const std::vector<std::unique_ptr<Output>> &outputs() const { return outputs_; }
    // Called once an output is first described, and when one goes away.
    std::function<void(Output &)> outputAdded;
    std::function<void(uint32_t name)> outputRemoved;
    // The seat's capabilities (WL_SEAT_CAPABILITY_*), and who hears of changes.
    uint32_t seatCaps = 0;
    std::function<void(uint32_t)> seatCapabilities;

private:
    static void global(void *, wl_registry *, uint32_t name, const char *interface, uint32_t version);
    static void globalRemove(void *, wl_registry *, uint32_t name);
    void addOutput(uint32_t name, uint32_t version);
    static const wl_registry_listener registryListener;
    static const wl_output_listener outputListener;
    static const wl_seat_listener seatListener;

    wl_display *display_ = nullptr;
    wl_registry *registry_ = nullptr;
    uint32_t seatName_ = 0;
    std::vector<std::unique_ptr<Output>> outputs_;
};

} // namespace platform::wayland

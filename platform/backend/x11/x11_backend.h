// The X11 driver: shows the screen on an X display and turns the server's
// events into the program's input.  Three ways to show it: saver mode (one
// window over the whole display, with grabs), configuration mode (each of
// the program's windows an X window on the desktop), and host mode (drawing
// into a window of xscreensaver's, or the root window, without input).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "connection.h"
#include "core/backend.h"
#include "core/display_key.h"
#include "core/options.h"
#include "core/run_results.h"
#include "cursors.h"
#include "desktop_windows.h"
#include "full_screen_window.h"
#include "held_input.h"
#include "host_window.h"
#include "keyboard.h"
#include "monitor_fields.h"
#include "monitor_watch.h"
#include "monitors.h"
#include "pointer_map.h"
#include "server_saver.h"
#include "stats.h"
#include "backend/stop_signals.h"
#include "surface.h"
#include "uploader.h"

namespace platform {

std::unique_ptr<Backend> makeX11Backend(const Options &, std::string &error);

namespace x11 {

class X11Backend : public Backend, public RunResults, public NamedDisplay {
public:
    // Connects to the display; null with a one-line reason when it cannot.
    static std::unique_ptr<X11Backend> connect(const Options &, std::string &error);
    ~X11Backend() override;

    bool open(BackendHost &host, std::string &error) override;
    int screenWidth() const override { return width_; }
    int screenHeight() const override { return height_; }
    uint32_t now() override;
    void poll(std::vector<InputEvent> &out) override;
    bool wait(std::optional<uint32_t> deadline, std::vector<InputEvent> &out) override;
    void present(const Bitmap &screen, const Region &changed, long changedPixels) override;
    void cursorMoved(Point) override;
    void cursorVisibility(bool) override;
    void windowsChanged(const std::vector<TopLevelWindow> &topFirst) override;
    void requireLock(bool required) override { lockRequired_ = required; }
    void finish(int exitCode) override;
    int stopStatus() const override { return stopStatus_; }
    std::string displayKey() const override;

    int scale() const { return scale_; }
    bool sharedMemory() const { return uploader_ && uploader_->sharedMemory(); }

private:
    explicit X11Backend(std::unique_ptr<Connection>);
    bool setUpHost(const HostTarget &, const Options &, std::string &error);
    void setUpDesktop(const Options &);
    // The program's screen at a new size of the display area that shows it:
    // the backend's side at once, the program's through a ScreenSize event.
    void resizeScreen(int displayWidth, int displayHeight, std::vector<InputEvent> &out);
    // RandR told of a change: the monitors listed again and followed.
    void followMonitors(std::vector<InputEvent> &out);
    // In saver mode, monitors are looked at now and then (see MonitorWatch).
    bool watchingMonitors() const;
    void lookAtMonitors(uint32_t now);

    std::vector<Surface> surfaces() const;
    const Surface *surfaceOf(::Window) const;
    // Reads what the server has sent without blocking; reading: from the socket too.
    void collect(std::vector<InputEvent> &out, bool reading);
    void exposed(const Surface &, const XExposeEvent &);

    // The server's events (x11_events.cpp): handle() routes each to the
    // handler of its kind.
    struct EventTarget {
        std::optional<Surface> surface; // the window's, when it is one of ours
        bool saverWindow = false;
        bool takesInput() const { return surface && surface->input; }
    };
    EventTarget targetOf(::Window) const;
    void handle(XEvent &, std::vector<InputEvent> &out);
    bool isRandrEvent(const XEvent &) const;
    void handleRandr();
    void handleExpose(const EventTarget &, const XExposeEvent &);
    void handleMapping(const XEvent &);
    void handleDestroy(const XDestroyWindowEvent &);
    void handleConfigure(const XConfigureEvent &, std::vector<InputEvent> &out);
    void handleClientMessage(const XClientMessageEvent &, std::vector<InputEvent> &out);
    void handleFocus(const EventTarget &, const XFocusChangeEvent &, std::vector<InputEvent> &out);
    void handleMotion(const EventTarget &, const XMotionEvent &, std::vector<InputEvent> &out);
    void handleButton(const EventTarget &, const XButtonEvent &, std::vector<InputEvent> &out);
    void handleKey(const EventTarget &, XKeyEvent &, std::vector<InputEvent> &out);
    // A window position of an event on the surface, in screen pixels.
    Point screenPoint(const Surface &, int x, int y) const;
    // Input for the program, or held while the saver window lacks the keyboard.
    void deliver(const EventTarget &, const InputEvent &, std::vector<InputEvent> &out);
    void reportFocus(std::vector<InputEvent> &out);
    void releaseHeldInput(std::vector<InputEvent> &out);

    std::unique_ptr<Connection> connection_;
    StopSignals signals_;
    std::unique_ptr<Cursors> cursors_;
    std::unique_ptr<Uploader> uploader_;
    std::unique_ptr<FullScreenWindow> fullScreen_;
    std::unique_ptr<DesktopWindows> desktop_;
    // Saver mode beyond the primary monitor, and the server's own saver held off.
    std::vector<Monitor> monitors_; // primary first
    std::unique_ptr<MonitorFields> fields_;
    std::unique_ptr<ServerSaverSuspension> serverSaver_;
    std::optional<Surface> host_; // host mode
    BackendHost *platform_ = nullptr;
    KeyTranslator keys_;
    Stats stats_;

    Visual *visual_ = nullptr; // the uploader's, kept for one of a new size
    int depth_ = 0;
    int uploaderWidest_ = 0;
    int requestedScale_ = 0;
    uint32_t clockOffset_ = 0; // GetTickCount less the monotonic clock
    int randrEvents_ = -1;     // RandR's first event number, when the server has it
    bool monitorsChanged_ = false;
    std::unique_ptr<MonitorWatch> monitorWatch_;
    uint32_t lastMonitorLook_ = 0;
    int stopSignal_ = 0;       // the signal that stopped the program
    int stopStatus_ = 0;

    int displayWidth_ = 0, displayHeight_ = 0; // of the primary monitor, or of the host's window
    Point origin_;                             // of the primary monitor on its screen
    int width_ = 0, height_ = 0;               // the screen
    int scale_ = 1;
    bool stopped_ = false;
    bool lockRequired_ = false;
    bool cursorVisible_ = false;
    uint32_t lastRead_ = 0;

    // Focus of the program's windows as a whole, for activation.
    std::optional<bool> focused_; // unknown until the server first says
    bool reportedActive_ = true;  // the platform starts active

    PointerMap pointer_; // SetCursorPos's warps; saver-mode events on other monitors
    HeldInput held_;     // saver-mode input waiting for the keyboard grab
};

} // namespace x11
} // namespace platform

// The X11 driver: shows the screen on an X display and turns the server's
// events into the program's input.  Three ways to show it: saver mode (one
// window over the whole display, with grabs), configuration mode (each of
// the program's windows an X window on the desktop), and host mode (drawing
// into a window of xscreensaver's, or the root window, without input).
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "connection.h"
#include "backend/shown_screen.h"
#include "core/backend.h"
#include "core/display_key.h"
#include "core/options.h"
#include "core/run_results.h"
#include "cursors.h"
#include "desktop_windows.h"
#include "full_screen_window.h"
#include "host_window.h"
#include "keyboard.h"
#include "monitor_fields.h"
#include "monitor_watch.h"
#include "monitors.h"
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
    void present(const Bitmap &screen, const Region &changed) override;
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
    void handle(XEvent &, std::vector<InputEvent> &out);
    void exposed(const Surface &, const XExposeEvent &);
    bool swallowWarp(const XMotionEvent &);
    // Where the program sees the pointer of a saver-mode event: on another
    // monitor, that monitor's position scaled onto the screen, so that a
    // movement there is a movement.
    Point saverPointer(::Window root, int xRoot, int yRoot, Point onPrimary) const;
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
    ShownScreen shownScreen_; // what the windows show, to send only what changes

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

    // Pointer warps of SetCursorPos whose motion events are not input.
    struct Warp {
        unsigned long serial;
        int x, y;
    };
    std::deque<Warp> warps_;

    // Saver-mode input that came while the keyboard was not grabbed.
    std::vector<InputEvent> held_;
};

} // namespace x11
} // namespace platform

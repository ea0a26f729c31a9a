// The one small interface between the platform and a display device: the
// headless driver for tests and snapshots, the X11 and Wayland drivers for the
// real desktop, and the web driver for a browser page.  What some drivers have
// beyond the device lives beside it: run_results.h, profile_mirror.h,
// display_key.h, control_finder.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/region.h"

namespace platform {

class Bitmap;
class FieldSupervisor;

// Hardware input as the display reports it, before USER turns it into messages.
struct InputEvent {
    // Close: the desktop (its window manager) asks a top-level window to close.
    // ScreenSize: the display's screen changed size; position is the new width and height.
    enum class Kind { MouseMove, ButtonDown, ButtonUp, KeyDown, KeyUp, Character, Activate, Deactivate, Close, ScreenSize };
    Kind kind = Kind::MouseMove;
    Point position;     // screen pixels (mouse events)
    int button = 0;     // 0 left, 1 right, 2 middle
    int virtualKey = 0; // key events
    char character = 0; // KeyDown: the ANSI character the key types (0 for none); Character: the character
    bool repeat = false;
    uint16_t window = 0; // Close: the window's handle
};

// A visible top-level window, as a desktop backend shows it.
struct TopLevelWindow {
    uint16_t handle = 0;
    Rect rect;             // screen pixels
    bool coversScreen = false; // a topmost window over the whole screen (the saver)
    bool active = false;
    uint16_t owner = 0;
    std::string title;
    bool operator==(const TopLevelWindow &) const = default;
};

// What a backend may ask of the platform.
class BackendHost {
public:
    virtual ~BackendHost() = default;
    virtual const Bitmap &screen() = 0;
    // Copies of the program for the fields of the other monitors (core/field_supervisor.h); null: none.
    virtual FieldSupervisor *fieldSupervisor() { return nullptr; }
};

class Backend {
public:
    virtual ~Backend() = default;

    // Opens the display; false with a one-line reason when it cannot.
    virtual bool open(BackendHost &host, std::string &error) = 0;
    // The size at open; a ScreenSize event tells of a new one.
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;

    // Milliseconds on the backend's clock (GetTickCount).
    virtual uint32_t now() = 0;
    // Collects input that is already waiting, without blocking.
    virtual void poll(std::vector<InputEvent> &out) = 0;
    // Blocks until input arrives or the clock reaches deadline (none: no deadline).
    // Returns false when the program must stop (headless: its time is up).
    virtual bool wait(std::optional<uint32_t> deadline, std::vector<InputEvent> &out) = 0;

    // Whether present() is to be told the boxes around the pixels that
    // changed rather than all that was written: finding them costs each blit
    // onto the screen a compare, for nothing when nothing is shown.
    virtual bool wantsChangedPixels() const { return true; }
    // Shows the changed part of the screen: changed covers every pixel that
    // changed since the last present (boxes around them where the write was
    // watched, else all that was written); changedPixels says how many did,
    // for the figures.
    virtual void present(const Bitmap &screen, const Region &changed, long changedPixels) = 0;
    // The pointer was moved by the program (SetCursorPos) or hidden/shown.
    virtual void cursorMoved(Point) {}
    virtual void cursorVisibility(bool) {}

    // The visible top-level windows changed (created, shown, hidden, moved,
    // restacked, activated); topFirst lists them in z-order, top first.
    virtual void windowsChanged(const std::vector<TopLevelWindow> &topFirst) { (void)topFirst; }

    // The program asks for a password before its screen-covering window may
    // close (the run policy read that from its settings): that window must
    // lock the session.  A display that cannot lock it refuses when the
    // window first shows: one line on stderr, and the program ends with 2.
    virtual void requireLock(bool required) { (void)required; }

    // A caption drag of this top-level window: true when the display moves
    // its windows itself (the compositor's move) and USER's move loop is not
    // wanted.
    virtual bool moveByDisplay(uint16_t window)
    {
        (void)window;
        return false;
    }
};

} // namespace platform

// Saver mode: one window over the whole display, above every other, without
// window manager, that shows the whole screen and takes all keyboard and
// pointer input while it is up.
#pragma once

#include <cstdint>

#include "connection.h"
#include "cursors.h"
#include "surface.h"

namespace platform::x11 {

class FullScreenWindow {
public:
    // displayArea: the primary monitor, in display pixels.
    FullScreenWindow(Connection &, const Cursors &, const Rect &displayArea, const Rect &screenArea);
    ~FullScreenWindow();
    FullScreenWindow(const FullScreenWindow &) = delete;
    FullScreenWindow &operator=(const FullScreenWindow &) = delete;

    Surface surface() const { return {window_, area_, true}; }
    bool shown() const { return shown_; }
    bool grabbed() const { return keyboardGrabbed_ && pointerGrabbed_; }

    void show(uint32_t now);
    void hide();
    void setCursorVisible(bool);

    // The server's notices about the window.
    void mapped(uint32_t now);
    void obscured() { obscured_ = true; }

    // Grabs what is not grabbed yet and raises the window again when another
    // covered it; returns how many ms until it wants to try again (-1: never).
    int maintain(uint32_t now);

private:
    bool tryGrab();

    Connection &connection_;
    const Cursors &cursors_;
    ::Window window_ = 0;
    Rect area_;
    bool shown_ = false;
    bool viewable_ = false;
    bool keyboardGrabbed_ = false, pointerGrabbed_ = false;
    bool cursorVisible_ = false;
    bool obscured_ = false;
    uint32_t lastGrabTry_ = 0;
    uint32_t lastRaise_ = 0;
};

} // namespace platform::x11

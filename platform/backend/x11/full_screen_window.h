// Saver mode: one window over the whole display, above every other, without
// window manager, that shows the whole screen and takes all keyboard and
// pointer input while it is up.  Any client may unmap, move, resize,
// restack, reparent or destroy another's window, and another's grab can keep
// ours from being taken: the window undoes each of these as soon as the
// server reports it, and says whether it holds the keyboard.
#pragma once

#include <cstdint>

#include "connection.h"
#include "cursors.h"
#include "pending_grab.h"
#include "raise_pacer.h"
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
    bool grabbed() const { return keyboardGrabbed() && pointerGrabbed_; }
    // Typed keys reach this window and no other client: only then may input
    // that opens the prompt or types into it be taken.
    bool keyboardGrabbed() const { return shown_ && viewable_ && keyboardGrabbed_; }

    void show(uint32_t now);
    void hide();
    void setCursorVisible(bool);

    // Takes the server's notices about the window itself (mapping, geometry,
    // stacking, parent, focus and pointer grabs); false for every other event.
    bool watch(const XEvent &, uint32_t now);

    // Grabs what is not grabbed yet, confirms the grabs when awake() has
    // not for a while, and raises the window again when another covers it;
    // returns how many ms until it wants to be called again (-1: never).
    int maintain(uint32_t now);
    // The program woke for work of its own (a timer is due): grabs
    // confirmed now are answered while it works, costing no wakeup.
    void awake(uint32_t now);
    // Takes the answers to a confirmation that came with what was read;
    // true while one is still awaited (looking for it read the socket).
    bool takeGrabAnswers();

private:
    void create();
    void restore(uint32_t now); // mapped on top at its place, focused and grabbed
    bool tryGrab(uint32_t now);
    void confirmGrabs(uint32_t now);
    bool confirming() const { return keyboardCheck_.waiting() || pointerCheck_.waiting(); }
    void raise(uint32_t now);

    Connection &connection_;
    const Cursors &cursors_;
    ::Window window_ = 0;
    Rect displayArea_; // the primary monitor, in display pixels
    Rect area_;
    bool shown_ = false;
    bool viewable_ = false;
    bool keyboardGrabbed_ = false, pointerGrabbed_ = false;
    bool cursorVisible_ = false;
    uint32_t lastGrabTry_ = 0;
    uint32_t lastConfirm_ = 0;
    PendingGrab keyboardCheck_, pointerCheck_; // a confirmation under way
    RaisePacer raises_;
};

} // namespace platform::x11

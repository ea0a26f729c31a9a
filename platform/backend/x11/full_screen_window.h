// Saver mode: one window over the primary monitor, above every other,
// without window manager, that shows the whole screen and takes all
// keyboard and pointer input while it is up.  The window keeps its place
// (GuardedWindow); another's grab can keep ours from being taken: the
// window grabs again as soon as it can, and says whether it holds the
// keyboard.
#pragma once

#include <cstdint>

#include "connection.h"
#include "cursors.h"
#include "guarded_window.h"
#include "pending_grab.h"
#include "surface.h"

namespace platform::x11 {

class FullScreenWindow {
public:
    // displayArea: the primary monitor, in display pixels.
    FullScreenWindow(Connection &, const Cursors &, const Rect &displayArea, const Rect &screenArea);
    ~FullScreenWindow();
    FullScreenWindow(const FullScreenWindow &) = delete;
    FullScreenWindow &operator=(const FullScreenWindow &) = delete;

    Surface surface() const { return {window_.id(), area_, true}; }
    bool shown() const { return shown_; }
    // A new place and screen size (the monitor changed).
    void reshape(const Rect &displayArea, const Rect &screenArea);
    bool grabbed() const { return keyboardGrabbed() && pointerGrabbed_; }
    // Typed keys reach this window and no other client: only then may input
    // that opens the prompt or types into it be taken.
    bool keyboardGrabbed() const { return shown_ && viewable_ && keyboardGrabbed_; }

    void show(uint32_t now);
    void hide();
    // How long the window has been shown without ever holding both grabs
    // (another program's grabs kept them); 0 once it has held them.
    uint32_t grabsRefusedSinceShown(uint32_t now) const { return shown_ && !everGrabbed_ ? now - shownAt_ : 0; }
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
    void restore(uint32_t now); // focused and grabbed once mapped again
    bool tryGrab(uint32_t now);
    void confirmGrabs(uint32_t now);
    bool confirming() const { return keyboardCheck_.waiting() || pointerCheck_.waiting(); }

    Connection &connection_;
    const Cursors &cursors_;
    GuardedWindow window_; // over the primary monitor, in display pixels
    Rect area_;
    bool shown_ = false;
    bool viewable_ = false;
    bool keyboardGrabbed_ = false, pointerGrabbed_ = false;
    bool cursorVisible_ = false;
    bool everGrabbed_ = false;
    uint32_t shownAt_ = 0;
    uint32_t lastGrabTry_ = 0;
    uint32_t lastConfirm_ = 0;
    PendingGrab keyboardCheck_, pointerCheck_; // a confirmation under way
};

} // namespace platform::x11

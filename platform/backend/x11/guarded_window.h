// A window of saver mode that keeps its place: override-redirect, above
// every other, at its area of its screen.  Any client may unmap, move,
// resize, restack, reparent or destroy another's window: this one undoes
// each as soon as the server reports it, and raises itself again when
// covered, paced against a client that answers every raise.
#pragma once

#include <cstdint>

#include "connection.h"
#include "core/geometry.h"
#include "raise_pacer.h"

namespace platform::x11 {

class GuardedWindow {
public:
    // events: what the owner wants to hear of besides the window's own notices.
    GuardedWindow(Connection &, int screen, const Rect &area, ::Cursor, long events);
    ~GuardedWindow();
    GuardedWindow(const GuardedWindow &) = delete;
    GuardedWindow &operator=(const GuardedWindow &) = delete;

    ::Window id() const { return window_; }
    const Rect &area() const { return area_; }
    bool shown() const { return shown_; }

    // Mapped on top (again).
    void show();
    void hide();
    void setCursor(::Cursor);
    // A new place (its monitor changed).
    void reshape(const Rect &area);

    enum class Outcome {
        other,     // not the window's own notice
        kept,      // taken, nothing for the owner to do
        mapped,    // mapped again after an unmap or reparent: focus and grabs went with it
        recreated, // destroyed by another client and made anew: id() is a new window
    };
    Outcome watch(const XEvent &);
    // Raises the window again when due; ms until it wants to be called again (-1: never).
    int maintain();

private:
    void create();
    void map();
    void raise();

    Connection &connection_;
    int screen_;
    Rect area_;
    ::Cursor cursor_;
    long events_;
    ::Window window_ = 0;
    bool shown_ = false;
    RaisePacer raises_;
};

} // namespace platform::x11

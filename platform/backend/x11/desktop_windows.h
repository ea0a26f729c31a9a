// Configuration mode: each visible top-level window of the program is an X
// window of its own on the user's desktop, at its place, without window
// manager decorations (the program draws its own frame), showing its part of
// the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "connection.h"
#include "core/backend.h"
#include "cursors.h"
#include "surface.h"

namespace platform::x11 {

class DesktopWindows {
public:
    // origin: where the program's screen starts on the X screen (the primary monitor's corner).
    DesktopWindows(Connection &, const Cursors &, int scale, Point origin = {});
    ~DesktopWindows();
    DesktopWindows(const DesktopWindows &) = delete;
    DesktopWindows &operator=(const DesktopWindows &) = delete;

    // Brings the X windows in line with the program's windows, top first.
    void update(const std::vector<TopLevelWindow> &topFirst);
    void setCursorVisible(bool);

    std::vector<Surface> surfaces() const;
    const Surface *find(::Window) const;
    bool owns(::Window w) const { return find(w) != nullptr; }
    uint16_t handleOf(::Window) const; // the program's window it shows; 0 for none

    // The server's notices about a window.
    void mapped(::Window);
    void unmapped(::Window);
    // True while focus is about to move to a window not yet mapped: losing
    // it meanwhile is no deactivation of the program.
    bool focusPending() const { return pendingFocus_ != 0; }

private:
    struct Entry {
        uint16_t handle = 0;
        Surface surface;
        uint16_t owner = 0;
        std::string title;
        bool viewable = false;
    };
    Entry *entryOf(uint16_t handle);
    Entry &create(const TopLevelWindow &);
    void describe(Entry &, const TopLevelWindow &);
    void place(Entry &, const Rect &);
    void restack(const std::vector<TopLevelWindow> &topFirst);
    void focus(Entry &);

    Connection &connection_;
    const Cursors &cursors_;
    int scale_;
    Point origin_;
    bool cursorVisible_ = false;
    std::vector<Entry> entries_; // top first
    uint16_t active_ = 0;
    uint16_t pendingFocus_ = 0;
};

} // namespace platform::x11

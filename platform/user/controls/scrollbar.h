// The SCROLLBAR class's state, which the scroll-bar functions reach for SB_CTL.
#pragma once

#include <windows.h>

#include "control_common.h"

namespace platform::controls {

class ScrollBar : public Control {
public:
    int minimum = 0;
    int maximum = 100;
    int position = 0;

    // Where the thumb is dragged to, in pixels along the bar, while a drag lasts.
    bool dragging = false;
    int dragOffset = 0; // pointer position within the thumb
    int dragPixel = 0;  // the thumb's leading edge
    int dragStartPixel = 0, startPosition = 0; // where the thumb and the position were when taken
    int dragPosition = 0; // the position the drag reports
    // What the held mouse button repeats: an arrow or a side of the track.
    enum class Part { None, LineBack, LineForward, PageBack, PageForward, Thumb };
    Part held = Part::None;
    Point pointer;      // client coordinates, while held
    bool repeating = false;

    LRESULT handle(HWND, UINT, WPARAM, LPARAM);
    void setPosition(HWND, int, bool redraw);
    void setRange(HWND, int minimum, int maximum, bool redraw);
    void redraw(HWND);

private:
    struct Layout;
    Layout layoutOf(HWND) const;
public:
    void paint(HWND, HDC); // called by the class's window procedure

private:
    Part partAt(HWND, Point) const;
    void send(HWND, int code, int pos = 0);
    void press(HWND, Point);
    void repeat(HWND);
    void drag(HWND, Point);
    void finish(HWND);
    int positionAtPixel(HWND, int leadingEdge) const;
    int pixelOfPosition(const Layout &, int position) const;
};

ScrollBar *scrollBarOf(HWND);

} // namespace platform::controls

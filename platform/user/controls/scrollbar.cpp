// The SCROLLBAR class: arrows at both ends, a track, and a thumb that shows
// the position, in Windows 3.1's look.  Horizontal or vertical (SBS_VERT).
#include "scrollbar.h"

#include <algorithm>
#include <cstdlib>

#include "controls_internal.h"
#include "user/frame_metrics.h"

namespace platform::controls {

namespace {

constexpr UINT repeatTimer = 0x5B;
constexpr UINT firstRepeat = 400, nextRepeats = 50; // ms

bool vertical(HWND h)
{
    return styleOf(h) & SBS_VERT;
}

int along(HWND h, Point p)
{
    return vertical(h) ? p.y : p.x;
}

} // namespace

// The bar's parts, measured along it.
struct ScrollBar::Layout {
    int length = 0;    // of the whole bar
    int thickness = 0;
    int arrow = 0;     // length of each arrow box
    int trackStart = 0, trackEnd = 0; // where the thumb may go; its ends overlap the arrows' inner lines
    int span = 0;      // the thumb's travel in pixels
    int thumb = -1;    // the thumb's leading edge; -1 when there is no thumb
};

ScrollBar *scrollBarOf(HWND h)
{
    return stateOf<ScrollBar>(h);
}

ScrollBar::Layout ScrollBar::layoutOf(HWND h) const
{
    RECT c;
    GetClientRect(h, &c);
    Layout l;
    l.length = vertical(h) ? c.bottom : c.right;
    l.thickness = vertical(h) ? c.right : c.bottom;
    l.arrow = std::min(metrics::scrollArrow, l.length / 2);
    l.trackStart = l.arrow - 1;
    l.trackEnd = l.length - l.arrow + 1;
    l.span = l.trackEnd - l.trackStart - l.arrow;
    if (maximum > minimum && l.span >= 0) {
        l.thumb = dragging ? dragPixel : pixelOfPosition(l, position);
    }
    return l;
}

int ScrollBar::pixelOfPosition(const Layout &l, int p) const
{
    return l.trackStart + int((long(p - minimum) * l.span) / (maximum - minimum));
}

int ScrollBar::positionAtPixel(HWND h, int edge) const
{
    Layout l = layoutOf(h);
    if (l.span <= 0 || maximum <= minimum) return minimum;
    // The position whose thumb, placed as paint places it, lies nearest the
    // edge; the estimate is off by at most one either way.
    const long offset = std::clamp(edge - l.trackStart, 0, l.span);
    const int estimate = minimum + int((offset * (maximum - minimum) + l.span / 2) / l.span);
    int best = estimate;
    for (int p = std::max(minimum, estimate - 1); p <= std::min(maximum, estimate + 1); ++p)
        if (std::abs(pixelOfPosition(l, p) - edge) < std::abs(pixelOfPosition(l, best) - edge)) best = p;
    return best;
}

void ScrollBar::paint(HWND h, HDC dc)
{
    const Layout l = layoutOf(h);
    const bool vert = vertical(h);
    // Rectangles are worked out along/across and turned for a vertical bar.
    auto box = [vert](int a0, int c0, int a1, int c1) {
        return vert ? RECT{c0, a0, c1, a1} : RECT{a0, c0, a1, c1};
    };
    const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    HBRUSH frameBrush = CreateSolidBrush(black);
    auto button = [&](RECT r, bool pressed) {
        FrameRect(dc, &r, frameBrush);
        InflateRect(&r, -1, -1);
        buttonFace(dc, r, pressed);
    };
    // A black triangle pointing back (up or left) or forward, centred on the box.
    auto triangle = [&](int a0, bool forward, bool pressed) {
        const int half = std::clamp((l.thickness - 4) / 4, 1, 3);
        const int tipAlong = a0 + (l.arrow - (half + 1)) / 2 + (forward ? half : 0) + (pressed ? 1 : 0);
        const int middle = l.thickness / 2 - (l.thickness % 2 ? 0 : 1) + (pressed ? 1 : 0);
        for (int k = 0; k <= half; ++k) {
            const int a = forward ? tipAlong - k : tipAlong + k;
            RECT r = box(a, middle - k, a + 1, middle + k + 1);
            fillSolid(dc, r, black);
        }
    };

    HBRUSH track = askColours(h, dc, CTLCOLOR_SCROLLBAR);
    RECT whole = box(0, 0, l.length, l.thickness);
    FrameRect(dc, &whole, frameBrush);
    RECT inside = box(l.arrow, 1, l.length - l.arrow, l.thickness - 1);
    FillRect(dc, &inside, track);

    const bool backDown = held == Part::LineBack && partAt(h, pointer) == Part::LineBack;
    const bool forwardDown = held == Part::LineForward && partAt(h, pointer) == Part::LineForward;
    button(box(0, 0, l.arrow, l.thickness), backDown);
    triangle(0, false, backDown);
    button(box(l.length - l.arrow, 0, l.length, l.thickness), forwardDown);
    triangle(l.length - l.arrow, true, forwardDown);
    if (l.thumb >= 0) button(box(l.thumb, 0, l.thumb + l.arrow, l.thickness), false);
    DeleteObject(frameBrush);
}

void ScrollBar::redraw(HWND h)
{
    redrawNow(h, [&](HDC dc) { paint(h, dc); });
}

ScrollBar::Part ScrollBar::partAt(HWND h, Point p) const
{
    const Layout l = layoutOf(h);
    const int a = along(h, p), c = vertical(h) ? p.x : p.y;
    if (c < 0 || c >= l.thickness || a < 0 || a >= l.length) return Part::None;
    if (a < l.arrow) return Part::LineBack;
    if (a >= l.length - l.arrow) return Part::LineForward;
    if (l.thumb < 0) return Part::None;
    if (a < l.thumb) return Part::PageBack;
    if (a >= l.thumb + l.arrow) return Part::PageForward;
    return Part::Thumb;
}

void ScrollBar::send(HWND h, int code, int pos)
{
    Window *w = windows().get(h);
    if (!w || !w->isChild()) return;
    windows().send(w->parent, vertical(h) ? WM_VSCROLL : WM_HSCROLL, WPARAM(code), MAKELPARAM(pos, h));
}

void ScrollBar::setPosition(HWND h, int p, bool draw)
{
    position = maximum > minimum ? std::clamp(p, minimum, maximum) : minimum;
    if (draw) redraw(h);
}

void ScrollBar::setRange(HWND h, int low, int high, bool draw)
{
    minimum = low;
    maximum = std::max(low, high);
    setPosition(h, position, draw);
}

void ScrollBar::press(HWND h, Point p)
{
    pointer = p;
    held = partAt(h, p);
    switch (held) {
    case Part::None: return;
    case Part::Thumb: {
        const Layout l = layoutOf(h);
        dragging = true;
        dragOffset = along(h, p) - l.thumb;
        dragPixel = dragStartPixel = l.thumb;
        dragPosition = startPosition = position;
        break;
    }
    default:
        repeating = false;
        repeat(h);
        SetTimer(h, repeatTimer, firstRepeat, nullptr);
        break;
    }
    SetCapture(h);
    redraw(h);
}

void ScrollBar::repeat(HWND h)
{
    // Repeats only while the pointer stays on the part first pressed; a page
    // step stops once the thumb has come up to the pointer.
    if (partAt(h, pointer) != held) return;
    switch (held) {
    case Part::LineBack: send(h, SB_LINEUP); break;
    case Part::LineForward: send(h, SB_LINEDOWN); break;
    case Part::PageBack: send(h, SB_PAGEUP); break;
    case Part::PageForward: send(h, SB_PAGEDOWN); break;
    default: break;
    }
}

// Tracking starts from the position the thumb showed when it was taken, and
// changes only when the thumb's pixel does: reading a position back from a
// pixel can differ from the position that put the thumb there.
void ScrollBar::drag(HWND h, Point p)
{
    const Layout l = layoutOf(h);
    const int before = dragPosition;
    dragPixel = std::clamp(along(h, p) - dragOffset, l.trackStart, l.trackStart + std::max(l.span, 0));
    dragPosition = dragPixel == dragStartPixel ? startPosition : positionAtPixel(h, dragPixel);
    redraw(h);
    if (dragPosition != before) send(h, SB_THUMBTRACK, dragPosition);
}

void ScrollBar::finish(HWND h)
{
    if (held == Part::None) return;
    KillTimer(h, repeatTimer);
    if (GetCapture() == h) ReleaseCapture();
    const bool wasDragging = dragging;
    const int dropped = dragPosition;
    held = Part::None;
    dragging = false;
    if (wasDragging) send(h, SB_THUMBPOSITION, dropped);
    send(h, SB_ENDSCROLL);
    redraw(h);
}

LRESULT ScrollBar::handle(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    if (handleFontMessage(h, *this, message, wParam, lParam, r)) return r;
    const Point p{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
    switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if ((styleOf(h) & WS_TABSTOP) && GetFocus() != h) SetFocus(h);
        if (held == Part::None) press(h, p);
        return 0;
    case WM_MOUSEMOVE:
        if (held == Part::None) return 0;
        pointer = p;
        if (dragging)
            drag(h, p);
        else if (held == Part::LineBack || held == Part::LineForward)
            redraw(h); // the arrow comes up while the pointer is off it
        return 0;
    case WM_TIMER:
        if (wParam != repeatTimer || held == Part::None || dragging) return 0;
        if (!repeating) {
            repeating = true;
            SetTimer(h, repeatTimer, nextRepeats, nullptr);
        }
        repeat(h);
        return 0;
    case WM_LBUTTONUP: finish(h); return 0;
    case WM_CANCELMODE:
    case WM_KILLFOCUS: finish(h); return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT:
        case VK_UP: send(h, SB_LINEUP); break;
        case VK_RIGHT:
        case VK_DOWN: send(h, SB_LINEDOWN); break;
        case VK_PRIOR: send(h, SB_PAGEUP); break;
        case VK_NEXT: send(h, SB_PAGEDOWN); break;
        case VK_HOME: send(h, SB_TOP); break;
        case VK_END: send(h, SB_BOTTOM); break;
        default: break;
        }
        return 0;
    case WM_KEYUP:
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: send(h, SB_ENDSCROLL); break;
        default: break;
        }
        return 0;
    case WM_ENABLE: redraw(h); return 0;
    default: return DefWindowProc(h, message, wParam, lParam);
    }
}

void registerScrollBarClass()
{
    registerControlClass("SCROLLBAR", controlProc<ScrollBar>, IDC_ARROW);
}

} // namespace platform::controls

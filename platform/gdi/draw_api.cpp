// Drawing through device contexts: blits, pattern fills, rectangles, lines
// and single pixels.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "core/context.h"
#include "gdi/brush.h"
#include "gdi/device_context.h"
#include "gdi/gdi_state.h"
#include "gdi/raster.h"

using namespace platform;

namespace {

// colorrefFromRgb() leaves the top byte zero, so no colour it returns can be mistaken for this
// value.
constexpr COLORREF invalidColour = 0xFFFFFFFF;

// A rectangle given by corner and extent, where a negative extent reaches
// back from the corner: x = 10 with width -4 covers columns 6 to 9.
Rect spanOf(int x, int y, int width, int height)
{
    // The corner moves before the sign is flipped; in the other order x = 10 with width -4 would
    // start at 14 instead of 6.
    if (width < 0) x += width, width = -width;
    if (height < 0) y += height, height = -height;
    return Rect::ofSize(x, y, width, height);
}

// The outline of r, one pixel wide, each pixel painted once.
void frame(const DrawTarget &t, const Rect &r, uint32_t rgb)
{
    if (r.empty()) return;
    raster::fill(t, {r.left, r.top, r.right, r.top + 1}, raster::rop::patCopy, rgb);
    // A rectangle one row high is finished already, as its top and bottom edges are the same row.
    if (r.height() > 1) raster::fill(t, {r.left, r.bottom - 1, r.right, r.bottom}, raster::rop::patCopy, rgb);
    // The sides leave out the corner rows drawn above. A 3 by 3 frame thus paints 3 + 3 + 1 + 1 =
    // 8 pixels, and one a single column wide skips the right side, which would be the left again.
    if (r.height() > 2) {
        raster::fill(t, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, raster::rop::patCopy, rgb);
        if (r.width() > 1)
            raster::fill(t, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, raster::rop::patCopy, rgb);
    }
}

Rect toRect(const RECT &r)
{
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

extern "C" {

// Source and pattern are looked up only when the raster operation uses them, so source may be null
// for an operation that ignores it. Failures return before any pixel is written.
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
    GdiState &gdi = gdiState();
    const DeviceContext *d = gdi.dc(dest);
    if (!d) return FALSE;
    const uint8_t code = raster::ropIndex(rop);
    const DeviceContext *s = nullptr;
    if (raster::usesSource(code) && !(s = gdi.dc(source))) return FALSE;

    raster::Blit b;
    b.dest = spanOf(x, y, width, height);
    // The source corner moves by as much as spanOf() moved the destination: x = 10, width = -4 and
    // sx = 50 give a left edge of 6 and a source column of 50 + 6 - 10 = 46.
    b.source = {sx + b.dest.left - x, sy + b.dest.top - y};
    b.rop = code;
    if (raster::usesPattern(code)) {
        const Brush &brush = gdi.brushOf(*d);
        // A null brush paints nothing and counts as success, even if the source is valid.
        if (brush.isNull()) return TRUE;
        // Brush and DC colours are COLORREFs with red in the low byte, while the raster code takes
        // 0x00RRGGBB: 0x000000FF becomes 0xFF0000.
        b.pattern = rgbFromColorref(brush.colour);
    }
    b.colours.background = rgbFromColorref(d->bkColour);
    b.colours.text = rgbFromColorref(d->textColour);

    const DrawTarget &dt = d->target();
    // There is no bitmap when a memory DC's handle names none, or when a window DC has no way to
    // resolve its target.
    if (!dt.bitmap) return FALSE;
    if (!s) {
        raster::blit(dt, nullptr, b);
        return TRUE;
    }
    const DrawTarget &st = s->target(); // the same object as dt when source is dest
    if (!st.bitmap) return FALSE;
    b.colours.sourceBackground = rgbFromColorref(s->bkColour);
    raster::blit(dt, &st, b);
    return TRUE;
}

// Operations that need a source are refused, since there is none to give. A null brush matters
// only if the operation uses the pattern; otherwise the fill goes ahead and the colour passed
// along plays no part.
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    GdiState &gdi = gdiState();
    const DeviceContext *dc = gdi.dc(hdc);
    const uint8_t code = raster::ropIndex(rop);
    if (!dc || raster::usesSource(code)) return FALSE;
    const Brush &brush = gdi.brushOf(*dc);
    if (raster::usesPattern(code) && brush.isNull()) return TRUE;
    const DrawTarget &t = dc->target();
    if (!t.bitmap) return FALSE;
    raster::fill(t, spanOf(x, y, width, height), code, rgbFromColorref(brush.colour));
    return TRUE;
}

// The corners are used as given, not put in order as Rectangle() does. A null brush draws nothing
// but still returns 1; 0 means a bad handle or a null rect.
int WINAPI FillRect(HDC hdc, LPCRECT rect, HBRUSH hbrush)
{
    GdiState &gdi = gdiState();
    const DeviceContext *dc = gdi.dc(hdc);
    const Brush *brush = gdi.brush(hbrush);
    if (!dc || !rect || !brush) return 0;
    if (brush->isNull()) return 1;
    const DrawTarget &t = dc->target();
    raster::fill(t, toRect(*rect), raster::rop::patCopy, rgbFromColorref(brush->colour));
    return 1;
}

int WINAPI FrameRect(HDC hdc, LPCRECT rect, HBRUSH hbrush)
{
    GdiState &gdi = gdiState();
    const DeviceContext *dc = gdi.dc(hdc);
    const Brush *brush = gdi.brush(hbrush);
    if (!dc || !rect || !brush) return 0;
    if (brush->isNull()) return 1;
    frame(dc->target(), toRect(*rect), rgbFromColorref(brush->colour));
    return 1;
}

// Fill and outline do not overlap. For 0, 0, 10, 10 the pen covers the border of columns 0 to 9
// and the brush columns 1 to 8; with a null pen the brush covers 0 to 8.
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    GdiState &gdi = gdiState();
    const DeviceContext *dc = gdi.dc(hdc);
    if (!dc) return FALSE;
    // The corners may come in either order, but the insets below need left and top to be the
    // smaller.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const Rect r{left, top, right, bottom};
    const Pen &pen = gdi.penOf(*dc);
    const Brush &brush = gdi.brushOf(*dc);
    const DrawTarget &t = dc->target();
    // Without a pen the filled area is one pixel narrower and shorter.
    const Rect inside = pen.isNull() ? Rect{left, top, right - 1, bottom - 1}
                                     : Rect{left + 1, top + 1, right - 1, bottom - 1};
    if (!brush.isNull())
        raster::fill(t, inside, raster::rop::patCopy, rgbFromColorref(brush.colour));
    if (!pen.isNull()) frame(t, r, rgbFromColorref(pen.colour));
    return TRUE;
}

// The old position comes back with x in the low word and y in the high one, each cut to 16 bits. A
// bad handle returns 0, which is also what a previous position of (0, 0) gives.
DWORD WINAPI MoveTo(HDC hdc, int x, int y)
{
    DeviceContext *dc = gdiState().dc(hdc);
    if (!dc) return 0;
    const Point previous = std::exchange(dc->penPosition, Point{x, y});
    return DWORD(MAKELONG(previous.x, previous.y));
}

BOOL WINAPI LineTo(HDC hdc, int x, int y)
{
    GdiState &gdi = gdiState();
    DeviceContext *dc = gdi.dc(hdc);
    if (!dc) return FALSE;
    const Pen &pen = gdi.penOf(*dc);
    if (!pen.isNull()) raster::line(dc->target(), dc->penPosition, {x, y}, rgbFromColorref(pen.colour));
    // The position moves even when a null pen draws nothing, so a chain of lines continues from
    // the right point.
    dc->penPosition = {x, y};
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF colour)
{
    const DeviceContext *dc = gdiState().dc(hdc);
    if (!dc) return invalidColour;
    auto set = raster::setPixel(dc->target(), {x, y}, rgbFromColorref(colour));
    // The result is the colour the raster code reports, which need not be the one asked for.
    return set ? colorrefFromRgb(*set) : invalidColour;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y)
{
    const DeviceContext *dc = gdiState().dc(hdc);
    if (!dc) return invalidColour;
    auto got = raster::getPixel(dc->target(), {x, y});
    return got ? colorrefFromRgb(*got) : invalidColour;
}

} // extern "C"

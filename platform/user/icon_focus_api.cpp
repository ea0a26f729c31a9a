// USER's drawing calls: icons and the dotted focus rectangle.
#include <windows.h>

#include "core/context.h"
#include "gdi/bitmap.h"
#include "gdi/device_context.h"
#include "gdi/gdi_state.h"
#include "gdi/icon.h"
#include "gdi/raster.h"

using namespace platform;

namespace {

// Takes device coordinates. The bounds are tested as well as the clip, since a pixel is read or
// set only after this test.
bool writable(const DrawTarget &t, Point p)
{
    return p.x >= 0 && p.y >= 0 && p.x < t.bitmap->width() && p.y < t.bitmap->height() && t.clip.contains(p);
}

// Reports a drawn area piece by piece, cut to each clip rectangle, so the bitmap hears only of
// parts that drawing could reach.
void recordChange(const DrawTarget &t, const Rect &device)
{
    for (const Rect &c : t.clip.rects()) {
        Rect r = c.intersect(device);
        if (!r.empty()) t.bitmap->written(r);
    }
}

} // namespace

extern "C" {

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon)
{
    const DeviceContext *dc = gdiState().dc(hdc);
    const Icon *image = context().handles.getAs<Icon>(icon, ObjectKind::Icon);
    if (!dc || !image) return FALSE;
    const DrawTarget &t = dc->target();
    if (!t.bitmap) return FALSE;
    Bitmap &bm = *t.bitmap;
    const int left = x + t.origin.x, top = y + t.origin.y;
    for (int iy = 0; iy < image->height(); ++iy)
        for (int ix = 0; ix < image->width(); ++ix) {
            const Point p{left + ix, top + iy};
            if (!writable(t, p)) continue;
            // (screen AND mask) XOR image
            uint32_t rgb = image->colour(ix, iy);
            // An opaque pixel simply replaces the screen's. A transparent one is XORed with it, so
            // colour 0 keeps the screen as it was and 0xFFFFFF inverts it.
            if (image->transparent(ix, iy)) rgb ^= bm.rgb(p.x, p.y);
            bm.setPixel(p.x, p.y, raster::nearestPixel(bm.bitsPixel(), rgb));
        }
    recordChange(t, Rect::ofSize(left, top, image->width(), image->height()));
    return TRUE;
}

void WINAPI DrawFocusRect(HDC hdc, LPCRECT rect)
{
    const DeviceContext *dc = gdiState().dc(hdc);
    if (!dc || !rect || rect->right <= rect->left || rect->bottom <= rect->top) return;
    const DrawTarget &t = dc->target();
    if (!t.bitmap) return;
    Bitmap &bm = *t.bitmap;
    const Rect r = Rect{rect->left, rect->top, rect->right, rect->bottom}.offset(t.origin.x, t.origin.y);
    // XOR with the mask undoes itself: in a 4-bit bitmap pixel 3 becomes 12, and 12 becomes 3
    // again.
    const uint32_t mask = bm.bitsPixel() == 1 ? 1 : bm.bitsPixel() == 4 ? 0xF : 0xFFFFFF;
    // Every other pixel of the outline is inverted, in a pattern fixed to the
    // device, so drawing the same rectangle again takes it away.
    auto invert = [&](int px, int py) {
        if (((px + py) & 1) == 0 && writable(t, {px, py})) bm.setPixel(px, py, bm.pixel(px, py) ^ mask);
    };
    for (int px = r.left; px < r.right; ++px) {
        invert(px, r.top);
        // In a rectangle one pixel high both rows are the same, and inverting it twice would leave
        // nothing to see. The columns below have the same test for a width of one.
        if (r.bottom - 1 > r.top) invert(px, r.bottom - 1);
    }
    // The corners were done with the rows, so the columns start and end one pixel further in.
    for (int py = r.top + 1; py < r.bottom - 1; ++py) {
        invert(r.left, py);
        if (r.right - 1 > r.left) invert(r.right - 1, py);
    }
    // The four edges are reported one by one, as the inside has not changed.
    recordChange(t, {r.left, r.top, r.right, r.top + 1});
    recordChange(t, {r.left, r.bottom - 1, r.right, r.bottom});
    recordChange(t, {r.left, r.top, r.left + 1, r.bottom});
    recordChange(t, {r.right - 1, r.top, r.right, r.bottom});
}

} // extern "C"

// GDI objects and DC attributes: stock objects, memory DCs, bitmaps, brushes,
// pens, colours, device capabilities, and the rectangle helpers.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/context.h"
#include "gdi/bitmap.h"
#include "gdi/brush.h"
#include "gdi/device_context.h"
#include "gdi/gdi_state.h"

using namespace platform;

namespace {

// The setters below keep just the low 24 bits of a colour, so nothing they store can equal this
// failure value.
constexpr COLORREF invalidColour = 0xFFFFFFFF;
constexpr int largestSide = 0x7FFF;
// 4096 x 4096 pixels is exactly 1 << 24 and still allowed; 4097 x 4096 is refused.
constexpr long largestArea = 1L << 24;

// What GetObject gives for brushes and pens.
struct LogBrush {
    UINT style;
    COLORREF colour;
    int hatch;
};
struct LogPen {
    UINT style;
    POINT width;
    COLORREF colour;
};

// Fills a bitmap from device-dependent bits: rows top-down, each padded to a
// whole number of 16-bit words; 1 bit per pixel with the leftmost pixel in the
// high bit, 4 bits with the leftmost in the high nibble, 24 bits as blue,
// green, red bytes.
void loadBits(Bitmap &b, const uint8_t *bits)
{
    // Storage of kind Bits takes each row whole, padding included. Other depths go pixel by pixel:
    // at 4 bits a byte 0xA3 gives 0xA to the even x and 0x3 to the odd one, and at 24 bits the
    // bytes 0x10, 0x20, 0x30 become 0x302010.
    for (int y = 0; y < b.height(); ++y) {
        const uint8_t *row = bits + std::size_t(y) * std::size_t(b.widthBytes());
        if (b.storage() == Bitmap::Storage::Bits) {
            std::memcpy(b.bits(y), row, std::size_t(b.widthBytes())); // kept in this very form
            continue;
        }
        for (int x = 0; x < b.width(); ++x) {
            if (b.bitsPixel() == 4) {
                b.setPixel(x, y, (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
            } else {
                const uint8_t *p = row + 3 * x;
                b.setPixel(x, y, uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
        }
    }
}

HBITMAP makeBitmap(int width, int height, int bitsPixel, const void *bits)
{
    if (width <= 0 || height <= 0 || width > largestSide || height > largestSide) return 0;
    // The side limits have to be checked first: they hold the product to 32767 * 32767, which fits
    // even a 32-bit long.
    if (long(width) * height > largestArea) return 0;
    auto b = std::make_unique<Bitmap>(width, height, bitsPixel);
    // With null bits the bitmap keeps whatever content its constructor gave it.
    if (bits) loadBits(*b, static_cast<const uint8_t *>(bits));
    return context().handles.add(std::move(b));
}

// A memory DC draws at the depth of its bitmap; the screen and window DCs at 24 bits.
bool isMonochrome(const DeviceContext &dc)
{
    // The type decides before the bitmap is looked up, so a DC that is not a memory DC never
    // counts as monochrome. A memory DC whose bitmap handle no longer resolves does not either,
    // and is treated as 24-bit.
    if (dc.type != DeviceContext::Type::Memory) return false;
    const Bitmap *b = gdiState().bitmap(dc.bitmap);
    return b && b->isMonochrome();
}

// A null destination asks for the size needed. Otherwise at most buffer bytes are copied, so a
// short buffer gets the leading part of the structure and the return value tells how much.
int copyOut(const void *from, int size, int buffer, void *to)
{
    if (!to) return size;
    if (buffer <= 0) return 0;
    int n = std::min(size, buffer);
    std::memcpy(to, from, std::size_t(n));
    return n;
}

} // namespace

extern "C" {

HGDIOBJ WINAPI GetStockObject(int index)
{
    return gdiState().stock(index);
}

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    GdiState &gdi = gdiState();
    // A null hdc is accepted. Any other must be a live DC, but nothing is taken from it: the new
    // DC starts out the same either way.
    if (hdc && !gdi.dc(hdc)) return 0;
    if (context().faults.shouldFail("CreateCompatibleDC")) return 0;
    auto dc = std::make_unique<DeviceContext>(DeviceContext::Type::Memory);
    // The default bitmap is shared by new memory DCs and its selections count is not raised here,
    // which matches SelectObject leaving it uncounted.
    dc->bitmap = gdi.defaultBitmap();
    dc->brush = gdi.stock(WHITE_BRUSH);
    dc->pen = gdi.stock(BLACK_PEN);
    return context().handles.add(std::move(dc));
}

BOOL WINAPI DeleteDC(HDC hdc)
{
    GdiState &gdi = gdiState();
    DeviceContext *dc = gdi.dc(hdc);
    if (!dc || dc->type != DeviceContext::Type::Memory) return FALSE;
    // Gives up this DC's claim on its bitmap, without which DeleteObject would go on refusing that
    // bitmap. It must come before remove, while dc can still be read. The test for > 0 keeps the
    // uncounted default bitmap from going negative.
    if (Bitmap *b = gdi.bitmap(dc->bitmap); b && b->selections > 0) --b->selections;
    return context().handles.remove(hdc);
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits)
{
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 24)) return 0;
    if (context().faults.shouldFail("CreateBitmap")) return 0;
    return makeBitmap(width, height, int(bitsPerPixel), bits);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    const DeviceContext *dc = gdiState().dc(hdc);
    if (!dc) return 0;
    if (context().faults.shouldFail("CreateCompatibleBitmap")) return 0;
    // The depth follows the bitmap selected now. A fresh memory DC holds the 1x1 monochrome
    // default, so asking with it gives a 1-bit bitmap; ask with a screen or window DC to get 24
    // bits.
    return makeBitmap(width, height, isMonochrome(*dc) ? 1 : 24, nullptr);
}

// The kind of the object picks which slot of the DC is replaced, and the old handle is returned so
// that the caller can select it back. A dead DC or object, or a kind with no slot, gives 0 and
// changes nothing.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ handle)
{
    GdiState &gdi = gdiState();
    DeviceContext *dc = gdi.dc(hdc);
    Object *object = context().handles.get(handle);
    if (!dc || !object) return 0;

    switch (object->kind()) {
    case ObjectKind::Bitmap: {
        auto *b = static_cast<Bitmap *>(object);
        if (dc->type != DeviceContext::Type::Memory) return 0;
        // Selecting the current bitmap again must leave the count alone, as the DC holds one claim
        // on it however often it is selected.
        if (dc->bitmap == handle) return handle;
        uint16_t previous = dc->bitmap;
        // selections counts the DCs holding a bitmap: the old one loses a claim and the new one
        // gains it. The stock default is skipped, so its count stays at 0.
        if (Bitmap *old = gdi.bitmap(previous); old && old->selections > 0) --old->selections;
        if (!b->isStockDefault) ++b->selections;
        dc->bitmap = handle;
        return previous;
    }
    case ObjectKind::Brush: {
        // A brush may have been deleted while selected. The caller then gets the white stock
        // brush, the one brushOf falls back to, rather than a dead handle. Pens do the same with
        // the black stock pen.
        uint16_t previous = gdi.brush(dc->brush) ? dc->brush : gdi.stock(WHITE_BRUSH);
        dc->brush = handle;
        return previous;
    }
    case ObjectKind::Pen: {
        uint16_t previous = gdi.pen(dc->pen) ? dc->pen : gdi.stock(BLACK_PEN);
        dc->pen = handle;
        return previous;
    }
    case ObjectKind::Font: {
        uint16_t previous = dc->font;
        dc->font = handle;
        return previous;
    }
    default: return 0;
    }
}

BOOL WINAPI DeleteObject(HGDIOBJ handle)
{
    GdiState &gdi = gdiState();
    // Stock objects, the default bitmap among them, report success but stay in the table, since
    // other DCs may be using them.
    if (gdi.isStock(handle)) return TRUE;
    Object *object = context().handles.get(handle);
    if (!object) return FALSE;
    switch (object->kind()) {
    case ObjectKind::Bitmap:
        // A bitmap still selected into a DC is refused; select another one or delete the DC first.
        // Brushes, pens and fonts have no such count and go at once.
        if (static_cast<Bitmap *>(object)->selections > 0) return FALSE;
        [[fallthrough]];
    case ObjectKind::Brush:
    case ObjectKind::Pen:
    case ObjectKind::Font: return context().handles.remove(handle);
    default: return FALSE;
    }
}

// The typed look-ups give null for a handle of another kind, so they are tried in turn until one
// fits. The result is the number of bytes copied, or the full size when buffer is null.
int WINAPI GetObject(HGDIOBJ handle, int size, void *buffer)
{
    GdiState &gdi = gdiState();
    if (const Bitmap *b = gdi.bitmap(handle)) {
        BITMAP bm{0, b->width(), b->height(), b->widthBytes(), 1, BYTE(b->bitsPixel()), nullptr};
        return copyOut(&bm, int(sizeof bm), size, buffer);
    }
    if (const Brush *b = gdi.brush(handle)) {
        LogBrush lb{UINT(b->style), b->colour, 0};
        return copyOut(&lb, int(sizeof lb), size, buffer);
    }
    if (const Pen *p = gdi.pen(handle)) {
        LogPen lp{UINT(p->style), POINT{p->width, 0}, p->colour};
        return copyOut(&lp, int(sizeof lp), size, buffer);
    }
    return 0;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour)
{
    if (context().faults.shouldFail("CreateSolidBrush")) return 0;
    return context().handles.add(std::make_unique<Brush>(Brush::Style::Solid, colour & 0xFFFFFF));
}

HPEN WINAPI CreatePen(int style, int width, COLORREF colour)
{
    if (style < 0 || style > Pen::lastStyle) return 0;
    if (context().faults.shouldFail("CreatePen")) return 0;
    // A width of 0 or less becomes 1, so a pen is at least one pixel wide.
    return context().handles.add(std::make_unique<Pen>(style, std::max(width, 1), colour & 0xFFFFFF));
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF colour)
{
    DeviceContext *dc = gdiState().dc(hdc);
    if (!dc) return invalidColour;
    return std::exchange(dc->bkColour, colour & 0xFFFFFF);
}

COLORREF WINAPI GetBkColor(HDC hdc)
{
    const DeviceContext *dc = gdiState().dc(hdc);
    return dc ? dc->bkColour : invalidColour;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF colour)
{
    DeviceContext *dc = gdiState().dc(hdc);
    if (!dc) return invalidColour;
    return std::exchange(dc->textColour, colour & 0xFFFFFF);
}

COLORREF WINAPI GetTextColor(HDC hdc)
{
    const DeviceContext *dc = gdiState().dc(hdc);
    return dc ? dc->textColour : invalidColour;
}

int WINAPI SetBkMode(HDC hdc, int mode)
{
    DeviceContext *dc = gdiState().dc(hdc);
    // 0 can stand for failure because neither TRANSPARENT (1) nor OPAQUE (2) has that value.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->bkMode, mode);
}

int WINAPI GetDeviceCaps(HDC hdc, int index)
{
    const DeviceContext *dc = gdiState().dc(hdc);
    if (!dc) return 0;
    // Sizes are those of the screen even for a memory DC, and 0 while there is no screen; the DC
    // itself affects just the colour answers.
    const Bitmap *screen = context().screen.get();
    const int width = screen ? screen->width() : 0, height = screen ? screen->height() : 0;
    const bool mono = isMonochrome(*dc);
    constexpr int dpi = 96;
    switch (index) {
    case 0: return 0x030A;                  // DRIVERVERSION
    case 2: return 1;                       // TECHNOLOGY: raster display
    // An inch is 25.4 mm, so the size is width * 25.4 / 96 in whole numbers: 640 pixels give
    // 162560 / 960 = 169.
    case 4: return width * 254 / (dpi * 10); // HORZSIZE, millimetres
    case 6: return height * 254 / (dpi * 10); // VERTSIZE
    case HORZRES: return width;
    case VERTRES: return height;
    case BITSPIXEL: return mono ? 1 : 24;
    case PLANES: return 1;
    case NUMCOLORS: return mono ? 2 : 16;
    case 38: return 0x0001 | 0x0008;        // RASTERCAPS: RC_BITBLT | RC_BITMAP64
    case 40: return 36;                     // ASPECTX: square pixels
    case 42: return 36;                     // ASPECTY
    case 44: return 51;                     // ASPECTXY
    case LOGPIXELSX: return dpi;
    case LOGPIXELSY: return dpi;
    default: return 0;
    }
}

BOOL WINAPI PtInRect(LPCRECT r, POINT p)
{
    // The left and top edges are inside, the right and bottom ones outside: with left 0 and right
    // 10, x = 9 is in and x = 10 is not. Adjoining rectangles thus never share a point.
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

void WINAPI SetRect(LPRECT r, int left, int top, int right, int bottom)
{
    if (r) *r = RECT{left, top, right, bottom};
}

void WINAPI SetRectEmpty(LPRECT r)
{
    if (r) *r = RECT{0, 0, 0, 0};
}

BOOL WINAPI IsRectEmpty(LPCRECT r)
{
    // Reversed edges count as empty too, as does a null pointer.
    return !r || r->right <= r->left || r->bottom <= r->top;
}

BOOL WINAPI IntersectRect(LPRECT out, LPCRECT a, LPCRECT b)
{
    if (!out) return FALSE;
    // Worked out in a local so that out may be the same rectangle as a or b.
    RECT r{0, 0, 0, 0};
    if (a && b) {
        r = RECT{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
        // Rectangles that are apart or just touch leave right <= left or bottom <= top; these
        // become all zeros. Spans 0..10 and 5..20 meet in 5..10, while 0..10 and 10..20 give
        // 10..10, which is empty.
        if (IsRectEmpty(&r)) r = RECT{0, 0, 0, 0};
    }
    *out = r;
    return !IsRectEmpty(out);
}

void WINAPI OffsetRect(LPRECT r, int dx, int dy)
{
    if (!r) return;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

// Each edge moves, so the width changes by 2 * dx and the height by 2 * dy. Negative amounts
// shrink, and can cross the edges: 0..10 with dx = -6 becomes 6..4, which IsRectEmpty reports as
// empty.
void WINAPI InflateRect(LPRECT r, int dx, int dy)
{
    if (!r) return;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
}

} // extern "C"

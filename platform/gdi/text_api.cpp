// Text output in the platform's bitmap faces: TextOut, DrawText and the
// measuring calls.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "gdi/bitmap.h"
#include "gdi/device_context.h"
#include "gdi/font.h"
#include "gdi/gdi_state.h"
#include "gdi/raster.h"
#include "gdi/text_layout.h"

using namespace platform;

namespace {

// One line of text as ink: a width x height mask, 1 where the text colour goes.
struct InkMask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink;

    void set(int x, int y)
    {
        // Ink outside the mask is dropped here, so glyphs and underlines may overhang the cell.
        // Reading has no such test: callers of at must stay inside the mask.
        if (x >= 0 && x < width && y >= 0 && y < height) ink[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 1;
    }
    bool at(int x, int y) const { return ink[std::size_t(y) * std::size_t(width) + std::size_t(x)] != 0; }
};

// Draws the characters from left to right with x as the pen position. underline is the index of
// the character to underline, and -1 matches none.
InkMask inkOf(const BitmapFont &font, std::string_view chars, int underline, bool expandTabs)
{
    InkMask m;
    m.width = text::width(font, chars, expandTabs);
    m.height = font.height();
    m.ink.assign(std::size_t(m.width) * std::size_t(m.height), 0);
    int x = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(chars[i]);
        // The pen position is passed along because the advance of an expanded tab depends on where
        // it starts.
        const int a = text::advance(font, c, x, expandTabs);
        // An expanded tab just moves the pen; without expansion the tab's own glyph is drawn.
        if (!(c == '\t' && expandTabs)) {
            const GlyphBitmap &g = font.glyph(c);
            for (int gy = 0; gy < g.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    if (g.ink(gx, gy)) m.set(x + gx, g.originY + gy);
        }
        // The prefix underline runs one row below the baseline, under the
        // character's ink and not its spacing column.
        if (int(i) == underline)
            for (int ux = 0; ux < std::max(a - 1, 1); ++ux) m.set(x + ux, font.ascent() + 1);
        x += a;
    }
    return m;
}

// Paints a mask at logical (x, y): ink in the text colour, and the rest of the
// cell in the background colour when the DC is opaque.  clip, when given, is
// in logical coordinates too.
void paint(const DeviceContext &dc, const DrawTarget &t, const InkMask &m, int x, int y, const Rect *clip)
{
    if (!t.bitmap || m.width <= 0) return;
    Bitmap &bm = *t.bitmap;
    // Clipping is done in logical coordinates first, then the area moves to device coordinates to
    // be cut to the bitmap.
    Rect area = Rect::ofSize(x, y, m.width, m.height);
    if (clip) area = area.intersect(*clip);
    area = area.offset(t.origin.x, t.origin.y).intersect({0, 0, bm.width(), bm.height()});
    if (area.empty()) return;
    const uint32_t ink = raster::nearestPixel(bm.bitsPixel(), rgbFromColorref(dc.textColour));
    const uint32_t paper = raster::nearestPixel(bm.bitsPixel(), rgbFromColorref(dc.bkColour));
    const bool opaque = dc.bkMode == OPAQUE;
    // Taken from x and y rather than from the clipped area, so text cut at the left still reads
    // the right columns: with x -3 and origin 0, device column 0 reads mask column 3.
    const int mx = x + t.origin.x, my = y + t.origin.y; // device position of the mask
    for (const Rect &c : t.clip.rects()) {
        const Rect r = c.intersect(area);
        if (r.empty()) continue;
        for (int py = r.top; py < r.bottom; ++py)
            for (int px = r.left; px < r.right;) {
                // A run of ink, or of paper, at a time.
                const bool inked = m.at(px - mx, py - my);
                // The run stops at the clip rectangle's edge, which also keeps the mask reads in
                // range.
                int end = px + 1;
                while (end < r.right && m.at(end - mx, py - my) == inked) ++end;
                if (inked || opaque) bm.fillSpan(py, px, end - px, inked ? ink : paper);
                px = end;
            }
        // The whole rectangle is reported, including paper left untouched in transparent mode.
        bm.written(r);
    }
}

// A negative count means the text runs to its terminating zero; a null pointer gives empty text
// whatever the count.
std::string_view viewOf(LPCSTR s, int count)
{
    if (!s) return {};
    return count < 0 ? std::string_view(s) : std::string_view(s, std::size_t(count));
}

} // namespace

extern "C" {

BOOL WINAPI TextOut(HDC hdc, int x, int y, LPCSTR s, int count)
{
    const DeviceContext *dc = gdiState().dc(hdc);
    // A null string is accepted when there is nothing to draw, and the call then succeeds.
    if (!dc || (!s && count > 0)) return FALSE;
    const BitmapFont &font = faceOf(*dc);
    // The count is raised to 0 first, so a negative one draws nothing instead of making viewOf
    // look for a terminator.
    paint(*dc, dc->target(), inkOf(font, viewOf(s, std::max(count, 0)), -1, false), x, y, nullptr);
    return TRUE;
}

DWORD WINAPI GetTextExtent(HDC hdc, LPCSTR s, int count)
{
    const DeviceContext *dc = gdiState().dc(hdc);
    if (!dc) return 0;
    const BitmapFont &font = faceOf(*dc);
    // Width goes in the low word and height in the high word: 40 by 16 is 0x00100028. Each is cut
    // to 16 bits.
    return DWORD(MAKELONG(text::width(font, viewOf(s, std::max(count, 0)), false), font.height()));
}

BOOL WINAPI GetTextMetrics(HDC hdc, LPTEXTMETRIC tm)
{
    const DeviceContext *dc = gdiState().dc(hdc);
    if (!dc || !tm) return FALSE;
    // Without a font object in the DC, the metrics come from the face that faceOf picks, and the
    // weight is given as 700.
    const Font *f = fontObject(dc->font);
    const BitmapFont &font = f ? f->face : faceOf(*dc);
    int widest = 0;
    // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
    // not end.
    for (int c = 0x20; c <= 0xFF; ++c) widest = std::max(widest, font.glyph(static_cast<unsigned char>(c)).advance);
    *tm = TEXTMETRIC{};
    tm->tmHeight = font.height();
    tm->tmAscent = font.ascent();
    tm->tmDescent = font.descent();
    tm->tmInternalLeading = font.descent(); // as the Windows faces of these sizes have it
    tm->tmAveCharWidth = font.averageWidth();
    tm->tmMaxCharWidth = widest;
    tm->tmWeight = f ? f->weight : 700;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x80;
    tm->tmBreakChar = ' ';
    tm->tmPitchAndFamily = 0x21; // variable pitch, Swiss
    tm->tmCharSet = 0;           // ANSI
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    return TRUE;
}

int WINAPI DrawText(HDC hdc, LPCSTR s, int count, LPRECT rect, UINT format)
{
    const DeviceContext *dc = gdiState().dc(hdc);
    if (!dc || !rect) return 0;
    const BitmapFont &font = faceOf(*dc);
    // Unlike in TextOut, the count is passed on unchanged, so a negative one selects
    // zero-terminated text.
    const std::string_view source = viewOf(s, count);
    const int boxWidth = rect->right - rect->left;
    const std::vector<text::Line> lines = text::layout(font, source, format, boxWidth);
    const int lineHeight = font.height();
    const int height = lineHeight * int(lines.size());

    // Measuring paints nothing: left and top stay, while right and bottom are moved to fit the
    // widest line and the total height. Lines have been broken by then, using the width the
    // caller's rectangle had on entry.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const text::Line &l : lines) widest = std::max(widest, l.width);
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }

    const Rect box{rect->left, rect->top, rect->right, rect->bottom};
    int y = box.top;
    // Vertical placement applies to single-line text alone. A 16-pixel line centred in a box 100
    // high starts 42 below its top; in a box lower than the line it starts above the top, and the
    // clip below cuts it.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = box.top + (box.height() - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = box.bottom - lineHeight;
    }
    const DrawTarget t = dc->target();
    // The box is in logical coordinates, as paint expects of its clip.
    const Rect *clip = (format & DT_NOCLIP) ? nullptr : &box;
    for (const text::Line &l : lines) {
        int x = box.left;
        // Each line is placed by its own width, so centred or right-aligned lines start at
        // different columns.
        if (format & DT_CENTER) x = box.left + (box.width() - l.width) / 2;
        else if (format & DT_RIGHT) x = box.right - l.width;
        paint(*dc, t, inkOf(font, l.chars, l.underline, format & DT_EXPANDTABS), x, y, clip);
        y += lineHeight;
    }
    // The height of all lines, whether or not the box cut some of them off.
    return height;
}

} // extern "C"

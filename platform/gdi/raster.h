// The pixel engine behind BitBlt, PatBlt and the drawing calls: raster
// operations between two DrawTargets, fills, single pixels and lines.
//
// Rectangles and points are in the targets' logical coordinates; the engine
// moves them by the target's origin and clips them to its bitmap and its clip
// region (and, for a source, to the source bitmap), and tells the bitmap what
// it wrote.  Colours are 0x00RRGGBB.
#pragma once

#include <cstdint>
#include <optional>

#include "device_context.h"

namespace platform::raster {

// A raster operation is the index byte of its 32-bit code: bit (P << 2 | S << 1 | D)
// of the index is the result for pattern bit P, source bit S, destination bit D.
constexpr uint8_t ropIndex(uint32_t code) { return uint8_t(code >> 16); }
constexpr bool usesSource(uint8_t rop) { return (((rop >> 2) ^ rop) & 0x33) != 0; }
constexpr bool usesPattern(uint8_t rop) { return (((rop >> 4) ^ rop) & 0x0F) != 0; }

namespace rop {
constexpr uint8_t blackness = 0x00, notSrcErase = 0x11, notSrcCopy = 0x33, srcErase = 0x44, dstInvert = 0x55,
                  patInvert = 0x5A, srcInvert = 0x66, srcAnd = 0x88, mergePaint = 0xBB, mergeCopy = 0xC0,
                  srcCopy = 0xCC, srcPaint = 0xEE, patCopy = 0xF0, whiteness = 0xFF;
}

// How a blit turns source pixels into destination pixels when the depths differ.
struct Colours {
    uint32_t sourceBackground = 0xFFFFFF; // colour to monochrome: exactly this becomes 1, all else 0
    uint32_t background = 0xFFFFFF;       // monochrome to colour: 1 becomes this
    uint32_t text = 0x000000;             // ... and 0 becomes this
};

struct Blit {
    Rect dest;            // on the destination
    Point source;         // where dest's top-left corner reads from on the source
    uint8_t rop = rop::srcCopy;
    uint32_t pattern = 0; // the brush colour, for operations that use it
    Colours colours;
};

// src is only read when the operation uses a source, and may then not be null.
void blit(const DrawTarget &dst, const DrawTarget *src, const Blit &b);
// An operation without source over r.
void fill(const DrawTarget &dst, const Rect &r, uint8_t rop, uint32_t pattern);

// The value a pixel of this depth takes for a colour: the colour itself at 24
// bits, the nearest palette entry at 4, white (1) or black (0) by brightness at 1.
uint32_t nearestPixel(int bitsPixel, uint32_t rgb);

// Sets one pixel to the nearest colour and gives the colour set; nothing when clipped.
std::optional<uint32_t> setPixel(const DrawTarget &t, Point p, uint32_t rgb);
std::optional<uint32_t> getPixel(const DrawTarget &t, Point p);
// A 1-pixel line from `from` up to, but not including, `to`.
void line(const DrawTarget &t, Point from, Point to, uint32_t rgb);

} // namespace platform::raster

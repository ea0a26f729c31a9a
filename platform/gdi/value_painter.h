// The raster engine's general path: pixels read and written as their values
// (see Bitmap), row segment by row segment.  Slow, but exact for every
// operation, every pair of depths and every storage; the engine takes it for
// what its kernels on packed rows and indices do not cover.
#pragma once

#include "raster.h"

namespace platform::raster {

// The value mask of a depth: every bit a pixel value may have.
constexpr uint32_t valueMask(int bitsPixel) { return bitsPixel == 1 ? 0x1 : bitsPixel == 4 ? 0xF : 0xFFFFFF; }

// Blit b over the device rectangle r of db (inside it), source pixel
// (x + dx, y + dy) of sb for destination pixel (x, y); sb is null for
// operations without source.
void paintValues(Bitmap &db, const Bitmap *sb, const Rect &r, int dx, int dy, const Blit &b);

} // namespace platform::raster

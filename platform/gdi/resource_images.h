// The pictures of bitmap and icon resources: device-independent bitmaps
// (header, colour table, pixel rows) decoded into GDI objects.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "gdi/bitmap.h"
#include "gdi/icon.h"

namespace platform {

// A bitmap resource (1, 4, 8, 24 or 32 bits per pixel, uncompressed, either
// row order).  A 1-bit picture whose colours are black and white becomes a
// monochrome bitmap (1 where white); any other picture a 24-bit one.
// Null when the data is malformed or of an unsupported kind.
std::unique_ptr<Bitmap> bitmapFromDib(std::span<const uint8_t> dib);

// The id of the image of an icon group that suits a 32 x 32 icon best: the
// size nearest to it, then the most colours.
std::optional<uint16_t> bestIconImage(std::span<const uint8_t> group);

// An icon image resource: a DIB of twice the icon's height holding the
// colour rows followed by the 1-bit mask rows.
std::unique_ptr<Icon> iconFromDib(std::span<const uint8_t> dib);

} // namespace platform

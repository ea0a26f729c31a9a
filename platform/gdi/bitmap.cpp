#include "bitmap.h"

#include <array>

#include "core/context.h"

namespace platform {

namespace {

constexpr std::array<uint32_t, 16> palette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

} // namespace

Bitmap::Bitmap(int width, int height, int bitsPixel)
    : Object(ObjectKind::Bitmap), width_(width), height_(height), bitsPixel_(bitsPixel),
      pixels_(std::size_t(width) * std::size_t(height), 0)
{
}

uint32_t Bitmap::rgb(int x, int y) const
{
    uint32_t v = pixel(x, y);
    switch (bitsPixel_) {
    case 1: return v ? 0xFFFFFF : 0x000000;
    case 4: return standardColour(int(v));
    default: return v & 0xFFFFFF;
    }
}

void Bitmap::written(const Rect &r) const
{
    Context *c = installedContext();
    if (c && this == c->screen.get()) c->screenChanged.add(r);
}

uint32_t standardColour(int index)
{
    return palette[std::size_t(index) & 15];
}

} // namespace platform

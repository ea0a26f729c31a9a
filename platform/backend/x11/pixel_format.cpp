#include "pixel_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "gdi/bitmap.h"

namespace platform::x11 {

PixelFormat::Channel PixelFormat::channelFor(uint32_t mask)
{
    if (!mask) return {};
    int top = 31 - std::countl_zero(mask); // highest bit of the channel
    return {top - 7, mask, std::popcount(mask) > 8};
}

PixelFormat::PixelFormat(const PixelLayout &layout)
    : layout_(layout), bytesPerPixel_(layout.bitsPerPixel / 8),
      direct_(layout.bitsPerPixel == 32 && !layout.msbFirst && layout.redMask == 0xFF0000 &&
              layout.greenMask == 0x00FF00 && layout.blueMask == 0x0000FF),
      red_(channelFor(layout.redMask)), green_(channelFor(layout.greenMask)), blue_(channelFor(layout.blueMask))
{
}

uint32_t PixelFormat::pixel(uint32_t rgb) const
{
    if (direct_) return rgb & 0xFFFFFF;
    auto place = [](uint32_t value8, const Channel &c) {
        uint32_t v = c.shift >= 0 ? value8 << c.shift : value8 >> -c.shift;
        // So that white is the channel's whole range (1023 at ten bits, not 1020).
        if (c.wide)
            for (int s = c.shift - 8; s > c.shift - 32 && s > -8; s -= 8) v |= s >= 0 ? value8 << s : value8 >> -s;
        return v & c.mask;
    };
    return place((rgb >> 16) & 0xFF, red_) | place((rgb >> 8) & 0xFF, green_) | place(rgb & 0xFF, blue_);
}

void PixelFormat::store(uint32_t value, uint8_t *out) const
{
    for (int i = 0; i < bytesPerPixel_; ++i) {
        // With three bytes and the high byte first, i = 0 takes byte 2 and i = 2 takes byte 0.
        int byte = layout_.msbFirst ? bytesPerPixel_ - 1 - i : i;
        out[i] = uint8_t(value >> (8 * byte));
    }
}

template <typename ValueOf> void PixelFormat::writeRow(int count, int scale, uint8_t *out, ValueOf valueOf) const
{
    if (bytesPerPixel_ == 4 && !layout_.msbFirst && std::endian::native == std::endian::little) {
        auto *o = reinterpret_cast<uint32_t *>(out);
        if (scale == 1) {
            for (int i = 0; i < count; ++i) o[i] = valueOf(i);
        } else if (scale == 2) {
            for (int i = 0; i < count; ++i) {
                const uint64_t v = valueOf(i);
                const uint64_t pair = v | (v << 32);
                std::memcpy(o + 2 * i, &pair, sizeof pair);
            }
        } else {
            // Two pixels a store, the scale fixed for the common ones so that the stores unroll.
            auto scaled = [&]<int fixed>(int s) {
                const int n = fixed ? fixed : s;
                for (int i = 0; i < count; ++i, o += n) {
                    const uint64_t v = valueOf(i);
                    const uint64_t pair = v | (v << 32);
                    int k = 0;
                    for (; k + 2 <= n; k += 2) std::memcpy(o + k, &pair, sizeof pair);
                    if (k < n) o[k] = uint32_t(v);
                }
            };
            switch (scale) {
            case 3: scaled.template operator()<3>(3); break;
            case 4: scaled.template operator()<4>(4); break;
            case 5: scaled.template operator()<5>(5); break;
            case 6: scaled.template operator()<6>(6); break;
            default: scaled.template operator()<0>(scale); break;
            }
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t value = valueOf(i);
        for (int k = 0; k < scale; ++k, out += bytesPerPixel_) store(value, out);
    }
}

void PixelFormat::write(const Bitmap &screen, const Rect &area, int scale, const ImageMemory &memory, int x,
                        int y) const
{
    const int width = area.width();
    const int rowBytes = width * scale * bytesPerPixel_;
    // An indexed screen names few colours: each is converted once, not once a pixel.
    const bool indexed = screen.storage() == Bitmap::Storage::Indices;
    std::array<uint32_t, ColourTable::capacity> values{};
    std::vector<uint32_t> rgb;
    if (indexed) {
        const ColourTable &table = screen.table();
        for (int i = 0; i < table.size(); ++i) values[std::size_t(i)] = pixel(table.colour(i));
    } else {
        rgb.resize(std::size_t(width));
    }
    for (int sy = area.top; sy < area.bottom; ++sy) {
        uint8_t *first = memory.data + std::size_t(y + (sy - area.top) * scale) * memory.bytesPerLine +
                         std::size_t(x) * bytesPerPixel_;
        if (indexed) {
            // Each row of the squares converted again: cheaper than copying
            // the first (a copy reads the row back, and calls out per row).
            const uint8_t *in = screen.indices(sy) + area.left;
            for (int k = 0; k < scale; ++k)
                writeRow(width, scale, first + std::size_t(k) * memory.bytesPerLine, [&](int i) { return values[in[i]]; });
            continue;
        }
        screen.rgbRow(sy, area.left, width, rgb.data());
        writeRow(width, scale, first, [&](int i) { return pixel(rgb[std::size_t(i)]); });
        for (int k = 1; k < scale; ++k) std::memcpy(first + std::size_t(k) * memory.bytesPerLine, first, rowBytes);
    }
}

} // namespace platform::x11

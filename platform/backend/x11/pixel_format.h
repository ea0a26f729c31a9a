// Screen pixels in the layout of an X image, scaled up by
// repeating each pixel into a square.
#pragma once

#include <cstdint>

#include "core/geometry.h"

namespace platform {
class Bitmap;
}

namespace platform::x11 {

// How a true-colour X image keeps its pixels.
struct PixelLayout {
    int bitsPerPixel = 32; // 16, 24 or 32
    bool msbFirst = false; // the image's byte order
    uint32_t redMask = 0xFF0000;
    uint32_t greenMask = 0x00FF00;
    uint32_t blueMask = 0x0000FF;
};

// Where one image's memory is.
struct ImageMemory {
    uint8_t *data = nullptr;
    int bytesPerLine = 0;
};

class PixelFormat {
public:
    explicit PixelFormat(const PixelLayout &);

    // The image pixel value of a screen pixel.
    uint32_t pixel(uint32_t rgb) const;
    int bytesPerPixel() const { return bytesPerPixel_; }

    // Writes the pixels of area (screen coordinates) into memory, each as a
    // scale x scale square, with the area's top-left corner at (x, y).
    void write(const Bitmap &screen, const Rect &area, int scale, const ImageMemory &memory, int x, int y) const;

private:
    struct Channel {
        int shift = 0; // left shift of the channel's top bit from bit 7 (negative: right)
        uint32_t mask = 0;
        bool wide = false; // more than 8 bits: the value's top bits repeat below it
    };
    static Channel channelFor(uint32_t mask);
    // count image pixels, each scale times, valueOf(i) the value of pixel i.
    template <typename ValueOf> void writeRow(int count, int scale, uint8_t *out, ValueOf valueOf) const;
    void store(uint32_t value, uint8_t *out) const;

    PixelLayout layout_;
    int bytesPerPixel_;
    bool direct_; // 32 bits, low byte first, 0x00RRGGBB: screen pixels as they are
    Channel red_, green_, blue_;
};

} // namespace platform::x11

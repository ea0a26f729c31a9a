// Pixel storage for GDI bitmaps and the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "core/handles.h"

namespace platform {

// One pixel value per element:
//  1 bit per pixel: 0 or 1 (0 is black, 1 is white when shown);
//  4 bits per pixel: an index into the standard 16-colour palette;
//  24 bits per pixel (the screen's depth): 0x00RRGGBB.
class Bitmap : public Object {
public:
    Bitmap(int width, int height, int bitsPixel);

    int width() const { return width_; }
    int height() const { return height_; }
    int bitsPixel() const { return bitsPixel_; }
    bool isMonochrome() const { return bitsPixel_ == 1; }
    // Bytes per row of the device-dependent form that GetObject reports (word aligned).
    int widthBytes() const { return ((width_ * bitsPixel_ + 15) / 16) * 2; }

    uint32_t pixel(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }
    void setPixel(int x, int y, uint32_t v) { pixels_[std::size_t(y) * width_ + x] = v; }
    uint32_t *row(int y) { return pixels_.data() + std::size_t(y) * width_; }
    const uint32_t *row(int y) const { return pixels_.data() + std::size_t(y) * width_; }

    // The pixel as 0x00RRGGBB, whatever the depth.
    uint32_t rgb(int x, int y) const;

    // Whoever writes pixels tells the bitmap which (device rectangle r): the
    // screen keeps them as its changed area, for the backend to show.
    void written(const Rect &r) const;

    // 1-pixel monochrome bitmap selected into every new memory DC.
    bool isStockDefault = false;
    // How many memory DCs hold this bitmap.  A bitmap may be selected into
    // several at once: a timer tick that runs inside another (from a modal
    // loop opened between two flakes) selects the same pictures and scratch
    // bitmap into DCs of its own while the outer tick still holds them.
    int selections = 0;

private:
    int width_;
    int height_;
    int bitsPixel_;
    std::vector<uint32_t> pixels_;
};

// The standard 16-colour palette, as 0x00RRGGBB.
uint32_t standardColour(int index);
// COLORREF (0x00BBGGRR) <-> 0x00RRGGBB.
inline uint32_t rgbFromColorref(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline uint32_t colorrefFromRgb(uint32_t c) { return rgbFromColorref(c); }

} // namespace platform

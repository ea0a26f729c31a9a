// An icon: a colour image and a transparency mask of the same size.
#pragma once

#include <cstdint>
#include <vector>

#include "core/handles.h"

namespace platform {

// Drawn as (screen AND mask) XOR colour: where the mask is set the screen
// shows through, inverted by whatever colour the image has there (normally
// black, leaving the screen as it is).
class Icon : public Object {
public:
    Icon(int width, int height)
        : Object(ObjectKind::Icon), width_(width), height_(height),
          colours_(std::size_t(width) * std::size_t(height), 0), mask_(colours_.size(), 0)
    {
    }

    int width() const { return width_; }
    int height() const { return height_; }

    // 0x00RRGGBB.
    uint32_t colour(int x, int y) const { return colours_[index(x, y)]; }
    bool transparent(int x, int y) const { return mask_[index(x, y)] != 0; }

    void setPixel(int x, int y, uint32_t colour, bool transparent)
    {
        colours_[index(x, y)] = colour & 0xFFFFFF;
        mask_[index(x, y)] = transparent ? 1 : 0;
    }

private:
    std::size_t index(int x, int y) const { return std::size_t(y) * std::size_t(width_) + std::size_t(x); }

    int width_;
    int height_;
    std::vector<uint32_t> colours_;
    std::vector<uint8_t> mask_;
};

} // namespace platform

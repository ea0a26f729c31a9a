// The GDI's part of the platform context: the stock objects, and typed
// look-ups of the handles that GDI calls receive.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/handles.h"

namespace platform {

class Bitmap;
class Brush;
class DeviceContext;
class Pen;

class GdiState {
public:
    explicit GdiState(HandleTable &handles);
    ~GdiState(); // gives the stock objects back to the table
    GdiState(const GdiState &) = delete;
    GdiState &operator=(const GdiState &) = delete;

    // The stock object with this GetStockObject index, 0 when there is none.
    uint16_t stock(int index) const;
    bool isStock(uint16_t handle) const;
    // Adds a stock object (fonts register theirs this way); false when the
    // index is taken or out of range, or the table is full.
    bool addStock(int index, std::unique_ptr<Object> object);
    // The 1x1 monochrome bitmap that every new memory DC starts with.
    uint16_t defaultBitmap() const { return defaultBitmap_; }

    DeviceContext *dc(uint16_t handle) const;
    Bitmap *bitmap(uint16_t handle) const;
    Brush *brush(uint16_t handle) const;
    Pen *pen(uint16_t handle) const;

    // What a DC paints with: its selected brush and pen, or the defaults of a
    // new DC (white brush, black pen) when it has none that is still alive.
    const Brush &brushOf(const DeviceContext &dc) const;
    const Pen &penOf(const DeviceContext &dc) const;

    static constexpr int stockCount = 16;

private:
    HandleTable &handles_;
    std::array<uint16_t, stockCount> stock_{};
    uint16_t defaultBitmap_ = 0;
};

// The running program's GdiState, made on first use when the start-up code
// has not made it yet.
GdiState &gdiState();

} // namespace platform

// The GDI's part of the platform context: the stock objects, and typed
// look-ups of the handles that GDI calls receive.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "bitmap.h"
#include "brush.h"
#include "core/context.h"
#include "core/handles.h"
#include "device_context.h"

namespace platform {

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

    // Every GDI call starts with these, several times over: inline.
    DeviceContext *dc(uint16_t handle) const
    {
        return handles_.getAs<DeviceContext>(handle, ObjectKind::DeviceContext);
    }
    Bitmap *bitmap(uint16_t handle) const { return handles_.getAs<Bitmap>(handle, ObjectKind::Bitmap); }
    Brush *brush(uint16_t handle) const { return handles_.getAs<Brush>(handle, ObjectKind::Brush); }
    Pen *pen(uint16_t handle) const { return handles_.getAs<Pen>(handle, ObjectKind::Pen); }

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

// The running program's GdiState, which the platform's assembly makes.
inline GdiState &gdiState()
{
    return *context().gdi;
}

} // namespace platform

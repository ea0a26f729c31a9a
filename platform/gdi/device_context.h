// Device contexts: a window's client area on the screen, or a memory bitmap.
#pragma once

#include <cstdint>
#include <functional>

#include "bitmap.h"
#include "core/region.h"

namespace platform {

// Where a DC draws at this moment.  origin is the device position of the DC's
// logical (0, 0); clip, in device coordinates, is where drawing may reach.
struct DrawTarget {
    Bitmap *bitmap = nullptr;
    Point origin;
    Region clip;
};

class DeviceContext : public Object {
public:
    enum class Type { Window, Memory };
    explicit DeviceContext(Type type) : Object(ObjectKind::DeviceContext), type(type) {}

    Type type;
    // Window DCs: the window, and how USER finds its visible part right now
    // (windows move and cover each other between drawing calls).
    uint16_t window = 0;
    std::function<DrawTarget()> resolveWindowTarget;
    // When set, a count that changes whenever resolveWindowTarget's answer may
    // have: the answer is kept until then.  Without it every call resolves.
    // Its owner (USER) outlives every drawing call.
    const uint64_t *windowLayoutVersion = nullptr;

    uint16_t bitmap = 0; // memory DCs: the selected bitmap
    uint16_t brush = 0;
    uint16_t pen = 0;
    uint16_t font = 0;
    uint32_t bkColour = 0x00FFFFFF;   // COLORREF
    uint32_t textColour = 0x00000000; // COLORREF
    int bkMode = 2;                   // OPAQUE
    Point penPosition;

    // Valid until the next call of target() on this DC; copy it to keep it longer.
    const DrawTarget &target() const;

private:
    // Every drawing call asks for the target, usually unchanged since the last:
    // it is kept here rather than built again each time.
    mutable DrawTarget target_;
    mutable bool targetKnown_ = false;
    mutable uint64_t targetVersion_ = 0; // window DCs: the layout it was resolved in
};

} // namespace platform

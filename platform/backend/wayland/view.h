// A surface of the compositor's that shows one part of the program's screen
// (the whole screen on an output in saver mode, one window as a toplevel),
// in whole display pixels per screen pixel.  It keeps a picture of its own
// part, so that what other windows paint over that part of the one screen
// never shows in it, and shared-memory buffers the compositor reads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "connection.h"
#include "core/geometry.h"
#include "core/region.h"

struct wp_viewport;

namespace platform {
class Bitmap;
}

namespace platform::wayland {

class ShmBuffer {
public:
    ShmBuffer(wl_shm *, int width, int height, uint32_t format = WL_SHM_FORMAT_XRGB8888);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer &) = delete;
    ShmBuffer &operator=(const ShmBuffer &) = delete;

    bool ok() const { return buffer_ != nullptr; }
    wl_buffer *buffer() const { return buffer_; }
    uint32_t *row(int y) { return pixels_ + std::size_t(y) * std::size_t(width_); }
    int width() const { return width_; }
    int height() const { return height_; }
    bool busy = false; // the compositor still reads it
    Region stale;      // picture pixels it does not show yet

private:
    int width_, height_;
    std::size_t size_ = 0;
    uint32_t *pixels_ = nullptr;
    wl_buffer *buffer_ = nullptr;
};

class View {
public:
    // area: the part of the screen shown, in screen pixels.
    View(Connection &, Rect area, int scale);
    ~View();
    View(const View &) = delete;
    View &operator=(const View &) = delete;

    wl_surface *surface() const { return surface_; }
    const Rect &area() const { return area_; }
    int scale() const { return scale_; }
    // The surface's size on the output (logical) and in the output's real
    // pixels; the buffer has the real size, shown at the logical size.
    // False when nothing changed.
    bool setSize(int logicalWidth, int logicalHeight, int realWidth, int realHeight);
    // Shows nothing from now on: what lies below shows through (input still comes).
    void becomeTransparent();
    bool sized() const { return logicalWidth_ > 0; }
    void moveTo(Rect area);
    // Takes the changed part of the screen into the picture, except what
    // lies under covered (other windows above this one), and shows it.
    void update(const Bitmap &screen, const Region &changed, const Region &covered = {});
    // Shows the picture again in full (after a configure).
    void repaint();
    // A surface-local position (logical pixels) as a screen pixel.
    Point toScreen(double x, double y) const;
    // The same as a fraction of the surface, 0..1 each way.
    double fractionX(double x) const { return logicalWidth_ > 0 ? x / logicalWidth_ : 0; }
    double fractionY(double y) const { return logicalHeight_ > 0 ? y / logicalHeight_ : 0; }

private:
    void show(const Region &newlyStale);
    ShmBuffer *freeBuffer();

    Connection &connection_;
    wl_surface *surface_ = nullptr;
    wp_viewport *viewport_ = nullptr;
    Rect area_;
    int scale_;
    int logicalWidth_ = 0, logicalHeight_ = 0;
    int realWidth_ = 0, realHeight_ = 0;
    int bufferScale_ = 1;
    bool transparent_ = false;
    std::vector<uint32_t> picture_; // area_ in screen pixels, 0xRRGGBB
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

} // namespace platform::wayland

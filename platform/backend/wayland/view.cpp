/*
 * Keeps a picture of one part of the screen and paints it, enlarged by a whole factor, into shared
 * memory for the compositor. update copies changed screen pixels into picture_; show marks them
 * stale in the buffers at hand, brings one buffer up to date and commits it. Each buffer has a
 * stale region of its own, so one that sat out several frames catches up on them all when its turn
 * comes. Nothing is painted until setSize has given a size.
 */
#include "view.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "gdi/bitmap.h"
#include "viewporter-client.h"

namespace platform::wayland {

namespace {

// More than this many buffers still read by the compositor means it is slow:
// the oldest is written again.
constexpr std::size_t maxBuffers = 3;

// The compositor has finished reading: freeBuffer may hand the buffer out again.
const wl_buffer_listener releaseListener{
    [](void *data, wl_buffer *) { static_cast<ShmBuffer *>(data)->busy = false; },
};

} // namespace

ShmBuffer::ShmBuffer(wl_shm *shm, int width, int height, uint32_t format) : width_(width), height_(height)
{
    // Four bytes a pixel: 800 by 600 takes 1920000 bytes. If a step below fails, buffer_ stays
    // null, which ok() reports.
    size_ = std::size_t(width) * std::size_t(height) * 4;
    const int fd = memfd_create("frima-buffer", MFD_CLOEXEC);
    if (fd < 0) return;
    if (ftruncate(fd, off_t(size_)) == 0) {
        void *p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
            pixels_ = static_cast<uint32_t *>(p);
            wl_shm_pool *pool = wl_shm_create_pool(shm, fd, int32_t(size_));
            buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, format);
            // The buffer keeps the pool's memory alive, so the pool can go at once, and the
            // descriptor after it.
            wl_shm_pool_destroy(pool);
            // The listener holds this address, so a ShmBuffer must stay where it was made; View
            // keeps them by unique_ptr.
            wl_buffer_add_listener(buffer_, &releaseListener, this);
        }
    }
    close(fd);
}

ShmBuffer::~ShmBuffer()
{
    if (buffer_) wl_buffer_destroy(buffer_);
    if (pixels_) munmap(pixels_, size_);
}

View::View(Connection &connection, Rect area, int scale) : connection_(connection), area_(area), scale_(scale)
{
    surface_ = wl_compositor_create_surface(connection.compositor);
    picture_.assign(std::size_t(area.width()) * std::size_t(area.height()), 0);
}

View::~View()
{
    buffers_.clear();
    if (viewport_) wp_viewport_destroy(viewport_);
    wl_surface_destroy(surface_);
}

bool View::setSize(int logicalWidth, int logicalHeight, int realWidth, int realHeight)
{
    if (logicalWidth <= 0 || logicalHeight <= 0) return false;
    // An unknown real size counts as equal to the logical one.
    if (realWidth <= 0 || realHeight <= 0) realWidth = logicalWidth, realHeight = logicalHeight;
    if (logicalWidth == logicalWidth_ && logicalHeight == logicalHeight_ && realWidth == realWidth_ &&
        realHeight == realHeight_)
        return false;
    bufferScale_ = 1;
    if (realWidth != logicalWidth || realHeight != logicalHeight) {
        if (connection_.viewporter) {
            if (!viewport_) viewport_ = wp_viewporter_get_viewport(connection_.viewporter, surface_);
            wp_viewport_set_destination(viewport_, logicalWidth, logicalHeight);
        } else {
            // Without a viewporter only a whole factor can be given, the
            // nearest (halves up): the compositor shrinks what does not fit.
            bufferScale_ = std::max(1, (2 * realWidth + logicalWidth) / (2 * logicalWidth));
            realWidth = logicalWidth * bufferScale_;
            realHeight = logicalHeight * bufferScale_;
        }
    } else if (viewport_) {
        // -1 by -1 unsets the destination: the buffer's own size counts again.
        wp_viewport_set_destination(viewport_, -1, -1);
    }
    wl_surface_set_buffer_scale(surface_, bufferScale_);
    if (realWidth != realWidth_ || realHeight != realHeight_) buffers_.clear();
    logicalWidth_ = logicalWidth;
    logicalHeight_ = logicalHeight;
    realWidth_ = realWidth;
    realHeight_ = realHeight;
    // A transparent view needs a transparent buffer of the new size; becomeTransparent sets the
    // flag again and attaches one.
    if (transparent_) {
        transparent_ = false;
        becomeTransparent();
    }
    return true;
}

void View::becomeTransparent()
{
    transparent_ = true;
    buffers_.clear();
    // Without a size only the flag is set, and setSize calls this again once a size comes.
    if (!sized()) return;
    // A new memory file reads as zeros: every pixel without alpha.
    buffers_.push_back(std::make_unique<ShmBuffer>(connection_.shm, realWidth_, realHeight_, WL_SHM_FORMAT_ARGB8888));
    if (!buffers_.back()->ok()) return;
    wl_surface_attach(surface_, buffers_.back()->buffer(), 0, 0);
    wl_surface_damage_buffer(surface_, 0, 0, realWidth_, realHeight_);
    wl_surface_commit(surface_);
}

void View::moveTo(Rect area)
{
    if (area == area_) return;
    // A mere move keeps picture and buffers. A new size starts with a black picture, which later
    // updates fill.
    if (area.width() != area_.width() || area.height() != area_.height()) {
        picture_.assign(std::size_t(area.width()) * std::size_t(area.height()), 0);
        buffers_.clear();
    }
    area_ = area;
}

Point View::toScreen(double x, double y) const
{
    // Logical pixels to the output's real ones, then to screen pixels.
    const double rx = logicalWidth_ > 0 ? x * realWidth_ / logicalWidth_ : x;
    const double ry = logicalHeight_ > 0 ? y * realHeight_ / logicalHeight_ : y;
    // Example: 1280 logical and 1920 real pixels at scale 3 take x = 640 to 960 and then to column
    // 320 of the area. floor puts a position just left of the surface at -1, where a plain cast
    // would give 0.
    return Point{area_.left + int(std::floor(rx / scale_)), area_.top + int(std::floor(ry / scale_))};
}

void View::update(const Bitmap &screen, const Region &changed, const Region &covered)
{
    // What is copied is the change within this view's area, less the covered parts, and within the
    // bitmap, so that rgbRow is not asked for pixels outside it.
    Region part = changed;
    part.intersect(area_);
    for (const Rect &c : covered.rects()) part.subtract(c);
    part.intersect(Rect{0, 0, screen.width(), screen.height()});
    if (part.empty()) return;
    const int w = area_.width();
    for (const Rect &r : part.rects())
        for (int y = r.top; y < r.bottom; ++y)
            screen.rgbRow(y, r.left, r.width(), &picture_[std::size_t(y - area_.top) * w + (r.left - area_.left)]);
    // Stale regions count from the picture's corner, not the screen's.
    part.offset(-area_.left, -area_.top);
    show(part);
}

void View::repaint()
{
    // With the buffers gone, freeBuffer makes a new one that is stale all over, so an empty region
    // is enough to paint everything.
    buffers_.clear();
    show(Region{});
}

ShmBuffer *View::freeBuffer()
{
    for (auto &b : buffers_)
        if (!b->busy) return b.get();
    if (buffers_.size() >= maxBuffers) return buffers_.front().get();
    auto b = std::make_unique<ShmBuffer>(connection_.shm, realWidth_, realHeight_);
    if (!b->ok()) return nullptr;
    // A new buffer starts black: all of it is to be painted.
    for (int y = 0; y < b->height(); ++y) std::fill_n(b->row(y), b->width(), 0u);
    // In picture pixels, as show expects, though the buffer itself is larger by the scale.
    b->stale = Region(Rect{0, 0, area_.width(), area_.height()});
    buffers_.push_back(std::move(b));
    return buffers_.back().get();
}

void View::show(const Region &newlyStale)
{
    if (!sized() || transparent_) return;
    // Marked in all buffers before one is chosen, so that those left out now still learn of the
    // change.
    for (auto &b : buffers_)
        for (const Rect &r : newlyStale.rects()) b->stale.add(r);
    ShmBuffer *b = freeBuffer();
    if (!b || b->stale.empty()) return;
    const int w = area_.width();
    // The screen pixels drawn from the top left corner, each scale x scale;
    // what a scale leaves over stays black.
    for (const Rect &r : b->stale.rects()) {
        for (int y = r.top; y < r.bottom; ++y) {
            const uint32_t *from = &picture_[std::size_t(y) * w];
            for (int dy = 0; dy < scale_; ++dy) {
                // At scale 3, picture row 10 fills buffer rows 30 to 32. Rows and columns beyond
                // the buffer's edge are cut off.
                const int by = y * scale_ + dy;
                if (by >= b->height()) break;
                uint32_t *to = b->row(by);
                for (int x = r.left; x < r.right; ++x) {
                    const int bx = x * scale_;
                    for (int dx = 0; dx < scale_ && bx + dx < b->width(); ++dx) to[bx + dx] = from[x];
                }
            }
        }
        wl_surface_damage_buffer(surface_, r.left * scale_, r.top * scale_, r.width() * scale_, r.height() * scale_);
    }
    b->stale.clear();
    // Stays set until releaseListener hears from the compositor.
    b->busy = true;
    wl_surface_attach(surface_, b->buffer(), 0, 0);
    wl_surface_commit(surface_);
}

} // namespace platform::wayland

#include "uploader.h"

#include <algorithm>

#include "gdi/bitmap.h"

namespace platform::x11 {

namespace {

// The ring starts small and grows with the presents (a tick of 30 flakes
// changes some 15,000 screen pixels), up to this much.
constexpr std::size_t firstBytes = 256 * 1024;
constexpr std::size_t mostBytes = 2 * 1024 * 1024;

std::size_t rowBytes(int widest, int depth, int scale)
{
    const std::size_t bytesPerPixel = depth > 16 ? 4 : 2;
    return std::size_t(widest + 2) * scale * bytesPerPixel;
}

} // namespace

Uploader::Uploader(Connection &connection, Visual *visual, int depth, int widest, int scale, Stats &stats,
                   bool trySharedMemory)
    : connection_(connection),
      image_(connection, visual, depth, std::max(firstBytes, rowBytes(widest, depth, scale)),
             std::max(mostBytes, rowBytes(widest, depth, scale)), trySharedMemory, stats),
      format_(image_.ok() ? image_.layout() : PixelLayout{}), twoColour_(connection, format_, scale, stats), scale_(scale),
      stats_(stats)
{
}

Uploader::~Uploader()
{
    if (gc_) XFreeGC(connection_.display(), gc_);
}

void Uploader::show(Drawable drawable, const Bitmap &screen, const Rect &requested, Point to)
{
    const Rect area = requested.intersect(Rect{0, 0, screen.width(), screen.height()});
    if (area.empty()) return;
    // Made on the first drawable: a GC serves drawables of its own depth only.
    if (!gc_) gc_ = XCreateGC(connection_.display(), drawable, 0, nullptr);
    to = {to.x + (area.left - requested.left) * scale_, to.y + (area.top - requested.top) * scale_};
    // Through shared memory the server copies pixels more cheaply than it
    // expands bits; over the socket the bytes are what costs.
    if (!image_.shared() && twoColour_.send(drawable, gc_, screen, area, to)) return;
    // Areas larger than a bank go in bands of rows.
    const int w = area.width() * scale_;
    const int rows = std::max(1, image_.rowsThatFit(w) / scale_);
    for (int top = area.top; top < area.bottom; top += rows) {
        const Rect band{area.left, top, area.right, std::min(area.bottom, top + rows)};
        const int h = band.height() * scale_;
        format_.write(screen, band, scale_, image_.take(w, h), 0, 0);
        image_.put(drawable, gc_, to.x, to.y + (band.top - area.top) * scale_);
        ++stats_.puts;
        stats_.imageBytes += uint64_t(w) * h * format_.bytesPerPixel();
    }
}

} // namespace platform::x11

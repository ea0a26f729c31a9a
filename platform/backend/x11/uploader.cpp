#include "uploader.h"

#include <algorithm>

#include "gdi/bitmap.h"

namespace platform::x11 {

namespace {

int stagingRows(int width, int depth, int scale, int bytes)
{
    int perRow = width * (depth > 16 ? 4 : 2);
    return std::max(scale, std::max(16, bytes / std::max(1, perRow)) / scale * scale);
}

} // namespace

Uploader::Uploader(Connection &connection, Visual *visual, int depth, int widest, int scale, Stats &stats,
                   bool trySharedMemory, int stagingBytes)
    : connection_(connection),
      image_(connection, visual, depth, widest, stagingRows(widest, depth, scale, stagingBytes), trySharedMemory),
      format_(image_.ok() ? image_.layout() : PixelLayout{}), twoColour_(connection, format_, scale, stats), scale_(scale),
      stats_(stats)
{
}

Uploader::~Uploader()
{
    if (gc_) XFreeGC(connection_.display(), gc_);
}

Point Uploader::place(int w, int h)
{
    if (shelfX_ + w > image_.width()) {
        shelfTop_ += shelfHeight_;
        shelfX_ = shelfHeight_ = 0;
    }
    if (shelfTop_ + h > image_.height()) {
        // Full: what was put from it must be read before it is written over.
        image_.waitUntilRead();
        ++stats_.waits;
        shelfTop_ = shelfX_ = shelfHeight_ = 0;
    }
    Point p{shelfX_, shelfTop_};
    shelfX_ += w;
    shelfHeight_ = std::max(shelfHeight_, h);
    return p;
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
    const int maxColumns = image_.width() / scale_, maxRows = image_.height() / scale_;
    // Areas larger than the staging image go in pieces.
    for (int top = area.top; top < area.bottom; top += maxRows) {
        for (int left = area.left; left < area.right; left += maxColumns) {
            Rect piece{left, top, std::min(area.right, left + maxColumns), std::min(area.bottom, top + maxRows)};
            const int w = piece.width() * scale_, h = piece.height() * scale_;
            Point at = place(w, h);
            format_.write(screen, piece, scale_, image_.memory(), at.x, at.y);
            image_.put(drawable, gc_, at.x, at.y, to.x + (piece.left - area.left) * scale_,
                       to.y + (piece.top - area.top) * scale_, w, h);
            ++stats_.puts;
            stats_.imageBytes += uint64_t(w) * h * format_.bytesPerPixel();
        }
    }
}

} // namespace platform::x11

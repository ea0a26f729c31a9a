// Sends areas of the screen to X drawables, scaled up, through one staging
// image: areas are packed side by side into it in rows, so that a whole
// present usually needs no wait for the server.
#pragma once

#include <memory>

#include "core/geometry.h"
#include "pixel_format.h"
#include "staging_image.h"
#include "stats.h"
#include "two_colour_sender.h"

namespace platform {
class Bitmap;
}

namespace platform::x11 {

class Uploader {
public:
    // A staging image of about stagingBytes, at least as wide as widest
    // display pixels so that a whole scaled row fits.
    Uploader(Connection &, Visual *, int depth, int widest, int scale, Stats &, bool trySharedMemory = true,
             int stagingBytes = 256 * 1024);
    ~Uploader();
    Uploader(const Uploader &) = delete;
    Uploader &operator=(const Uploader &) = delete;

    bool ok() const { return image_.ok(); }
    bool sharedMemory() const { return image_.shared(); }

    // Shows area (screen pixels) of the screen in the drawable with its
    // top-left corner at to (display pixels).
    void show(Drawable, const Bitmap &screen, const Rect &area, Point to);

private:
    // A free place for a w x h block in the staging image.
    Point place(int w, int h);

    Connection &connection_;
    StagingImage image_;
    PixelFormat format_;
    TwoColourSender twoColour_;
    int scale_;
    Stats &stats_;
    GC gc_ = nullptr;
    // Shelf packing: blocks go left to right along the shelf at shelfTop_.
    int shelfTop_ = 0, shelfHeight_ = 0, shelfX_ = 0;
};

} // namespace platform::x11

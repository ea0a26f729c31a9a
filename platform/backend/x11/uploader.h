// Sends areas of the screen to X drawables, scaled up, through the staging
// memory: each area converted to the display's pixels and scaled in one
// pass, straight into the block the server reads.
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
    // Staging memory for a few ticks' changes at this scale (grown as they
    // come), and for at least one scaled row of widest display pixels.
    Uploader(Connection &, Visual *, int depth, int widest, int scale, Stats &, bool trySharedMemory = true);
    ~Uploader();
    Uploader(const Uploader &) = delete;
    Uploader &operator=(const Uploader &) = delete;

    bool ok() const { return image_.ok(); }
    bool sharedMemory() const { return image_.shared(); }
    std::size_t stagingBytes() const { return image_.bytes(); }

    // Shows area (screen pixels) of the screen in the drawable with its
    // top-left corner at to (display pixels).
    void show(Drawable, const Bitmap &screen, const Rect &area, Point to);
    // After the areas of one present or exposure: they go to the server.
    void finish() { image_.finish(); }
    // The program woke for its timer (see StagingImage::awake).
    bool awake() { return image_.awake(); }

private:
    Connection &connection_;
    StagingImage image_;
    PixelFormat format_;
    TwoColourSender twoColour_;
    int scale_;
    Stats &stats_;
    GC gc_ = nullptr;
};

} // namespace platform::x11

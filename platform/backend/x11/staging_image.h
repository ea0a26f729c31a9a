// An X image in our memory that screen areas are copied into before they go
// to the server: a shared-memory segment when the server offers MIT-SHM (the
// server reads the pixels straight from it), else ordinary memory sent in
// the request.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "connection.h"
#include "pixel_format.h"

namespace platform::x11 {

class StagingImage {
public:
    StagingImage(Connection &, Visual *, int depth, int width, int height, bool trySharedMemory);
    ~StagingImage();
    StagingImage(const StagingImage &) = delete;
    StagingImage &operator=(const StagingImage &) = delete;

    bool ok() const { return image_ != nullptr; }
    bool shared() const { return shared_; }
    int width() const { return image_->width; }
    int height() const { return image_->height; }
    PixelLayout layout() const;
    ImageMemory memory() const { return {reinterpret_cast<uint8_t *>(image_->data), image_->bytes_per_line}; }

    // Sends the part at (x, y) of the image to (toX, toY) in the drawable.
    void put(Drawable, GC, int x, int y, int toX, int toY, int width, int height);
    // Call before writing the memory again: a shared image must wait until
    // the server has read what was put from it.
    void waitUntilRead();

private:
    bool createShared(Visual *, int depth, int width, int height);
    void createPlain(Visual *, int depth, int width, int height);

    Connection &connection_;
    XImage *image_ = nullptr;
    bool shared_ = false;
    bool attached_ = false;
    bool unread_ = false; // put since the last wait
    XShmSegmentInfo segment_{};
};

} // namespace platform::x11

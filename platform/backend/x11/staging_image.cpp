#include "staging_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

namespace platform::x11 {

StagingImage::StagingImage(Connection &connection, Visual *visual, int depth, int width, int height,
                           bool trySharedMemory)
    : connection_(connection)
{
    if (trySharedMemory && XShmQueryExtension(connection.display()) && createShared(visual, depth, width, height))
        return;
    createPlain(visual, depth, width, height);
}

bool StagingImage::createShared(Visual *visual, int depth, int width, int height)
{
    Display *d = connection_.display();
    image_ = XShmCreateImage(d, visual, unsigned(depth), ZPixmap, nullptr, &segment_, unsigned(width),
                             unsigned(height));
    if (!image_) return false;
    segment_.shmid = shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    if (segment_.shmid >= 0) {
        segment_.shmaddr = image_->data = static_cast<char *>(shmat(segment_.shmid, nullptr, 0));
        if (segment_.shmaddr != reinterpret_cast<char *>(-1)) {
            segment_.readOnly = True;
            ErrorTrap trap(connection_);
            XShmAttach(d, &segment_);
            attached_ = !trap.failed(); // a server on another machine cannot attach it
        }
        // Marked for removal now, the segment goes with the last detach, even
        // when the program is killed.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    if (attached_) {
        shared_ = true;
        return true;
    }
    if (segment_.shmaddr && segment_.shmaddr != reinterpret_cast<char *>(-1)) shmdt(segment_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    segment_ = {};
    return false;
}

void StagingImage::createPlain(Visual *visual, int depth, int width, int height)
{
    Display *d = connection_.display();
    image_ = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width), unsigned(height), 32, 0);
    if (!image_) return;
    image_->data = static_cast<char *>(std::calloc(std::size_t(image_->bytes_per_line), std::size_t(height)));
    if (!image_->data) {
        XDestroyImage(image_);
        image_ = nullptr;
    }
}

StagingImage::~StagingImage()
{
    if (!image_) return;
    if (shared_) {
        XShmDetach(connection_.display(), &segment_);
        XSync(connection_.display(), False);
        shmdt(segment_.shmaddr);
        image_->data = nullptr;
    }
    XDestroyImage(image_); // frees plain memory with the image
}

PixelLayout StagingImage::layout() const
{
    return {image_->bits_per_pixel, image_->byte_order == MSBFirst, uint32_t(image_->red_mask),
            uint32_t(image_->green_mask), uint32_t(image_->blue_mask)};
}

void StagingImage::put(Drawable drawable, GC gc, int x, int y, int toX, int toY, int width, int height)
{
    Display *d = connection_.display();
    if (shared_) {
        XShmPutImage(d, drawable, gc, image_, x, y, toX, toY, unsigned(width), unsigned(height), False);
        unread_ = true;
    } else {
        XPutImage(d, drawable, gc, image_, x, y, toX, toY, unsigned(width), unsigned(height));
    }
}

void StagingImage::waitUntilRead()
{
    if (!unread_) return;
    XSync(connection_.display(), False);
    unread_ = false;
}

} // namespace platform::x11

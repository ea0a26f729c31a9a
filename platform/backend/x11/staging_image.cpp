#include "staging_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>

namespace platform::x11 {

StagingImage::StagingImage(Connection &connection, Visual *visual, int depth, std::size_t bankBytes, int banks,
                           bool trySharedMemory, Stats &stats)
    : connection_(connection), stats_(stats), bankBytes_(bankBytes), banks_(std::max(2, banks))
{
    if (trySharedMemory && XShmQueryExtension(connection.display()) && createShared(visual, depth)) return;
    createPlain(visual, depth);
}

bool StagingImage::createShared(Visual *visual, int depth)
{
    Display *d = connection_.display();
    // A one-pixel image gives the layout; blocks are images over the segment.
    image_ = XShmCreateImage(d, visual, unsigned(depth), ZPixmap, nullptr, &segment_, 1, 1);
    if (!image_) return false;
    segment_.shmid = shmget(IPC_PRIVATE, bankBytes_ * std::size_t(banks_), IPC_CREAT | 0600);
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
        lastRead_.assign(std::size_t(banks_), 0);
        return true;
    }
    if (segment_.shmaddr && segment_.shmaddr != reinterpret_cast<char *>(-1)) shmdt(segment_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    segment_ = {};
    return false;
}

void StagingImage::createPlain(Visual *visual, int depth)
{
    // Sent in the request, the memory is free again as soon as it is put: one bank.
    banks_ = 1;
    Display *d = connection_.display();
    image_ = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, nullptr, 1, 1, 32, 0);
    if (!image_) return;
    image_->data = static_cast<char *>(std::calloc(bankBytes_, 1));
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

int StagingImage::bytesPerLine(int width) const
{
    const int pad = image_->bitmap_pad;
    return (width * image_->bits_per_pixel + pad - 1) / pad * pad / 8;
}

int StagingImage::rowsThatFit(int width) const
{
    return int(bankBytes_ / std::size_t(bytesPerLine(width)));
}

bool StagingImage::bankFree(int bank) const
{
    const unsigned long last = lastRead_[std::size_t(bank)];
    return last == 0 || LastKnownRequestProcessed(connection_.display()) >= last;
}

void StagingImage::sendPending(bool tellWhenRead)
{
    Display *d = connection_.display();
    lastRead_[std::size_t(bank_)] = NextRequest(d);
    XShmPutImage(d, pending_.drawable, pending_.gc, &pending_.image, 0, 0, pending_.toX, pending_.toY,
                 unsigned(pending_.image.width), unsigned(pending_.image.height), tellWhenRead ? True : False);
    havePending_ = false;
}

void StagingImage::closeBank(bool tellWhenRead)
{
    if (havePending_) sendPending(tellWhenRead);
    used_ = bankBytes_;
}

void StagingImage::nextBank()
{
    bank_ = (bank_ + 1) % banks_;
    used_ = 0;
    if (bankFree(bank_)) return;
    Display *d = connection_.display();
    XEventsQueued(d, QueuedAfterFlush); // its completion may be waiting to be read
    if (bankFree(bank_)) return;
    XSync(d, False); // in a present larger than the banks
    ++stats_.waits;
}

ImageMemory StagingImage::take(int width, int height)
{
    const std::size_t need = std::size_t(bytesPerLine(width)) * std::size_t(height);
    if (shared_ && used_ + need > bankBytes_) {
        // The completion asked for at the end of the present covers this bank too.
        closeBank(false);
        nextBank();
    }
    block_ = *image_;
    block_.width = width;
    block_.height = height;
    block_.bytes_per_line = bytesPerLine(width);
    block_.data = image_->data + std::size_t(bank_) * bankBytes_ + used_;
    if (shared_) used_ += need;
    return {reinterpret_cast<uint8_t *>(block_.data), block_.bytes_per_line};
}

void StagingImage::put(Drawable drawable, GC gc, int toX, int toY)
{
    if (!shared_) {
        XPutImage(connection_.display(), drawable, gc, &block_, 0, 0, toX, toY, unsigned(block_.width),
                  unsigned(block_.height));
        return;
    }
    if (havePending_) sendPending(false);
    pending_ = {drawable, gc, block_, toX, toY};
    havePending_ = true;
}

void StagingImage::finish()
{
    // Each present starts a bank of its own, so that a bank is read in one go.
    if (shared_ && used_ > 0) closeBank(true);
}

} // namespace platform::x11

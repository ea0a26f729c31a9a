#include "staging_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <xcb/xcbext.h> // xcb_poll_for_reply

#include <algorithm>
#include <cstdlib>

namespace platform::x11 {

namespace {

// Room for this many presents of the size last seen: the ring comes round
// (and asks the server how far it got) once in that many ticks.
constexpr std::size_t presentsHeld = 2;
constexpr std::size_t growthStep = 64 * 1024;

} // namespace

StagingImage::StagingImage(Connection &connection, Visual *visual, int depth, std::size_t bytes,
                           std::size_t mostBytes, bool trySharedMemory, Stats &stats)
    : connection_(connection), visual_(visual), depth_(depth), stats_(stats), bytes_(bytes),
      mostBytes_(std::max(bytes, mostBytes))
{
    if (trySharedMemory && XShmQueryExtension(connection.display()) && createShared(visual, depth, bytes)) return;
    createPlain(visual, depth);
}

bool StagingImage::createShared(Visual *visual, int depth, std::size_t bytes)
{
    Display *d = connection_.display();
    // A one-pixel image gives the layout; blocks are images over the segment.
    image_ = XShmCreateImage(d, visual, unsigned(depth), ZPixmap, nullptr, &segment_, 1, 1);
    if (!image_) return false;
    bool attached = false;
    segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment_.shmid >= 0) {
        segment_.shmaddr = image_->data = static_cast<char *>(shmat(segment_.shmid, nullptr, 0));
        if (segment_.shmaddr != reinterpret_cast<char *>(-1)) {
            segment_.readOnly = True;
            ErrorTrap trap(connection_);
            XShmAttach(d, &segment_);
            attached = !trap.failed(); // a server on another machine cannot attach it
        }
        // Marked for removal now, the segment goes with the last detach, even
        // when the program is killed.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    if (attached) {
        shared_ = true;
        bytes_ = bytes;
        return true;
    }
    if (segment_.shmaddr && segment_.shmaddr != reinterpret_cast<char *>(-1)) shmdt(segment_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    segment_ = {};
    return false;
}

void StagingImage::destroyShared()
{
    XShmDetach(connection_.display(), &segment_);
    XSync(connection_.display(), False);
    shmdt(segment_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    segment_ = {};
    reading_.clear();
    dropFence();
    head_ = 0;
}

void StagingImage::dropFence()
{
    if (fence_) xcb_discard_reply(connection_.xcb(), fence_);
    fence_ = 0;
}

void StagingImage::createPlain(Visual *visual, int depth)
{
    // Sent in the request, the memory is free again as soon as it is put.
    Display *d = connection_.display();
    image_ = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, nullptr, 1, 1, 32, 0);
    if (!image_) return;
    image_->data = static_cast<char *>(std::calloc(bytes_, 1));
    if (!image_->data) {
        XDestroyImage(image_);
        image_ = nullptr;
    }
}

StagingImage::~StagingImage()
{
    if (!image_) return;
    if (shared_) {
        destroyShared();
        return;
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
    return int(bytes_ / std::size_t(bytesPerLine(width)));
}

void StagingImage::forgetRead()
{
    unsigned long known = LastKnownRequestProcessed(connection_.display());
    if (fence_) {
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (xcb_poll_for_reply(connection_.xcb(), fence_, &reply, &error)) {
            std::free(reply);
            std::free(error);
            fence_ = 0;
            known = std::max(known, fenceCovers_);
        }
    }
    while (!reading_.empty() && reading_.front().lastRead <= known) reading_.pop_front();
}

bool StagingImage::awake()
{
    if (!shared_) return false;
    forgetRead();
    if (fence_ || reading_.empty()) return false;
    // Asked only when the next present, as large as the last one and a
    // quarter, would come round to memory not known to be read.
    const std::size_t need = std::min(bytes_, lastPresentBytes_ + lastPresentBytes_ / 4);
    const bool wraps = head_ + need > bytes_;
    if (!(wraps ? unread(head_, bytes_) || unread(0, head_ + need - bytes_) : unread(head_, head_ + need)))
        return false;
    fenceCovers_ = NextRequest(connection_.display()) - 1;
    fence_ = xcb_get_input_focus(connection_.xcb()).sequence;
    return true;
}

bool StagingImage::unread(std::size_t from, std::size_t to) const
{
    return std::any_of(reading_.begin(), reading_.end(), [&](const Stretch &s) { return s.from < to && from < s.to; });
}

void StagingImage::makeFree(std::size_t from, std::size_t to)
{
    forgetRead();
    if (!unread(from, to)) return;
    XSync(connection_.display(), False); // every put read: the whole ring is free
    reading_.clear();
    dropFence();
    ++stats_.waits;
}

ImageMemory StagingImage::take(int width, int height)
{
    const std::size_t need = std::size_t(bytesPerLine(width)) * std::size_t(height);
    blockAt_ = 0;
    if (shared_) {
        // A present starts again at the beginning when all before it is read:
        // the same memory every tick, still in the caches the server read it through.
        if (presentBytes_ == 0) {
            forgetRead();
            if (reading_.empty()) head_ = 0;
        }
        if (head_ + need > bytes_) head_ = 0;
        makeFree(head_, head_ + need);
        blockAt_ = head_;
        head_ += need;
        presentBytes_ += need;
    }
    block_ = *image_;
    block_.width = width;
    block_.height = height;
    block_.bytes_per_line = bytesPerLine(width);
    block_.data = image_->data + blockAt_;
    return {reinterpret_cast<uint8_t *>(block_.data), block_.bytes_per_line};
}

void StagingImage::put(Drawable drawable, GC gc, int toX, int toY)
{
    Display *d = connection_.display();
    if (!shared_) {
        XPutImage(d, drawable, gc, &block_, 0, 0, toX, toY, unsigned(block_.width), unsigned(block_.height));
        return;
    }
    const unsigned long serial = NextRequest(d);
    const std::size_t end = blockAt_ + std::size_t(block_.bytes_per_line) * std::size_t(block_.height);
    // A block that follows the last one extends its stretch.
    if (!reading_.empty() && reading_.back().to == blockAt_) {
        reading_.back().to = end;
        reading_.back().lastRead = serial;
    } else {
        reading_.push_back({blockAt_, end, serial});
    }
    XShmPutImage(d, drawable, gc, &block_, 0, 0, toX, toY, unsigned(block_.width), unsigned(block_.height), False);
}

void StagingImage::finish()
{
    if (!shared_) return;
    const std::size_t present = presentBytes_;
    presentBytes_ = 0;
    lastPresentBytes_ = present;
    // Presents larger than the most the ring may hold (the first, of the
    // whole screen) go through it in turns instead.
    const std::size_t wanted = (present * presentsHeld + growthStep - 1) / growthStep * growthStep;
    if (wanted <= bytes_ || wanted > mostBytes_ * 2) return;
    // Grown at least twice as large each time: a new segment costs a round
    // trip and a page fault for every page of it as it is first written.
    const std::size_t grown = std::min(std::max(wanted, bytes_ * 2), mostBytes_);
    if (grown <= bytes_) return;
    destroyShared();
    ++stats_.waits;
    if (!createShared(visual_, depth_, grown)) {
        // Without a larger segment, one as large as before (it was there a moment ago).
        if (!createShared(visual_, depth_, bytes_)) {
            shared_ = false;
            createPlain(visual_, depth_);
        }
    }
}

} // namespace platform::x11

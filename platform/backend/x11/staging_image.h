// Memory that screen areas are copied into before they go to the server: a
// shared-memory segment when the server offers MIT-SHM (the server reads
// the pixels straight from it), else ordinary memory sent in the request.
//
// The shared segment is a ring: blocks are laid one after another, each with
// rows as long as itself, and the ring starts again at its beginning when a
// block does not fit before its end.  Memory is written again only once the
// server is known to have read what was put from it.  No put asks for a
// completion event (one would wake the program each tick): Xlib learns how
// far the server has got from every reply, and when the ring comes round to
// memory not yet known to be read, one round trip tells.  To spare even
// that, a small question goes out as the program wakes for its timer
// (awake()) when the ring is about to come round: its answer, come while
// the program draws, tells that every put before it has been read.  A
// present starts at the ring's beginning whenever all before it is read, so
// each tick writes the memory the last one did; the ring grows, by
// doubling, to hold two presents of the size seen.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <deque>

#include "connection.h"
#include "pixel_format.h"
#include "stats.h"

namespace platform::x11 {

class StagingImage {
public:
    // Starts with bytes of memory; a shared ring grows up to mostBytes.
    StagingImage(Connection &, Visual *, int depth, std::size_t bytes, std::size_t mostBytes, bool trySharedMemory,
                 Stats &);
    ~StagingImage();
    StagingImage(const StagingImage &) = delete;
    StagingImage &operator=(const StagingImage &) = delete;

    bool ok() const { return image_ != nullptr; }
    bool shared() const { return shared_; }
    PixelLayout layout() const;
    std::size_t bytes() const { return bytes_; }

    // The most rows of this width (display pixels) one block can have.
    int rowsThatFit(int width) const;

    // Room for a width x height block, rows bytesPerLine apart; height is at
    // most rowsThatFit(width).  Valid until the next take().
    ImageMemory take(int width, int height);
    // Sends the block last taken to (toX, toY) in the drawable.
    void put(Drawable, GC, int toX, int toY);
    // The end of a present: what was put goes to the server, and the ring
    // grows when presents outgrow it.
    void finish();
    // The program woke for its timer: the server is asked how far it has
    // got when the next present may need to know.  True when a question is
    // to go out (at the caller's next flush, before the program draws).
    bool awake();

private:
    bool createShared(Visual *, int depth, std::size_t bytes);
    void destroyShared();
    void createPlain(Visual *, int depth);
    int bytesPerLine(int width) const;
    // Whether a put not yet known to be read uses [from, to).
    bool unread(std::size_t from, std::size_t to) const;
    // Waits, when it must, until no put still to be read uses [from, to).
    void makeFree(std::size_t from, std::size_t to);
    // Forgets the puts the server is known to have read.
    void forgetRead();
    void dropFence();

    Connection &connection_;
    Visual *visual_;
    int depth_;
    Stats &stats_;
    std::size_t bytes_;
    std::size_t mostBytes_;
    XImage *image_ = nullptr; // the whole memory as one image, the pattern of each block's
    bool shared_ = false;
    XShmSegmentInfo segment_{};

    // The ring: where the next block goes, and the stretches of memory
    // that puts read, oldest first, each with the serial of its last put.
    struct Stretch {
        std::size_t from, to;
        unsigned long lastRead;
    };
    std::size_t head_ = 0;
    std::deque<Stretch> reading_;
    unsigned fence_ = 0;             // the question of awake() still unanswered
    unsigned long fenceCovers_ = 0;  // the last put before it
    std::size_t presentBytes_ = 0; // taken in this present
    std::size_t lastPresentBytes_ = 0;

    XImage block_{};
    std::size_t blockAt_ = 0;
};

} // namespace platform::x11

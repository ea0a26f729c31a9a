// Memory that screen areas are copied into before they go to the server: a
// shared-memory segment when the server offers MIT-SHM (the server reads
// the pixels straight from it), else ordinary memory sent in the request.
//
// The shared segment is a ring of banks.  Blocks are laid one after another
// in a bank, each with rows as long as itself, so a tick's changes fill it
// without gaps.  A bank is written again only once the server is known to
// have read what was put from it: Xlib learns how far the server has got
// from every event, and the last put of each present asks for a completion
// event, which has come by the next present: the ring waits for a round trip
// only within presents larger than itself.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <vector>

#include "connection.h"
#include "pixel_format.h"
#include "stats.h"

namespace platform::x11 {

class StagingImage {
public:
    // banks of about bankBytes each (one for memory sent in the request).
    StagingImage(Connection &, Visual *, int depth, std::size_t bankBytes, int banks, bool trySharedMemory,
                 Stats &);
    ~StagingImage();
    StagingImage(const StagingImage &) = delete;
    StagingImage &operator=(const StagingImage &) = delete;

    bool ok() const { return image_ != nullptr; }
    bool shared() const { return shared_; }
    PixelLayout layout() const;

    // The most rows of this width (display pixels) one block can have.
    int rowsThatFit(int width) const;

    // Room for a width x height block, rows bytesPerLine apart; height is at
    // most rowsThatFit(width).  Valid until the next take().
    ImageMemory take(int width, int height);
    // Sends the block last taken to (toX, toY) in the drawable.
    void put(Drawable, GC, int toX, int toY);
    // The end of a present: what was put goes to the server.
    void finish();

private:
    bool createShared(Visual *, int depth);
    void createPlain(Visual *, int depth);
    int bytesPerLine(int width) const;
    bool bankFree(int bank) const;
    void closeBank(bool tellWhenRead);
    void nextBank();
    void sendPending(bool tellWhenRead);

    Connection &connection_;
    Stats &stats_;
    std::size_t bankBytes_;
    int banks_;
    XImage *image_ = nullptr; // the whole memory as one image, the pattern of each block's
    bool shared_ = false;
    bool attached_ = false;
    XShmSegmentInfo segment_{};

    // The ring: the bank being filled, how much of it is used, and the serial
    // of the last request that reads each bank (0: none outstanding).
    int bank_ = 0;
    std::size_t used_ = 0;
    std::vector<unsigned long> lastRead_;

    // The block last taken, and the put of the one before, not yet sent
    // so that the last put of a bank can ask for a completion event.
    XImage block_{};
    struct Put {
        Drawable drawable = 0;
        GC gc = nullptr;
        XImage image{};
        int toX = 0, toY = 0;
    } pending_;
    bool havePending_ = false;
};

} // namespace platform::x11

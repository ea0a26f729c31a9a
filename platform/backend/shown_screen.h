// What a display shows of the screen, kept beside it, so that a present sends
// exactly the pixels that differ.  The platform knows the area each screen
// write covers, not which of its pixels change: a flake drawn again one row
// lower changes its top and bottom edges only, a few pixels of its box.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "core/region.h"

namespace platform {

class Bitmap;

// How the changed pixels are grouped into rectangles to send.
struct UpdateForm {
    // Changed pixels of a row joined when no more than gap pixels apart.
    int gap = 8;
    // A rectangle grows over the next row's changed pixels when that sends
    // no more than slack unchanged pixels more than sending them apart (a
    // request costs the server about as much as a few hundred pixels).
    long slack = 64;
    // Instead, tiles of this size (0: spans): every tile holding a changed
    // pixel is sent, a row of such tiles as one rectangle.
    int tile = 0;
    // Instead, for each rectangle written the box around the pixels in it
    // that changed, boxes joined where that adds no more than slack pixels:
    // the fewest requests (each costs the server about as much as a thousand
    // pixels copied), still without most of the unchanged pixels.
    bool boxes = false;
};

class ShownScreen {
public:
    explicit ShownScreen(UpdateForm form = {}) : form_(form) {}

    // Rectangles covering every pixel of written that differs from what was
    // shown; what is shown is the screen from then on.  The first time (or
    // after forget()) all of written is sent.
    std::vector<Rect> update(const Bitmap &screen, const Region &written);
    // The area was sent as the screen has it now (an exposure, between presents).
    void sent(const Bitmap &screen, const Rect &area);
    // What the display shows is no longer known.
    void forget() { width_ = 0; }
    // The pixels that changed in the last update.
    long changedPixels() const { return changed_; }

private:
    // Changed pixels of one row from left to right (exclusive); useful of them changed.
    struct Span {
        int left, right;
        long useful;
    };
    struct Box {
        Rect r;
        long useful;
    };
    void keepAll(const Bitmap &screen);
    bool sameForm(const Bitmap &screen) const;
    // Row y of what is shown, [left, right) of it taken from the screen.
    void keepRow(const Bitmap &screen, int y, int left, int right);
    uint8_t shownIndex(std::size_t row, int x) const
    {
        return packed_ ? uint8_t((shown_[row + std::size_t(x) / 2] >> (x & 1) * 4) & 15) : shown_[row + std::size_t(x)];
    }
    void compareNibbles(const Bitmap &screen, int y, int left, int right);
    // Compares [left, right) of row y, keeps it, and adds its changed runs to row_.
    void compareIndices(const Bitmap &screen, int y, int left, int right);
    void compareColours(const Bitmap &screen, int y, int left, int right);
    void changedRun(int left, int right, long useful);
    void endRow(int y);
    std::vector<Rect> tilesFromBoxes();

    UpdateForm form_;
    int width_ = 0, height_ = 0;
    bool indexed_ = false;          // shown_ holds indices into table_, else colours_ holds colours
    bool packed_ = false;           // two indices a byte, the even pixel's low, while table_ has 16 or fewer
    std::size_t stride_ = 0;        // bytes of shown_ a row
    std::vector<uint8_t> shown_;    // indices, stride_ a row
    std::vector<uint32_t> table_;   // the colours those indices named
    std::vector<uint32_t> colours_; // 0x00RRGGBB, width_ a row
    std::vector<Span> row_;         // the changed runs of the row being compared
    std::vector<Box> open_, next_;  // rectangles that reach the row before, and this one
    std::vector<Box> done_;
    std::vector<Rect> boxes_;       // boxes: around the changed pixels of each written rectangle
    std::size_t writing_ = 0;       // the written rectangle being compared
    int currentRow_ = 0;
    std::vector<uint32_t> rgb_;
    long changed_ = 0;
};

} // namespace platform

// Pixel storage for GDI bitmaps and the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "colour_table.h"
#include "core/geometry.h"
#include "core/handles.h"

namespace platform {

// A pixel's value, as pixel() gives it and setPixel() takes it:
//  1 bit per pixel: 0 or 1 (0 is black, 1 is white when shown);
//  4 bits per pixel: an index into the standard 16-colour palette;
//  24 bits per pixel (the screen's depth): 0x00RRGGBB.
//
// How the pixels are kept, as a display driver for a 16-colour screen would
// keep them, so that a blit touches as few bytes as it can:
//  Bits:    1 bit per pixel, the leftmost in the high bit, rows padded to a
//           whole number of 16-bit words (the form GetBitmapBits gives);
//  Indices: a byte per pixel naming a colour in table() (a 4-bit bitmap's
//           table is the standard one, and a colour bitmap's starts with it);
//  Colours: 0x00RRGGBB per pixel, for a colour bitmap that has been given
//           more colours than a table holds.
class Bitmap : public Object {
public:
    enum class Storage { Bits, Indices, Colours };

    Bitmap(int width, int height, int bitsPixel);
    // A copy of the part r of other (inside it), in the same storage.
    Bitmap(const Bitmap &other, const Rect &r);

    int width() const { return width_; }
    int height() const { return height_; }
    int bitsPixel() const { return bitsPixel_; }
    bool isMonochrome() const { return bitsPixel_ == 1; }
    // Bytes per row of the device-dependent form that GetObject reports (word aligned).
    int widthBytes() const { return ((width_ * bitsPixel_ + 15) / 16) * 2; }

    Storage storage() const { return storage_; }
    // Bytes from one row of bits() or indices() to the next.
    int stride() const { return stride_; }
    // Row y in the storage's own form: bits() for Bits (widthBytes() bytes; a
    // few bytes past the last row may be read and written back unchanged),
    // indices() for Indices, colours() for Colours.
    uint8_t *bits(int y) { return bytes_.data() + std::size_t(y) * std::size_t(stride_); }
    const uint8_t *bits(int y) const { return bytes_.data() + std::size_t(y) * std::size_t(stride_); }
    uint8_t *indices(int y) { return bits(y); }
    const uint8_t *indices(int y) const { return bits(y); }
    uint32_t *colours(int y) { return colours_.data() + std::size_t(y) * std::size_t(width_); }
    const uint32_t *colours(int y) const { return colours_.data() + std::size_t(y) * std::size_t(width_); }
    // The colours indices() name.
    const ColourTable &table() const;

    // The index that names a colour in a colour bitmap kept as Indices,
    // added to its table when new.  When the table is full the bitmap first
    // forgets colours no pixel uses any more; when that is not enough it
    // changes to Colours storage and -1 is returned.
    int indexFor(uint32_t rgb);

    uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, uint32_t value);
    // n pixels of row y from x on set to one value.
    void fillSpan(int y, int x, int n, uint32_t value);

    // The pixel as 0x00RRGGBB, whatever the depth.
    uint32_t rgb(int x, int y) const;
    // n pixels of row y from x on, as 0x00RRGGBB.
    void rgbRow(int y, int x, int n, uint32_t *out) const;

    // Whoever writes pixels tells the bitmap which (device rectangle r): the
    // screen keeps them as its changed area, for the backend to show.
    void written(const Rect &r) const { changed(r, long(r.width()) * r.height()); }
    // The same for a box of which only pixels changed (a tracked write).
    void changed(const Rect &box, long pixels) const;
    // Whether writes to it are to say which pixels they changed (TrackedWrite).
    bool changesFound() const;
    // Counts the times the pixels' storage changed form (indices renumbered,
    // or turned to colours), which makes indices from before meaningless.
    unsigned formChanges() const { return formChanges_; }

    // 1-pixel monochrome bitmap selected into every new memory DC.
    bool isStockDefault = false;
    // How many memory DCs hold this bitmap.  A bitmap may be selected into
    // several at once: a timer tick that runs inside another (from a modal
    // loop opened between two flakes) selects the same pictures and scratch
    // bitmap into DCs of its own while the outer tick still holds them.
    int selections = 0;

private:
    void forgetUnusedColours();
    void changeToColours();

    int width_;
    int height_;
    int bitsPixel_;
    Storage storage_;
    int stride_ = 0;                     // bytes per row of bytes_
    unsigned formChanges_ = 0;
    std::vector<uint8_t> bytes_;         // Bits and Indices
    std::vector<uint32_t> colours_;      // Colours
    std::unique_ptr<ColourTable> table_; // a colour bitmap's own table
};

// A write to a rectangle of a bitmap, told to it when done.  On the screen
// the rectangle's pixels are kept as they were, and what is told is the box
// of those the write changed (and how many), so that the display is sent
// those only: a flake drawn again one row lower changes a fraction of its box.
class TrackedWrite {
public:
    TrackedWrite(const Bitmap &, const Rect &r);
    ~TrackedWrite();
    TrackedWrite(const TrackedWrite &) = delete;
    TrackedWrite &operator=(const TrackedWrite &) = delete;

private:
    const uint8_t *rowOf(int y) const; // row y of r, as it is stored
    const Bitmap &bitmap_;
    Rect r_;
    bool kept_ = false;
    Bitmap::Storage storage_;
    unsigned formChanges_ = 0;
    std::vector<uint8_t> before_; // r's rows as they were, r.width() pixels each
};

// COLORREF (0x00BBGGRR) <-> 0x00RRGGBB.
inline uint32_t rgbFromColorref(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline uint32_t colorrefFromRgb(uint32_t c) { return rgbFromColorref(c); }

} // namespace platform

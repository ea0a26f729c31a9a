/*
 * Keeps pixels in one of three forms: packed bits, one byte of colour index each, or one 32-bit
 * colour each. A 24-bit bitmap starts as indices into its own table and turns to colours when the
 * table cannot hold what is drawn. Drawing code that holds a row pointer or an index must
 * therefore look at storage() again after a write. TrackedWrite brackets a write and reports to
 * the context which part of the screen it changed.
 */
#include "bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/context.h"
#include "pixel_rows.h"

namespace platform {

namespace {

// Word-at-a-time blits read and write back up to this many bytes past a row.
constexpr std::size_t slack = 16;

const ColourTable &standardTable()
{
    static const ColourTable table;
    return table;
}

} // namespace

Bitmap::Bitmap(int width, int height, int bitsPixel)
    : Object(ObjectKind::Bitmap), width_(width), height_(height), bitsPixel_(bitsPixel),
      storage_(bitsPixel == 1 ? Storage::Bits : Storage::Indices)
{
    // stride_ counts bytes from one row to the next. The slack is added once, after the last row;
    // running past an earlier row stays within the buffer.
    stride_ = storage_ == Storage::Bits ? widthBytes() : width;
    bytes_.assign(std::size_t(stride_) * std::size_t(height) + slack, 0);
    if (bitsPixel_ == 24) table_ = std::make_unique<ColourTable>();
}

// Copies the part r of other, which must lie wholly inside it, as nothing is clipped here. The
// copy takes the same storage form and its own copy of the table, so the indices can be copied
// without translation.
Bitmap::Bitmap(const Bitmap &other, const Rect &r)
    : Object(ObjectKind::Bitmap), width_(r.width()), height_(r.height()), bitsPixel_(other.bitsPixel_),
      storage_(other.storage_)
{
    if (other.table_) table_ = std::make_unique<ColourTable>(*other.table_);
    switch (storage_) {
    case Storage::Colours:
        colours_.resize(std::size_t(width_) * std::size_t(height_));
        for (int y = 0; y < height_; ++y)
            std::memcpy(colours(y), other.colours(r.top + y) + r.left, std::size_t(width_) * sizeof(uint32_t));
        break;
    case Storage::Indices:
        stride_ = width_;
        bytes_.assign(std::size_t(stride_) * std::size_t(height_) + slack, 0);
        for (int y = 0; y < height_; ++y) std::memcpy(indices(y), other.indices(r.top + y) + r.left, std::size_t(width_));
        break;
    case Storage::Bits:
        stride_ = widthBytes();
        bytes_.assign(std::size_t(stride_) * std::size_t(height_) + slack, 0);
        // The source may start in the middle of a byte, so the bits are shifted to start at 0
        // rather than copied as bytes.
        for (int y = 0; y < height_; ++y)
            rows::combineBits(bits(y), 0, width_, other.bits(r.top + y), r.left, [](uint64_t s, uint64_t) { return s; });
        break;
    }
}

// Bitmaps without a table of their own, such as 4-bit ones, share the standard one.
const ColourTable &Bitmap::table() const
{
    return table_ ? *table_ : standardTable();
}

// Returns the index for a colour, or -1 after the bitmap has gone over to colours, when the caller
// must write the colour itself. It needs table_, so 4-bit bitmaps must not come here. A full table
// is first rid of colours that no pixel uses, then tried once more.
int Bitmap::indexFor(uint32_t rgb)
{
    int i = table_->add(rgb);
    if (i >= 0) return i;
    forgetUnusedColours();
    i = table_->add(rgb);
    if (i >= 0) return i;
    changeToColours();
    return -1;
}

void Bitmap::forgetUnusedColours()
{
    std::array<bool, ColourTable::capacity> used{};
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) used[indices(y)[x]] = true;
    // The copy is needed because clear() drops the entries that the loop below adds again. moved
    // maps each old index to its new one, and the standard colours stay whether used or not.
    const ColourTable old = *table_;
    table_->clear();
    std::array<uint8_t, ColourTable::capacity> moved{};
    for (int i = 0; i < old.size(); ++i)
        if (used[std::size_t(i)] || i < ColourTable::standardCount) moved[std::size_t(i)] = uint8_t(table_->add(old.colour(i)));
    for (int y = 0; y < height_; ++y)
        for (uint8_t *p = indices(y), *end = p + width_; p != end; ++p) *p = moved[*p];
    // Tells a TrackedWrite in progress that its saved indices no longer mean the same colours.
    ++formChanges_;
}

void Bitmap::changeToColours()
{
    colours_.resize(std::size_t(width_) * std::size_t(height_));
    // rgbRow reads by storage_, so the rows must be converted before storage_ changes and before
    // the index bytes are freed.
    for (int y = 0; y < height_; ++y) rgbRow(y, 0, width_, colours(y));
    storage_ = Storage::Colours;
    bytes_.clear();
    bytes_.shrink_to_fit();
    stride_ = 0;
    ++formChanges_;
}

uint32_t Bitmap::pixel(int x, int y) const
{
    switch (storage_) {
    // The leftmost pixel is the high bit of its byte: x = 10 reads byte 1, shifted right by 5.
    case Storage::Bits: return (bits(y)[x >> 3] >> (7 - (x & 7))) & 1;
    // A 4-bit pixel's value is its index; a 24-bit one's is the colour from its table.
    case Storage::Indices: return bitsPixel_ == 4 ? indices(y)[x] : table_->colour(indices(y)[x]);
    case Storage::Colours: break;
    }
    return colours(y)[x];
}

void Bitmap::setPixel(int x, int y, uint32_t value)
{
    fillSpan(y, x, 1, value);
}

void Bitmap::fillSpan(int y, int x, int n, uint32_t value)
{
    if (n <= 0) return;
    switch (storage_) {
    case Storage::Bits: {
        // The low bit of value is spread over a whole word. The operation ignores its source, so
        // the null source row is not needed for the result.
        const uint64_t word = (value & 1) ? ~uint64_t(0) : 0;
        rows::combineBits(bits(y), x, n, nullptr, 0, [word](uint64_t, uint64_t) { return word; });
        return;
    }
    case Storage::Indices: {
        // indexFor may change storage_ on the way. A negative index then leaves the switch for the
        // colour fill at the end, which finds the rows already converted.
        const int index = bitsPixel_ == 4 ? int(value & 15) : indexFor(value);
        if (index >= 0) {
            std::memset(indices(y) + x, index, std::size_t(n));
            return;
        }
        break; // now Colours
    }
    case Storage::Colours: break;
    }
    std::fill_n(colours(y) + x, n, value & 0xFFFFFF);
}

uint32_t Bitmap::rgb(int x, int y) const
{
    switch (storage_) {
    case Storage::Bits: return pixel(x, y) ? 0xFFFFFF : 0x000000;
    case Storage::Indices: return table().colour(indices(y)[x]);
    case Storage::Colours: break;
    }
    return colours(y)[x];
}

void Bitmap::rgbRow(int y, int x, int n, uint32_t *out) const
{
    switch (storage_) {
    case Storage::Bits:
        for (int i = 0; i < n; ++i) out[i] = pixel(x + i, y) ? 0xFFFFFF : 0x000000;
        return;
    case Storage::Indices: {
        const ColourTable &t = table();
        const uint8_t *in = indices(y) + x;
        for (int i = 0; i < n; ++i) out[i] = t.colour(in[i]);
        return;
    }
    case Storage::Colours: break;
    }
    std::memcpy(out, colours(y) + x, std::size_t(n) * sizeof *out);
}

void Bitmap::changed(const Rect &box, long pixels) const
{
    Context *c = installedContext();
    // Bitmaps other than the context's screen are not recorded, nor is anything before a context
    // is installed.
    if (!c || this != c->screen.get()) return;
    c->screenChanged.add(box);
    c->screenChangedPixels += pixels;
}

bool Bitmap::changesFound() const
{
    const Context *c = installedContext();
    return c && this == c->screen.get() && c->screenChangesFound;
}

// Saves the pixels under r before they are drawn over, when the context wants changes found.
// Otherwise kept_ is not set, and the destructor reports all of r. Packed bits are not saved
// either. r must lie inside the bitmap.
TrackedWrite::TrackedWrite(const Bitmap &bitmap, const Rect &r) : bitmap_(bitmap), r_(r), storage_(bitmap.storage())
{
    if (r.empty() || !bitmap.changesFound() || storage_ == Bitmap::Storage::Bits) return;
    const std::size_t rowBytes =
        std::size_t(r.width()) * (storage_ == Bitmap::Storage::Colours ? sizeof(uint32_t) : sizeof(uint8_t));
    before_.resize(rowBytes * std::size_t(r.height()));
    for (int y = r.top; y < r.bottom; ++y) std::memcpy(before_.data() + rowBytes * std::size_t(y - r.top), rowOf(y), rowBytes);
    formChanges_ = bitmap.formChanges();
    kept_ = true;
}

const uint8_t *TrackedWrite::rowOf(int y) const
{
    if (bitmap_.storage() == Bitmap::Storage::Colours)
        return reinterpret_cast<const uint8_t *>(bitmap_.colours(y) + r_.left);
    return bitmap_.indices(y) + r_.left;
}

// Runs the comparison, so the object must live until the drawing is done, and the bitmap must
// outlive it.
TrackedWrite::~TrackedWrite()
{
    if (r_.empty()) return;
    // Indices renumbered or turned to colours: the old ones say nothing now.
    if (!kept_ || bitmap_.storage() != storage_ || bitmap_.formChanges() != formChanges_) {
        bitmap_.written(r_);
        return;
    }
    const bool colours = storage_ == Bitmap::Storage::Colours;
    const int width = r_.width();
    const std::size_t rowBytes = std::size_t(width) * (colours ? 4 : 1);
    // left and right count from r_.left, and start so that the first differing row replaces both.
    // With r_.left = 10 and differences from 3 to 5, the box runs from 13 to 16, its right edge
    // exclusive.
    int left = width, right = -1, top = -1, bottom = -1;
    long count = 0;
    for (int y = r_.top; y < r_.bottom; ++y) {
        const uint8_t *before = before_.data() + rowBytes * std::size_t(y - r_.top);
        const rows::RowDifference d =
            colours ? rows::difference(reinterpret_cast<const uint32_t *>(before), bitmap_.colours(y) + r_.left, width)
                    : rows::difference(before, bitmap_.indices(y) + r_.left, width);
        if (d.count == 0) continue;
        if (top < 0) top = y;
        bottom = y + 1;
        left = std::min(left, d.first);
        right = std::max(right, d.last);
        count += d.count;
    }
    // top is still -1 when the write left every pixel as it was, and then nothing is reported.
    // count holds the differing pixels, which may be fewer than the box covers.
    if (top >= 0) bitmap_.changed(Rect{r_.left + left, top, r_.left + right + 1, bottom}, count);
}

} // namespace platform

/*
 * Carries out a raster operation on a rectangle by widening pixels of any storage to 32-bit
 * values. paintValues walks the rectangle in row segments of at most 256 pixels: it loads source
 * and destination, lets RowPainter bring the source to the destination's depth and combine the
 * two, then stores the result. The mapping between depths is worked out once per blit in
 * Conversion, so the pixel loops only apply it.
 */
#include "value_painter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pixel_rows.h"

namespace platform::raster {

namespace {

// d[i] = op(d[i], s[i]), eight pixels at a time so that each block can stay
// in vector registers.
template <typename Op> inline void each(uint32_t *__restrict d, const uint32_t *__restrict s, int n, Op op)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) d[i + k] = op(d[i + k], s[i + k]);
    // The tail takes what the blocks leave: 19 pixels make two blocks of eight and three single
    // steps.
    for (; i < n; ++i) d[i] = op(d[i], s[i]);
}

// d[i] = op(d[i]).
template <typename Op> inline void each(uint32_t *__restrict d, int n, Op op)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) d[i + k] = op(d[i + k]);
    for (; i < n; ++i) d[i] = op(d[i]);
}

// out[i] = f(s[i]).
template <typename F> inline void map(const uint32_t *__restrict s, uint32_t *__restrict out, int n, F f)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) out[i + k] = f(s[i + k]);
    for (; i < n; ++i) out[i] = f(s[i]);
}

// How source pixel values become destination pixel values.
struct Conversion {
    enum class Kind { None, Key, Mono, Table, Nearest };
    Kind kind = Kind::None;
    uint32_t key = 0;                  // Key: colour source; exactly this value becomes 1
    uint32_t one = 0, zero = 0;        // Mono: what 1 and 0 become
    std::array<uint32_t, 16> table{};  // Table: 4-bit source index to destination value

    Conversion(int from, int to, const Colours &c)
    {
        // Equal depths copy values unchanged, so even a 1-bit to 1-bit blit ignores the colours in
        // c.
        if (from == to) return;
        if (from == 1) {
            kind = Kind::Mono;
            // Set bits take the background colour and clear bits the text colour, which is the GDI
            // rule for expanding a monochrome source.
            one = nearestPixel(to, c.background);
            zero = nearestPixel(to, c.text);
        } else if (from == 4) {
            kind = Kind::Table;
            for (int i = 0; i < 16; ++i)
                table[std::size_t(i)] = to == 1 ? uint32_t(standardColour(i) == c.sourceBackground)
                                                : nearestPixel(to, standardColour(i));
        } else if (to == 1) {
            kind = Kind::Key;
            key = c.sourceBackground;
        } else {
            kind = Kind::Nearest;
        }
    }

    void run(const uint32_t *__restrict s, uint32_t *__restrict out, int n) const
    {
        switch (kind) {
        case Kind::None: std::memcpy(out, s, std::size_t(n) * sizeof *s); break;
        case Kind::Key: map(s, out, n, [k = key](uint32_t v) { return uint32_t(v == k); }); break;
        case Kind::Mono: map(s, out, n, [o = one, z = zero](uint32_t v) { return (v & 1) ? o : z; }); break;
        case Kind::Table:
            // The mask keeps the lookup inside the 16 entries.
            for (int i = 0; i < n; ++i) out[i] = table[s[i] & 15];
            break;
        case Kind::Nearest:
            // The target depth is fixed at 4. This kind is chosen when the source is neither 1 nor
            // 4 bits deep and the destination is neither 1 bit deep nor of the source's depth.
            for (int i = 0; i < n; ++i) out[i] = nearestPixel(4, s[i]);
            break;
        }
    }
};

// One raster operation applied row segment by row segment.
class RowPainter {
public:
    RowPainter(uint8_t rop, uint32_t pattern, uint32_t mask, const Conversion &conversion)
        : rop_(rop), pattern_(pattern), mask_(mask), conversion_(conversion)
    {
    }

    // s is the source row (in its own format), null for operations without source.
    void paint(uint32_t *d, const uint32_t *s, int n) const
    {
        // A null source has to be caught here, before conversion would read from it.
        if (!s || conversion_.kind == Conversion::Kind::None) {
            combine(d, s, n);
        } else if (rop_ == rop::srcCopy) {
            // A plain copy needs no old destination values, so it converts straight into d; other
            // operations still need them and go through the buffer below.
            conversion_.run(s, d, n);
        } else {
            uint32_t converted[chunk];
            for (int i = 0; i < n; i += chunk) {
                int k = std::min(chunk, n - i);
                conversion_.run(s + i, converted, k);
                combine(d + i, converted, k);
            }
        }
    }

private:
    static constexpr int chunk = 256;

    void combine(uint32_t *d, const uint32_t *s, int n) const
    {
        // m trims the high bits that a complement sets: at 4 bits, ~0x5 & 0xF is 0xA.
        const uint32_t p = pattern_, m = mask_;
        switch (rop_) {
        case rop::blackness: std::fill_n(d, n, 0u); break;
        case rop::whiteness: std::fill_n(d, n, m); break;
        case rop::patCopy: std::fill_n(d, n, p); break;
        case rop::patInvert: each(d, n, [p](uint32_t v) { return v ^ p; }); break;
        case rop::dstInvert: each(d, n, [m](uint32_t v) { return v ^ m; }); break;
        case rop::srcCopy: std::memcpy(d, s, std::size_t(n) * sizeof *s); break;
        case rop::srcInvert: each(d, s, n, [](uint32_t v, uint32_t w) { return v ^ w; }); break;
        case rop::srcAnd: each(d, s, n, [](uint32_t v, uint32_t w) { return v & w; }); break;
        case rop::srcPaint: each(d, s, n, [](uint32_t v, uint32_t w) { return v | w; }); break;
        case rop::notSrcCopy: each(d, s, n, [m](uint32_t, uint32_t w) { return ~w & m; }); break;
        // No mask is needed, because ANDing with w cannot set a bit that w lacks.
        case rop::srcErase: each(d, s, n, [](uint32_t v, uint32_t w) { return w & ~v; }); break;
        case rop::notSrcErase: each(d, s, n, [m](uint32_t v, uint32_t w) { return ~(v | w) & m; }); break;
        case rop::mergeCopy: each(d, s, n, [p](uint32_t, uint32_t w) { return p & w; }); break;
        case rop::mergePaint: each(d, s, n, [m](uint32_t v, uint32_t w) { return (~w | v) & m; }); break;
        default:
            // Operations without a case of their own are worked out pixel by pixel, with 0
            // standing in for a null source.
            for (int i = 0; i < n; ++i) d[i] = rows::evaluate(rop_, p, s ? s[i] : 0, d[i]) & m;
            break;
        }
    }

    uint8_t rop_;
    uint32_t pattern_;
    uint32_t mask_;
    // Held by reference, so the Conversion must outlive the painter; paintValues declares it first
    // for that reason.
    const Conversion &conversion_;
};

// The generic path reads and writes pixels as their values (see Bitmap):
// slow, but exact for every operation and every storage.
void loadValues(const Bitmap &b, int y, int x, int n, uint32_t *out)
{
    switch (b.storage()) {
    case Bitmap::Storage::Bits: {
        const uint8_t *row = b.bits(y);
        // The leftmost pixel is the high bit of its byte: pixel 10 is read from byte 1 with a
        // shift of 5.
        for (int i = 0; i < n; ++i) out[i] = (row[(x + i) >> 3] >> (7 - ((x + i) & 7))) & 1;
        return;
    }
    case Bitmap::Storage::Indices:
        if (b.bitsPixel() == 4) {
            const uint8_t *in = b.indices(y) + x;
            for (int i = 0; i < n; ++i) out[i] = in[i];
        } else {
            // At other depths the stored index is not the pixel's value, so the row is fetched as
            // colours.
            b.rgbRow(y, x, n, out);
        }
        return;
    case Bitmap::Storage::Colours: break;
    }
    std::memcpy(out, b.colours(y) + x, std::size_t(n) * sizeof *out);
}

void storeValues(Bitmap &b, int y, int x, int n, const uint32_t *in)
{
    int i = 0;
    if (b.storage() == Bitmap::Storage::Bits) {
        uint8_t *row = b.bits(y);
        for (; i < n; ++i) {
            const int at = x + i;
            const uint8_t bit = uint8_t(0x80 >> (at & 7));
            // Only one bit of the byte changes, so neighbours outside the segment keep their
            // values.
            row[at >> 3] = uint8_t((in[i] & 1) ? row[at >> 3] | bit : row[at >> 3] & ~bit);
        }
        return;
    }
    if (b.storage() == Bitmap::Storage::Indices) {
        uint8_t *out = b.indices(y) + x;
        if (b.bitsPixel() == 4) {
            for (; i < n; ++i) out[i] = uint8_t(in[i] & 15);
            return;
        }
        for (; i < n; ++i) {
            const int index = b.indexFor(in[i]);
            // i stays on the pixel that found no index, and the colour loop at the end resumes
            // with that same pixel.
            if (index < 0) break; // the bitmap now keeps colours
            out[i] = uint8_t(index);
        }
        if (i == n) return;
    }
    // The colour row is fetched only now, because indexFor may have changed the bitmap's storage
    // on the way.
    uint32_t *out = b.colours(y) + x;
    for (; i < n; ++i) out[i] = in[i] & 0xFFFFFF;
}

} // namespace

void paintValues(Bitmap &db, const Bitmap *sb, const Rect &r, int dx, int dy, const Blit &b)
{
    // Without a source both depths are the destination's, so the conversion is None.
    const Conversion conversion(sb ? sb->bitsPixel() : db.bitsPixel(), db.bitsPixel(), b.colours);
    const RowPainter painter(b.rop, nearestPixel(db.bitsPixel(), b.pattern), valueMask(db.bitsPixel()), conversion);
    constexpr int chunk = 256;
    uint32_t s[chunk], d[chunk];
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; x += chunk) {
            // A rectangle from 10 to 300 is handled as 256 pixels and then 34.
            const int n = std::min(chunk, r.right - x);
            if (sb) loadValues(*sb, y + dy, x + dx, n, s);
            // The destination is loaded whatever the operation, since combine works in place on d.
            loadValues(db, y, x, n, d);
            painter.paint(d, sb ? s : nullptr, n);
            storeValues(db, y, x, n, d);
        }
}

} // namespace platform::raster

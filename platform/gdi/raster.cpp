/*
 * Paints raster operations, fills, single pixels and lines into bitmaps that keep their pixels as
 * bits, as palette indices or as colours. blit moves a request to device coordinates, cuts it to
 * the bitmaps and runs one painter per clip rectangle: paintBits for bits, paintIndices for
 * operations that can stay in index form, paintValues otherwise. paintIndices may decline, but has
 * then written no pixel, so paintValues can take over the same rectangle. The painters here check
 * no bounds themselves and rely on blit for non-empty rectangles inside both bitmaps. setPixel and
 * line clip pixel by pixel and report their writes through written().
 */
#include "raster.h"

#include "pixel_rows.h"
#include "value_painter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::raster {

namespace {

Rect boundsOf(const Bitmap &b)
{
    return {0, 0, b.width(), b.height()};
}

// Collects the pixels a line writes into horizontal or vertical runs, and
// tells the bitmap of each run once.
class RunRecorder {
public:
    explicit RunRecorder(const Bitmap &bitmap) : bitmap_(bitmap) {}
    ~RunRecorder() { flush(); }
    RunRecorder(const RunRecorder &) = delete;
    RunRecorder &operator=(const RunRecorder &) = delete;

    // Extends the current run only by a pixel that touches one of its ends. A diagonal step, a gap
    // left by clipping or a turn reports the run and starts a new one.
    void add(int x, int y)
    {
        if (!run_.empty()) {
            // A run of one pixel has height and width 1 and passes both tests, so its second pixel
            // decides whether it becomes horizontal or vertical.
            if (run_.height() == 1 && y == run_.top && (x == run_.right || x == run_.left - 1)) {
                run_ = run_.unite(Rect{x, y, x + 1, y + 1});
                return;
            }
            if (run_.width() == 1 && x == run_.left && (y == run_.bottom || y == run_.top - 1)) {
                run_ = run_.unite(Rect{x, y, x + 1, y + 1});
                return;
            }
            flush();
        }
        run_ = {x, y, x + 1, y + 1};
    }

    void flush()
    {
        if (!run_.empty()) bitmap_.written(run_);
        // Emptied so that the destructor's flush doesn't report the same run again.
        run_ = {};
    }

private:
    const Bitmap &bitmap_;
    Rect run_;
};

// Takes device coordinates: the caller has already added the target's origin.
bool writable(const DrawTarget &t, Point device)
{
    return boundsOf(*t.bitmap).contains(device) && t.clip.contains(device);
}

// Any operation onto a monochrome bitmap, 64 pixels at a time.  A colour
// source pixel is 1 exactly where it has the source background colour.
template <typename Op> void paintBitsWith(Bitmap &db, const Bitmap *sb, const Rect &r, int dx, int dy, const Blit &b, Op op)
{
    const int w = r.width();
    const int lead = r.left & 7;
    // The index of the colour that becomes 1, or -1 when the source has none.
    const int key = sb && sb->storage() == Bitmap::Storage::Indices ? sb->table().find(b.colours.sourceBackground) : 0;
    // Bit 63 of the word is the first bit of the byte that holds r.left. With lead 3 and w 10 the
    // mask keeps bits 60 to 51. An empty r could shift by 64, which is undefined, so w must be at
    // least 1.
    if (lead + w <= 64 && (!sb || sb->storage() != Bitmap::Storage::Colours)) {
        // Each row within one word, as a flake's are: the same mask and
        // positions serve every row.
        const uint64_t mask = (~uint64_t(0) >> lead) & (~uint64_t(0) << (64 - lead - w));
        uint8_t *p = db.bits(r.top) + (r.left >> 3);
        // The source position that falls on bit 63 of the destination word. It can be as low as
        // -7, which loadBits accepts: with r.left 13 and dx -13, lead is 5 and from is -5, so
        // source pixel 0 lands on bit 58, where pixel 13 is.
        const long from = r.left + dx - lead;
        const uint8_t *s = !sb                                         ? nullptr
                           : sb->storage() == Bitmap::Storage::Bits ? sb->bits(r.top + dy)
                                                                    : sb->indices(r.top + dy) + r.left + dx;
        for (int y = r.top; y < r.bottom; ++y, p += db.stride()) {
            uint64_t source = 0;
            // An index source is compared from its first pixel on and then shifted to the
            // destination's position; the undefined bits past w fall outside the mask. When key is
            // -1 the source stays 0.
            if (s) {
                if (sb->storage() == Bitmap::Storage::Bits)
                    source = rows::loadBits(s, from);
                else if (key >= 0)
                    source = rows::wordWhereEqual(s, w, uint8_t(key)) >> lead;
                s += sb->stride();
            }
            const uint64_t d = rows::loadHighFirst(p);
            rows::storeHighFirst(p, (d & ~mask) | (op(source, d) & mask));
        }
        return;
    }
    if (!sb || sb->storage() == Bitmap::Storage::Bits) {
        for (int y = r.top; y < r.bottom; ++y)
            rows::combineBits(db.bits(y), r.left, w, sb ? sb->bits(y + dy) : nullptr, r.left + dx, op);
        return;
    }
    for (int y = r.top; y < r.bottom; ++y) {
        const int from = r.left + dx;
        if (sb->storage() == Bitmap::Storage::Colours) {
            const uint32_t *in = sb->colours(y + dy) + from;
            const uint32_t background = b.colours.sourceBackground;
            // combineWords asks only for words that begin within the w pixels, so the length
            // passed is 1 to 64: for w 100 it is 64, then 36.
            rows::combineWords(db.bits(y), r.left, w,
                               [&](int k) { return rows::wordWhereEqual(in + 64 * k, std::min(64, w - 64 * k), background); }, op);
        } else if (key < 0) {
            // No source pixel can match, yet the operation must still run: srcCopy clears the
            // pixels, while srcInvert leaves them alone.
            rows::combineWords(db.bits(y), r.left, w, [](int) { return uint64_t(0); }, op);
        } else {
            const uint8_t *in = sb->indices(y + dy) + from;
            rows::combineWords(db.bits(y), r.left, w,
                               [&](int k) { return rows::wordWhereEqual(in + 64 * k, std::min(64, w - 64 * k), uint8_t(key)); }, op);
        }
    }
}

void paintBits(Bitmap &db, const Bitmap *sb, const Rect &r, int dx, int dy, const Blit &b)
{
    // The pattern is one solid colour, so its single bit is repeated over the whole word.
    const uint64_t p = nearestPixel(1, b.pattern) ? ~uint64_t(0) : 0;
    // Each case passes its own lambda type and so gets its own instance of paintBitsWith; the
    // operation is chosen once per rectangle, not once per word.
    auto with = [&](auto op) { paintBitsWith(db, sb, r, dx, dy, b, op); };
    switch (b.rop) {
    case rop::srcCopy: return with([](uint64_t s, uint64_t) { return s; });
    case rop::srcInvert: return with([](uint64_t s, uint64_t d) { return s ^ d; });
    case rop::srcAnd: return with([](uint64_t s, uint64_t d) { return s & d; });
    case rop::srcPaint: return with([](uint64_t s, uint64_t d) { return s | d; });
    case rop::blackness: return with([](uint64_t, uint64_t) { return uint64_t(0); });
    case rop::whiteness: return with([](uint64_t, uint64_t) { return ~uint64_t(0); });
    case rop::patCopy: return with([p](uint64_t, uint64_t) { return p; });
    // Handles any other truth table. For 0x5A, bits 1, 3, 4 and 6 are set, the cases where P and D
    // differ, so the result is P ^ D.
    default: return with([rop = b.rop, p](uint64_t s, uint64_t d) { return rows::evaluate(rop, p, s, d); });
    }
}

// Indices in a colour bitmap for several colours at once, or false when the
// bitmap has changed to keeping colours.  Adding one colour may make room
// by forgetting another that no pixel uses yet, so all are checked after.
bool indicesFor(Bitmap &b, const uint32_t *colours, int n, uint8_t *out)
{
    // The second pass asks again for colours that the first pass lost while adding later ones. If
    // the indices still don't hold, the result is false as well, even though the bitmap may still
    // keep indices.
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (int i = 0; i < n; ++i) {
            const int index = b.indexFor(colours[i]);
            if (index < 0) return false;
            out[i] = uint8_t(index);
        }
        bool stable = true;
        for (int i = 0; i < n; ++i) stable = stable && b.table().colour(out[i]) == (colours[i] & 0xFFFFFF);
        if (stable) return true;
    }
    return false;
}

// The operations that set a bitmap kept as indices to one value or to the
// source, in index form; false, having written nothing, for the rest.
bool paintIndices(Bitmap &db, const Bitmap *sb, const Rect &r, int dx, int dy, const Blit &b)
{
    const int depth = db.bitsPixel();
    const int w = r.width();
    // Index of each value in the destination's own terms.
    auto resolve = [&](const uint32_t *values, int n, uint8_t *out) {
        // Only a 24-bit bitmap looks its colours up in its table, which may change it; at other
        // depths the value itself, cut to 4 bits, is the index.
        if (depth == 24) return indicesFor(db, values, n, out);
        for (int i = 0; i < n; ++i) out[i] = uint8_t(values[i] & 15);
        return true;
    };
    if (b.rop == rop::blackness || b.rop == rop::whiteness || b.rop == rop::patCopy) {
        const uint32_t value = b.rop == rop::blackness   ? 0
                               : b.rop == rop::whiteness ? valueMask(depth)
                                                         : nearestPixel(depth, b.pattern);
        uint8_t index;
        // Resolving must come before the first db.indices() call and the first write, because on
        // failure the caller repaints the rectangle by another route.
        if (!resolve(&value, 1, &index)) return false;
        for (int y = r.top; y < r.bottom; ++y) std::memset(db.indices(y) + r.left, index, std::size_t(w));
        return true;
    }
    if (b.rop != rop::srcCopy || !sb) return false;

    if (sb->storage() == Bitmap::Storage::Bits) {
        // The value for a set bit comes first, matching the order of expandBits' one and zero
        // arguments.
        const uint32_t values[2] = {nearestPixel(depth, b.colours.background), nearestPixel(depth, b.colours.text)};
        uint8_t index[2];
        if (!resolve(values, 2, index)) return false;
        for (int y = r.top; y < r.bottom; ++y)
            rows::expandBits(sb->bits(y + dy), r.left + dx, w, index[0], index[1], db.indices(y) + r.left);
        return true;
    }
    if (sb->storage() != Bitmap::Storage::Indices) return false;

    // Source index to destination index, for the colours the area uses.
    const ColourTable &from = sb->table();
    std::array<bool, ColourTable::capacity> used{};
    // A larger table is scanned for the indices that the area really uses, so that colours found
    // only elsewhere in the source aren't added to the destination's table.
    if (from.size() <= ColourTable::standardCount) {
        std::fill_n(used.begin(), from.size(), true);
    } else {
        for (int y = r.top; y < r.bottom; ++y)
            for (const uint8_t *p = sb->indices(y + dy) + r.left + dx, *end = p + w; p != end; ++p) used[*p] = true;
    }
    // Packs the used entries: which[k] is the source index and values[k] its colour. If indices 0,
    // 7 and 20 are used and resolve to 0, 7 and 21, map[20] becomes 21 and the rows need
    // translating.
    std::array<uint32_t, ColourTable::capacity> values{};
    std::array<int, ColourTable::capacity> which{};
    int count = 0;
    for (int i = 0; i < from.size(); ++i)
        if (used[std::size_t(i)]) {
            which[std::size_t(count)] = i;
            values[std::size_t(count++)] = depth == 24 ? from.colour(i) : nearestPixel(4, from.colour(i));
        }
    std::array<uint8_t, ColourTable::capacity> resolved{}, map{};
    if (!resolve(values.data(), count, resolved.data())) return false;
    // Looks at used entries only; the others stay 0 in map. When each used index keeps its number,
    // rows can be copied with memcpy, which is allowed because blit never passes the destination
    // as its own source.
    bool identity = true;
    for (int k = 0; k < count; ++k) {
        map[std::size_t(which[std::size_t(k)])] = resolved[std::size_t(k)];
        identity = identity && resolved[std::size_t(k)] == which[std::size_t(k)];
    }
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t *in = sb->indices(y + dy) + r.left + dx;
        uint8_t *out = db.indices(y) + r.left;
        if (identity)
            std::memcpy(out, in, std::size_t(w));
        else
            rows::translate(in, w, map.data(), out);
    }
    return true;
}

} // namespace

void blit(const DrawTarget &dst, const DrawTarget *src, const Blit &b)
{
    if (!dst.bitmap) return;
    Bitmap &db = *dst.bitmap;
    Rect area = b.dest.offset(dst.origin.x, dst.origin.y).intersect(boundsOf(db));

    // The source pixel for device pixel (x, y) of the destination is (x + dx, y + dy).
    const Bitmap *sb = nullptr;
    int dx = 0, dy = 0;
    if (usesSource(b.rop)) {
        if (!src || !src->bitmap) return;
        sb = src->bitmap;
        // With dest.left 10, a destination origin of 5, source.x 2 and a source origin of 0, dx is
        // -13: device pixel 15 reads source pixel 2.
        dx = b.source.x + src->origin.x - (b.dest.left + dst.origin.x);
        dy = b.source.y + src->origin.y - (b.dest.top + dst.origin.y);
        // The source's bounds are moved back into destination coordinates, so each pixel left in
        // area has a source pixel. With dx -13, a source 20 wide allows x from 13 to 32.
        area = area.intersect(boundsOf(*sb).offset(-dx, -dy));
    }
    if (area.empty()) return;

    // Within one bitmap, read from a copy so that no pixel is read after it was written.
    std::unique_ptr<Bitmap> copy;
    if (sb == &db) {
        // Only the part to be read is copied, which needs the old dx and dy. The copy's pixel (0,
        // 0) then belongs to area's top-left corner, hence the new offsets.
        copy = std::make_unique<Bitmap>(*sb, area.offset(dx, dy));
        sb = copy.get();
        dx = -area.left;
        dy = -area.top;
    }

    for (const Rect &c : dst.clip.rects()) {
        Rect r = c.intersect(area);
        if (r.empty()) continue;
        const TrackedWrite write(db, r);
        // The storage is asked for again for each rectangle, since paintIndices may have made the
        // bitmap switch to colours during an earlier one.
        if (db.storage() == Bitmap::Storage::Bits)
            paintBits(db, sb, r, dx, dy, b);
        else if (db.storage() != Bitmap::Storage::Indices || !paintIndices(db, sb, r, dx, dy, b))
            paintValues(db, sb, r, dx, dy, b);
    }
}

void fill(const DrawTarget &dst, const Rect &r, uint8_t rop, uint32_t pattern)
{
    // blit gets no source here, so an operation that needs one is dropped.
    if (usesSource(rop)) return;
    Blit b;
    b.dest = r;
    b.rop = rop;
    b.pattern = pattern;
    blit(dst, nullptr, b);
}

uint32_t nearestPixel(int bitsPixel, uint32_t rgb)
{
    rgb &= 0xFFFFFF;
    const int r = int(rgb >> 16), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    switch (bitsPixel) {
    // The weights add up to 100, so the threshold is a brightness of 128. Pure green gives 255 *
    // 59 = 15045, above 12800, and becomes 1; pure red gives 7650 and becomes 0.
    case 1: return r * 30 + g * 59 + b * 11 >= 128 * 100 ? 1 : 0;
    case 4: return uint32_t(nearestStandardIndex(rgb));
    default: return rgb;
    }
}

std::optional<uint32_t> setPixel(const DrawTarget &t, Point p, uint32_t rgb)
{
    if (!t.bitmap) return std::nullopt;
    Point d{p.x + t.origin.x, p.y + t.origin.y};
    if (!writable(t, d)) return std::nullopt;
    t.bitmap->setPixel(d.x, d.y, nearestPixel(t.bitmap->bitsPixel(), rgb));
    t.bitmap->written(Rect::ofSize(d.x, d.y, 1, 1));
    // Read back from the bitmap, so at 1 or 4 bits the result can differ from the colour asked
    // for.
    return t.bitmap->rgb(d.x, d.y);
}

std::optional<uint32_t> getPixel(const DrawTarget &t, Point p)
{
    if (!t.bitmap) return std::nullopt;
    Point d{p.x + t.origin.x, p.y + t.origin.y};
    // Reading obeys the clip region too: a pixel outside it gives nothing, even if the bitmap has
    // it.
    if (!writable(t, d)) return std::nullopt;
    return t.bitmap->rgb(d.x, d.y);
}

void line(const DrawTarget &t, Point from, Point to, uint32_t rgb)
{
    if (!t.bitmap) return;
    Bitmap &bm = *t.bitmap;
    const uint32_t value = nearestPixel(bm.bitsPixel(), rgb);
    RunRecorder runs(bm);

    int x = from.x + t.origin.x, y = from.y + t.origin.y;
    const int endX = to.x + t.origin.x, endY = to.y + t.origin.y;
    const int spanX = std::abs(endX - x), spanY = -std::abs(endY - y);
    // spanY is kept negative, so error holds both distances in one sum. For a vertical line stepX
    // is -1 but is never applied, as twice stays at or below spanY.
    const int stepX = x < endX ? 1 : -1, stepY = y < endY ? 1 : -1;
    // Where the line passes exactly half way between two pixels, the one
    // nearer the start is taken.
    int error = spanX + spanY;
    // The end is tested before painting, so it is left out, and a line whose ends are equal paints
    // nothing. From (0, 0) to (4, 2) the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
    while (x != endX || y != endY) {
        // Clipping skips only the write; the stepping goes on, so the visible part has the same
        // pixels as the unclipped line.
        if (writable(t, {x, y})) {
            bm.setPixel(x, y, value);
            runs.add(x, y);
        }
        // Taken once before either step, so both tests see the same error; when both pass, the
        // move is diagonal.
        const int twice = 2 * error;
        if (twice > spanY) {
            error += spanY;
            x += stepX;
        }
        if (twice < spanX) {
            error += spanX;
            y += stepY;
        }
    }
}

} // namespace platform::raster

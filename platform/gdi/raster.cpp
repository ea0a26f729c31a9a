#include "raster.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::raster {

namespace {

uint32_t maskFor(int bitsPixel)
{
    return bitsPixel == 1 ? 0x1 : bitsPixel == 4 ? 0xF : 0xFFFFFF;
}

Rect boundsOf(const Bitmap &b)
{
    return {0, 0, b.width(), b.height()};
}

// Any raster operation, bit for bit, from its truth table.
uint32_t evaluate(uint8_t rop, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t r = 0;
    for (int k = 0; k < 8; ++k)
        if (rop & (1u << k)) r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    return r;
}

// d[i] = op(d[i], s[i]), eight pixels at a time so that each block can stay
// in vector registers.
template <typename Op> inline void each(uint32_t *__restrict d, const uint32_t *__restrict s, int n, Op op)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) d[i + k] = op(d[i + k], s[i + k]);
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
        if (from == to) return;
        if (from == 1) {
            kind = Kind::Mono;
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
            for (int i = 0; i < n; ++i) out[i] = table[s[i] & 15];
            break;
        case Kind::Nearest:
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
        if (!s || conversion_.kind == Conversion::Kind::None) {
            combine(d, s, n);
        } else if (rop_ == rop::srcCopy) {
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
        case rop::srcErase: each(d, s, n, [](uint32_t v, uint32_t w) { return w & ~v; }); break;
        case rop::notSrcErase: each(d, s, n, [m](uint32_t v, uint32_t w) { return ~(v | w) & m; }); break;
        case rop::mergeCopy: each(d, s, n, [p](uint32_t, uint32_t w) { return p & w; }); break;
        case rop::mergePaint: each(d, s, n, [m](uint32_t v, uint32_t w) { return (~w | v) & m; }); break;
        default:
            for (int i = 0; i < n; ++i) d[i] = evaluate(rop_, p, s ? s[i] : 0, d[i]) & m;
            break;
        }
    }

    uint8_t rop_;
    uint32_t pattern_;
    uint32_t mask_;
    const Conversion &conversion_;
};

// Collects the pixels a line writes into horizontal or vertical runs, and
// tells the bitmap of each run once.
class RunRecorder {
public:
    explicit RunRecorder(const Bitmap &bitmap) : bitmap_(bitmap) {}
    ~RunRecorder() { flush(); }
    RunRecorder(const RunRecorder &) = delete;
    RunRecorder &operator=(const RunRecorder &) = delete;

    void add(int x, int y)
    {
        if (!run_.empty()) {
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
        run_ = {};
    }

private:
    const Bitmap &bitmap_;
    Rect run_;
};

bool writable(const DrawTarget &t, Point device)
{
    return boundsOf(*t.bitmap).contains(device) && t.clip.contains(device);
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
        dx = b.source.x + src->origin.x - (b.dest.left + dst.origin.x);
        dy = b.source.y + src->origin.y - (b.dest.top + dst.origin.y);
        area = area.intersect(boundsOf(*sb).offset(-dx, -dy));
    }
    if (area.empty()) return;

    // Within one bitmap, read from a copy so that no pixel is read after it was written.
    std::unique_ptr<Bitmap> copy;
    if (sb == &db) {
        copy = std::make_unique<Bitmap>(area.width(), area.height(), db.bitsPixel());
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(copy->row(y), sb->row(area.top + dy + y) + area.left + dx,
                        std::size_t(area.width()) * sizeof(uint32_t));
        sb = copy.get();
        dx = -area.left;
        dy = -area.top;
    }

    const Conversion conversion(sb ? sb->bitsPixel() : db.bitsPixel(), db.bitsPixel(), b.colours);
    const RowPainter painter(b.rop, nearestPixel(db.bitsPixel(), b.pattern), maskFor(db.bitsPixel()), conversion);
    for (const Rect &c : dst.clip.rects()) {
        Rect r = c.intersect(area);
        if (r.empty()) continue;
        for (int y = r.top; y < r.bottom; ++y)
            painter.paint(db.row(y) + r.left, sb ? sb->row(y + dy) + r.left + dx : nullptr, r.width());
        db.written(r);
    }
}

void fill(const DrawTarget &dst, const Rect &r, uint8_t rop, uint32_t pattern)
{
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
    case 1: return r * 30 + g * 59 + b * 11 >= 128 * 100 ? 1 : 0;
    case 4: {
        uint32_t best = 0;
        int bestDistance = -1;
        for (int i = 0; i < 16; ++i) {
            uint32_t c = standardColour(i);
            int dr = int(c >> 16) - r, dg = int(c >> 8 & 0xFF) - g, db = int(c & 0xFF) - b;
            int distance = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || distance < bestDistance) {
                best = uint32_t(i);
                bestDistance = distance;
            }
        }
        return best;
    }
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
    return t.bitmap->rgb(d.x, d.y);
}

std::optional<uint32_t> getPixel(const DrawTarget &t, Point p)
{
    if (!t.bitmap) return std::nullopt;
    Point d{p.x + t.origin.x, p.y + t.origin.y};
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
    const int stepX = x < endX ? 1 : -1, stepY = y < endY ? 1 : -1;
    // Where the line passes exactly half way between two pixels, the one
    // nearer the start is taken.
    int error = spanX + spanY;
    while (x != endX || y != endY) {
        if (writable(t, {x, y})) {
            bm.setPixel(x, y, value);
            runs.add(x, y);
        }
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

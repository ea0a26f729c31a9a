#include "shown_screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gdi/bitmap.h"
#include "update_rects.h"

namespace platform {

namespace {

// Bit 8k set where byte k (in memory order) of the two words differs.
uint64_t differingBytes(uint64_t a, uint64_t b)
{
    uint64_t x = a ^ b;
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    x |= x >> 4;
    x |= x >> 2;
    x |= x >> 1;
    return x & 0x0101010101010101ull;
}

// Eight indices below 16, one a byte in memory order, as eight nibbles: the
// first pixel's in the low nibble of the first byte.
uint32_t packed(uint64_t indices)
{
    if constexpr (std::endian::native == std::endian::big) indices = __builtin_bswap64(indices);
    uint64_t x = (indices | indices >> 4) & 0x00FF00FF00FF00FFull;
    x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
    const auto nibbles = uint32_t(x | x >> 16);
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(nibbles);
    return nibbles;
}

// Sets pixel x of a row of nibbles.
void setNibble(uint8_t *row, int x, uint8_t index)
{
    const int shift = (x & 1) * 4;
    row[x / 2] = uint8_t((row[x / 2] & (0xF0 >> shift)) | (index << shift));
}

// Bit 4k set where nibble k (pixel k) of the two packed words differs.
uint32_t differingNibbles(uint32_t a, uint32_t b)
{
    uint32_t x = a ^ b;
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap32(x);
    x |= x >> 2;
    x |= x >> 1;
    return x & 0x11111111u;
}

// How many of the eight bytes differingBytes() marks.
int countOf(uint64_t marks)
{
    return int((marks * 0x0101010101010101ull) >> 56);
}

} // namespace

std::vector<Rect> ShownScreen::update(const Bitmap &screen, const Region &written)
{
    const Rect whole{0, 0, screen.width(), screen.height()};
    std::vector<Rect> rects;
    for (const Rect &r : written.rects())
        if (Rect c = r.intersect(whole); !c.empty()) rects.push_back(c);
    changed_ = 0;
    if (width_ != screen.width() || height_ != screen.height()) {
        keepAll(screen);
        for (const Rect &r : rects) changed_ += long(r.width()) * r.height();
        return rects;
    }
    // Indices stand for colours as long as the table only grew since; else
    // (colours forgotten and others taken in, or more colours than a table
    // holds) the pixels are compared as colours, and every index kept again:
    // outside what was written the colours are the same, whatever their index.
    const bool byIndex = sameForm(screen) && indexed_;
    const bool byColour = !sameForm(screen) || !indexed_;

    // Row by row over the written rectangles, left to right, so that the
    // changed runs come in order and rectangles grow down as they are found.
    std::sort(rects.begin(), rects.end(), [](const Rect &a, const Rect &b) { return a.top < b.top; });
    std::vector<std::size_t> active; // the rectangles that hold row y, left to right
    std::size_t nextRect = 0;
    open_.clear();
    done_.clear();
    boxes_.assign(form_.boxes ? rects.size() : 0, Rect{});
    for (int y = rects.empty() ? 0 : rects.front().top; nextRect < rects.size() || !active.empty(); ++y) {
        std::erase_if(active, [&](std::size_t i) { return rects[i].bottom <= y; });
        if (active.empty() && nextRect < rects.size()) y = std::max(y, rects[nextRect].top);
        for (; nextRect < rects.size() && rects[nextRect].top <= y; ++nextRect)
            active.insert(std::upper_bound(active.begin(), active.end(), nextRect,
                                           [&](std::size_t a, std::size_t b) { return rects[a].left < rects[b].left; }),
                          nextRect);
        if (active.empty()) continue;
        row_.clear();
        currentRow_ = y;
        for (std::size_t i : active) {
            const Rect &r = rects[i];
            writing_ = i;
            if (byIndex && packed_)
                compareNibbles(screen, y, r.left, r.right);
            else if (byIndex)
                compareIndices(screen, y, r.left, r.right);
            else
                compareColours(screen, y, r.left, r.right);
        }
        if (!form_.boxes) endRow(y);
    }
    for (const Box &b : open_) done_.push_back(b);
    if (byColour) {
        keepAll(screen);
    } else {
        const ColourTable &t = screen.table();
        for (int i = int(table_.size()); i < t.size(); ++i) table_.push_back(t.colour(i));
    }
    if (form_.boxes) {
        std::erase_if(boxes_, [](const Rect &r) { return r.empty(); });
        return updateRects(std::move(boxes_), form_.slack);
    }
    if (form_.tile > 0) return tilesFromBoxes();
    std::vector<Rect> out;
    out.reserve(done_.size());
    for (const Box &b : done_) out.push_back(b.r);
    return out;
}

bool ShownScreen::sameForm(const Bitmap &screen) const
{
    if (indexed_ != (screen.storage() == Bitmap::Storage::Indices)) return false;
    if (!indexed_) return true;
    const ColourTable &t = screen.table();
    if (int(table_.size()) > t.size()) return false;
    // Past 16 colours an index needs more than a nibble: kept again as bytes.
    if (packed_ && t.size() > 16) return false;
    for (std::size_t i = 0; i < table_.size(); ++i)
        if (table_[i] != t.colour(int(i))) return false;
    return true;
}

void ShownScreen::sent(const Bitmap &screen, const Rect &area)
{
    if (width_ != screen.width() || height_ != screen.height()) return;
    if (!sameForm(screen)) {
        forget();
        return;
    }
    const Rect r = area.intersect(Rect{0, 0, width_, height_});
    for (int y = r.top; y < r.bottom; ++y) keepRow(screen, y, r.left, r.right);
    if (indexed_) {
        const ColourTable &t = screen.table();
        for (int i = int(table_.size()); i < t.size(); ++i) table_.push_back(t.colour(i));
    }
}

void ShownScreen::keepAll(const Bitmap &screen)
{
    width_ = screen.width();
    height_ = screen.height();
    indexed_ = screen.storage() == Bitmap::Storage::Indices;
    const std::size_t pixels = std::size_t(width_) * std::size_t(height_);
    if (indexed_) {
        colours_ = {};
        const ColourTable &t = screen.table();
        packed_ = t.size() <= 16;
        stride_ = packed_ ? (std::size_t(width_) + 1) / 2 : std::size_t(width_);
        shown_.assign(stride_ * std::size_t(height_), 0);
        shown_.shrink_to_fit();
        table_.resize(std::size_t(t.size()));
        for (int i = 0; i < t.size(); ++i) table_[std::size_t(i)] = t.colour(i);
    } else {
        shown_ = {};
        table_.clear();
        colours_.resize(pixels);
    }
    for (int y = 0; y < height_; ++y) keepRow(screen, y, 0, width_);
}

void ShownScreen::keepRow(const Bitmap &screen, int y, int left, int right)
{
    if (!indexed_) {
        screen.rgbRow(y, left, right - left, &colours_[std::size_t(y) * width_ + std::size_t(left)]);
        return;
    }
    const uint8_t *now = screen.indices(y);
    uint8_t *row = &shown_[std::size_t(y) * stride_];
    if (!packed_) {
        std::memcpy(row + left, now + left, std::size_t(right - left));
        return;
    }
    int x = left;
    for (; x < right && x % 8; ++x) setNibble(row, x, now[x]);
    for (; x + 8 <= right; x += 8) {
        uint64_t a;
        std::memcpy(&a, now + x, 8);
        const uint32_t nibbles = packed(a);
        std::memcpy(row + x / 2, &nibbles, 4);
    }
    for (; x < right; ++x) setNibble(row, x, now[x]);
}

void ShownScreen::changedRun(int left, int right, long useful)
{
    changed_ += useful;
    if (form_.boxes) {
        // A word compared may reach into the next rectangle of the row: its
        // pixels found here go in this box (the next compare finds them shown).
        boxes_[writing_] = boxes_[writing_].unite(Rect{left, currentRow_, right, currentRow_ + 1});
        return;
    }
    if (!row_.empty() && left - row_.back().right <= form_.gap) {
        row_.back().right = std::max(row_.back().right, right);
        row_.back().useful += useful;
    } else {
        row_.push_back({left, right, useful});
    }
}

void ShownScreen::compareIndices(const Bitmap &screen, int y, int left, int right)
{
    const uint8_t *now = screen.indices(y);
    uint8_t *was = &shown_[std::size_t(y) * stride_];
    // Eight pixels a step, in whole words from a multiple of eight: pixels
    // beyond what was written are the same as shown, and compare equal.
    int x = left & ~7;
    const int wordsEnd = std::min((right + 7) & ~7, width_ & ~7);
    if (form_.boxes) {
        // Only where the row's changes begin and end matter.
        int first = -1, last = 0;
        long count = 0;
        for (; x < wordsEnd; x += 8) {
            uint64_t a, b;
            std::memcpy(&a, now + x, 8);
            std::memcpy(&b, was + x, 8);
            if (a == b) continue;
            const uint64_t d = differingBytes(a, b);
            std::memcpy(was + x, &a, 8);
            if (first < 0) first = x + std::countr_zero(d) / 8;
            last = x + 8 - std::countl_zero(d) / 8;
            count += countOf(d);
        }
        if (first >= 0) changedRun(first, last, count);
    } else {
        for (; x < wordsEnd; x += 8) {
            uint64_t a, b;
            std::memcpy(&a, now + x, 8);
            std::memcpy(&b, was + x, 8);
            if (a == b) continue;
            const uint64_t d = differingBytes(a, b);
            std::memcpy(was + x, &a, 8);
            changedRun(x + std::countr_zero(d) / 8, x + 8 - std::countl_zero(d) / 8, countOf(d));
        }
    }
    for (x = std::max(x, left); x < right; ++x)
        if (now[x] != was[x]) {
            was[x] = now[x];
            changedRun(x, x + 1, 1);
        }
}

void ShownScreen::compareNibbles(const Bitmap &screen, int y, int left, int right)
{
    // As compareIndices, with the pixels of a word shown in half its bytes.
    const uint8_t *now = screen.indices(y);
    uint8_t *was = &shown_[std::size_t(y) * stride_];
    int x = left & ~7;
    const int wordsEnd = std::min((right + 7) & ~7, width_ & ~7);
    int first = -1, last = 0;
    long count = 0;
    // The changed pixels of a word of pixels from from: bit 4k of marks set where pixel from + k changed.
    auto changed = [&](int from, uint64_t marks, int pixels) {
        const int begin = from + std::countr_zero(marks) / 4;
        const int end = from + pixels - std::countl_zero(marks << (64 - 4 * pixels)) / 4;
        const int n = std::popcount(marks);
        if (!form_.boxes) {
            changedRun(begin, end, n);
            return;
        }
        // Only where the row's changes begin and end matter.
        if (first < 0) first = begin;
        last = end;
        count += n;
    };
    auto eight = [&] {
        uint64_t a;
        uint32_t b;
        std::memcpy(&a, now + x, 8);
        std::memcpy(&b, was + x / 2, 4);
        const uint32_t nibbles = packed(a);
        if (nibbles != b) {
            std::memcpy(was + x / 2, &nibbles, 4);
            changed(x, differingNibbles(nibbles, b), 8);
        }
        x += 8;
    };
#if defined(__SSE2__)
    // Sixteen pixels a step: each 16-bit lane's pair of indices made one byte.
    if (x % 16 && x < wordsEnd) eight();
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (; x + 16 <= wordsEnd; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(now + x));
        const __m128i p = _mm_and_si128(_mm_or_si128(v, _mm_srli_epi16(v, 4)), low);
        const auto nibbles = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(p, p)));
        uint64_t b;
        std::memcpy(&b, was + x / 2, 8);
        if (nibbles == b) continue;
        std::memcpy(was + x / 2, &nibbles, 8);
        uint64_t d = nibbles ^ b;
        d |= d >> 2;
        d |= d >> 1;
        changed(x, d & 0x1111111111111111ull, 16);
    }
#endif
    while (x < wordsEnd) eight();
    if (first >= 0) changedRun(first, last, count);
    for (x = std::max(x, left); x < right; ++x)
        if (now[x] != shownIndex(std::size_t(y) * stride_, x)) {
            setNibble(was, x, now[x]);
            changedRun(x, x + 1, 1);
        }
}

void ShownScreen::compareColours(const Bitmap &screen, int y, int left, int right)
{
    const int n = right - left;
    rgb_.resize(std::size_t(n));
    screen.rgbRow(y, left, n, rgb_.data());
    const std::size_t at = std::size_t(y) * width_ + std::size_t(left);
    const std::size_t row = std::size_t(y) * stride_;
    for (int x = 0; x < n; ++x) {
        const uint32_t shown = indexed_ ? table_[shownIndex(row, left + x)] : colours_[at + x];
        if (rgb_[std::size_t(x)] != shown) changedRun(left + x, left + x + 1, 1);
    }
    if (!indexed_) std::memcpy(&colours_[at], rgb_.data(), std::size_t(n) * sizeof(uint32_t));
}

void ShownScreen::endRow(int y)
{
    // Each run grows the rectangle above it when that costs less than a
    // request of its own; rectangles nothing grows are complete.
    next_.clear();
    std::size_t above = 0;
    for (const Span &s : row_) {
        while (above < open_.size() && (open_[above].r.right + form_.gap < s.left || open_[above].r.bottom < y))
            done_.push_back(open_[above++]);
        bool grown = false;
        auto tryGrow = [&](Box &b) {
            const Rect joined{std::min(b.r.left, s.left), b.r.top, std::max(b.r.right, s.right), y + 1};
            const long wasted = long(joined.width()) * joined.height() - b.useful - s.useful;
            const long apart = long(b.r.width()) * b.r.height() - b.useful + (s.right - s.left) - s.useful;
            if (wasted - apart > form_.slack) return false;
            b = {joined, b.useful + s.useful};
            return true;
        };
        if (!next_.empty() && next_.back().r.bottom == y + 1 && next_.back().r.right + form_.gap >= s.left)
            grown = tryGrow(next_.back());
        if (!grown && above < open_.size() && open_[above].r.left <= s.right + form_.gap) {
            Box b = open_[above];
            if (tryGrow(b)) {
                ++above;
                next_.push_back(b);
                grown = true;
            }
        }
        if (!grown) next_.push_back({Rect{s.left, y, s.right, y + 1}, s.useful});
    }
    for (; above < open_.size(); ++above) done_.push_back(open_[above]);
    open_.swap(next_);
}

std::vector<Rect> ShownScreen::tilesFromBoxes()
{
    const int t = form_.tile;
    const int across = (width_ + t - 1) / t, down = (height_ + t - 1) / t;
    std::vector<uint8_t> marked(std::size_t(across) * std::size_t(down), 0);
    for (const Box &b : done_)
        for (int ty = b.r.top / t; ty <= (b.r.bottom - 1) / t; ++ty)
            for (int tx = b.r.left / t; tx <= (b.r.right - 1) / t; ++tx) marked[std::size_t(ty) * across + tx] = 1;
    std::vector<Rect> out;
    for (int ty = 0; ty < down; ++ty)
        for (int tx = 0; tx < across;) {
            if (!marked[std::size_t(ty) * across + tx]) {
                ++tx;
                continue;
            }
            const int from = tx;
            while (tx < across && marked[std::size_t(ty) * across + tx]) ++tx;
            const Rect r = Rect{from * t, ty * t, tx * t, (ty + 1) * t}.intersect(Rect{0, 0, width_, height_});
            // The same run of tiles in the row above: one rectangle.
            auto above = std::find_if(out.rbegin(), out.rend(), [&](const Rect &o) {
                return o.bottom == r.top && o.left == r.left && o.right == r.right;
            });
            if (above != out.rend())
                above->bottom = r.bottom;
            else
                out.push_back(r);
        }
    return out;
}

} // namespace platform

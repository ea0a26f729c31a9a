#include "shown_screen.h"

#include <algorithm>
#include <cstring>

#include "gdi/bitmap.h"

namespace platform {

namespace {

bool byRows(const Rect &a, const Rect &b) { return a.top != b.top ? a.top < b.top : a.left < b.left; }

} // namespace

std::vector<Rect> ShownScreen::update(const Bitmap &screen, const Region &written)
{
    const Rect whole{0, 0, screen.width(), screen.height()};
    changed_ = 0;
    spans_.clear();
    if (width_ != screen.width() || height_ != screen.height()) {
        keepAll(screen);
        std::vector<Rect> all;
        for (const Rect &r : written.rects())
            if (Rect c = r.intersect(whole); !c.empty()) {
                all.push_back(c);
                changed_ += long(c.width()) * c.height();
            }
        return all;
    }
    // Indices stand for colours as long as the table only grew since; else
    // (colours forgotten and others taken in, or more colours than a table
    // holds) the pixels are compared as colours, and every index kept again:
    // outside what was written the colours are the same, whatever their index.
    const bool byColour = !sameForm(screen);
    for (const Rect &r : written.rects())
        if (Rect c = r.intersect(whole); !c.empty()) compare(screen, c, byColour);
    if (byColour) {
        keepAll(screen);
    } else if (indexed_) {
        const ColourTable &t = screen.table();
        for (int i = int(table_.size()); i < t.size(); ++i) table_.push_back(t.colour(i));
    }
    return form_.tile > 0 ? tilesToRects() : spansToRects();
}

bool ShownScreen::sameForm(const Bitmap &screen) const
{
    if (indexed_ != (screen.storage() == Bitmap::Storage::Indices)) return false;
    if (!indexed_) return true;
    const ColourTable &t = screen.table();
    if (int(table_.size()) > t.size()) return false;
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
    for (int y = r.top; y < r.bottom; ++y) {
        const std::size_t at = std::size_t(y) * width_ + std::size_t(r.left);
        if (indexed_)
            std::memcpy(&shown_[at], screen.indices(y) + r.left, std::size_t(r.width()));
        else
            screen.rgbRow(y, r.left, r.width(), &colours_[at]);
    }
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
        shown_.resize(pixels);
        for (int y = 0; y < height_; ++y) std::memcpy(&shown_[std::size_t(y) * width_], screen.indices(y), std::size_t(width_));
        const ColourTable &t = screen.table();
        table_.resize(std::size_t(t.size()));
        for (int i = 0; i < t.size(); ++i) table_[std::size_t(i)] = t.colour(i);
    } else {
        shown_ = {};
        table_.clear();
        colours_.resize(pixels);
        for (int y = 0; y < height_; ++y) screen.rgbRow(y, 0, width_, &colours_[std::size_t(y) * width_]);
    }
}

void ShownScreen::compare(const Bitmap &screen, const Rect &r, bool byColour)
{
    const int n = r.width();
    auto run = [&](int y, int from, int to) {
        spans_.push_back({y, r.left + from, r.left + to});
        changed_ += to - from;
    };
    if (!byColour && indexed_) {
        for (int y = r.top; y < r.bottom; ++y) {
            const uint8_t *now = screen.indices(y) + r.left;
            uint8_t *was = &shown_[std::size_t(y) * width_ + std::size_t(r.left)];
            for (int x = 0; x < n;) {
                // Eight pixels a step over what is the same.
                for (uint64_t a, b; x + 8 <= n; x += 8) {
                    std::memcpy(&a, now + x, 8);
                    std::memcpy(&b, was + x, 8);
                    if (a != b) break;
                }
                while (x < n && now[x] == was[x]) ++x;
                if (x == n) break;
                const int from = x;
                while (x < n && now[x] != was[x]) ++x;
                run(y, from, x);
            }
            std::memcpy(was, now, std::size_t(n));
        }
        return;
    }
    row_.resize(std::size_t(n));
    for (int y = r.top; y < r.bottom; ++y) {
        screen.rgbRow(y, r.left, n, row_.data());
        const std::size_t at = std::size_t(y) * width_ + std::size_t(r.left);
        auto shownColour = [&](int x) { return indexed_ ? table_[shown_[at + x]] : colours_[at + x]; };
        for (int x = 0; x < n;) {
            while (x < n && row_[std::size_t(x)] == shownColour(x)) ++x;
            if (x == n) break;
            const int from = x;
            while (x < n && row_[std::size_t(x)] != shownColour(x)) ++x;
            run(y, from, x);
        }
        if (!indexed_) std::memcpy(&colours_[at], row_.data(), std::size_t(n) * sizeof(uint32_t));
    }
}

std::vector<Rect> ShownScreen::spansToRects()
{
    std::sort(spans_.begin(), spans_.end(),
              [](const Span &a, const Span &b) { return a.y != b.y ? a.y < b.y : a.left < b.left; });
    std::vector<Rect> done, open; // open: rectangles that reach the row before this one (or this one)
    for (std::size_t i = 0; i < spans_.size();) {
        // One row's runs, those close together joined.
        const int y = spans_[i].y;
        std::size_t end = i;
        std::vector<Span> row;
        for (; end < spans_.size() && spans_[end].y == y; ++end) {
            const Span &s = spans_[end];
            if (!row.empty() && s.left - row.back().right <= form_.gap)
                row.back().right = std::max(row.back().right, s.right);
            else
                row.push_back(s);
        }
        i = end;
        // Rectangles that do not reach this row are complete.
        std::erase_if(open, [&](const Rect &r) {
            if (r.bottom >= y) return false;
            done.push_back(r);
            return true;
        });
        for (const Span &s : row) {
            const long width = s.right - s.left;
            bool grown = false;
            for (Rect &r : open) {
                const Rect joined{std::min(r.left, s.left), r.top, std::max(r.right, s.right), y + 1};
                const long added = long(joined.width()) * joined.height() - long(r.width()) * r.height() - width;
                if (added <= form_.slack) {
                    r = joined;
                    grown = true;
                    break;
                }
            }
            if (!grown) open.push_back(Rect{s.left, y, s.right, y + 1});
        }
    }
    done.insert(done.end(), open.begin(), open.end());
    return done;
}

std::vector<Rect> ShownScreen::tilesToRects()
{
    const int t = form_.tile;
    const int across = (width_ + t - 1) / t, down = (height_ + t - 1) / t;
    std::vector<uint8_t> marked(std::size_t(across) * std::size_t(down), 0);
    for (const Span &s : spans_)
        for (int tx = s.left / t; tx <= (s.right - 1) / t; ++tx) marked[std::size_t(s.y / t) * across + tx] = 1;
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
    std::sort(out.begin(), out.end(), byRows);
    return out;
}

} // namespace platform

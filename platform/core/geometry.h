// Screen geometry used throughout the platform: points and half-open rectangles.
#pragma once

#include <algorithm>

namespace platform {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point &) const = default;
};

// Half-open: left <= x < right, top <= y < bottom.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static Rect ofSize(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // Inverted edges count as empty too, so width() or height() may be negative here.
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Rect intersect(const Rect &o) const
    {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
        // Rectangles that only touch share no pixel: x ranges 0..10 and 10..20 give left = right =
        // 10, returned as the all-zero Rect.
        return r.empty() ? Rect{} : r;
    }
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect unite(const Rect &o) const
    {
        // Empty operands are left out because their corners would stretch the result: a default
        // Rect united with {50, 50, 60, 60} would otherwise start at 0, 0.
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
    bool operator==(const Rect &) const = default;
};

} // namespace platform

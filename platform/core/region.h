// A set of pixels kept as disjoint rectangles: visible regions, clip regions,
// update regions and the screen's changed area.
#pragma once

#include <vector>

#include "geometry.h"

namespace platform {

class Region {
public:
    Region() = default;
    explicit Region(const Rect &r) { add(r); }

    void add(const Rect &r);       // union
    void subtract(const Rect &r);  // difference
    void intersect(const Rect &r); // keep only what lies inside r
    void intersect(const Region &other);
    void offset(int dx, int dy);
    void clear() { rects_.clear(); }

    bool empty() const { return rects_.empty(); }
    bool contains(Point p) const;
    Rect bounds() const;
    long area() const;
    const std::vector<Rect> &rects() const { return rects_; }

private:
    std::vector<Rect> rects_; // pairwise disjoint, none empty
};

} // namespace platform

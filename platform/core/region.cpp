#include "region.h"

#include <algorithm>

namespace platform {

namespace {

// Appends the parts of r that lie outside cut (at most four bands).
void appendDifference(const Rect &r, const Rect &cut, std::vector<Rect> &out)
{
    Rect c = r.intersect(cut);
    if (c.empty()) {
        out.push_back(r);
        return;
    }
    if (r.top < c.top) out.push_back({r.left, r.top, r.right, c.top});
    if (c.bottom < r.bottom) out.push_back({r.left, c.bottom, r.right, r.bottom});
    if (r.left < c.left) out.push_back({r.left, c.top, c.left, c.bottom});
    if (c.right < r.right) out.push_back({c.right, c.top, r.right, c.bottom});
}

bool within(const Rect &inner, const Rect &outer)
{
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Without branches: every add runs it over the whole region, and the answer
// is seldom the same twice running.
bool overlap(const Rect &a, const Rect &b)
{
    return (a.left < b.right) & (b.left < a.right) & (a.top < b.bottom) & (b.top < a.bottom);
}

} // namespace

void Region::add(const Rect &r)
{
    if (r.empty()) return;
    // The common cases need no more than a look at each rectangle: r already
    // covered by the last one added (drawing calls follow each other over the
    // same place), or r apart from all the others.
    if (!rects_.empty() && within(r, rects_.back())) return;
    bool meets = false;
    for (const Rect &existing : rects_) meets |= overlap(r, existing);
    if (!meets) {
        rects_.push_back(r);
        return;
    }
    // Otherwise one more pass over the rectangles r meets: one that covers r
    // ends it with nothing changed (none before it can lie inside r), those
    // inside r go, and each of the others cuts r, in their order (in reused
    // buffers); what is left of r goes at the end.
    static thread_local std::vector<Rect> pieces, next;
    pieces.assign(1, r);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rects_.size(); ++i) {
        const Rect existing = rects_[i];
        if (overlap(r, existing)) {
            if (within(r, existing)) return;
            if (within(existing, r)) continue;
            if (!pieces.empty()) {
                next.clear();
                for (const Rect &p : pieces) appendDifference(p, existing, next);
                pieces.swap(next);
            }
        }
        rects_[kept++] = existing;
    }
    rects_.resize(kept);
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::subtract(const Rect &r)
{
    if (r.empty()) return;
    std::vector<Rect> next;
    next.reserve(rects_.size() + 4);
    for (const Rect &existing : rects_) appendDifference(existing, r, next);
    rects_.swap(next);
}

void Region::intersect(const Rect &r)
{
    std::vector<Rect> next;
    for (const Rect &existing : rects_) {
        Rect c = existing.intersect(r);
        if (!c.empty()) next.push_back(c);
    }
    rects_.swap(next);
}

void Region::intersect(const Region &other)
{
    std::vector<Rect> next;
    for (const Rect &a : rects_)
        for (const Rect &b : other.rects_) {
            Rect c = a.intersect(b);
            if (!c.empty()) next.push_back(c);
        }
    rects_.swap(next);
}

void Region::offset(int dx, int dy)
{
    for (Rect &r : rects_) r = r.offset(dx, dy);
}

bool Region::contains(Point p) const
{
    for (const Rect &r : rects_)
        if (r.contains(p)) return true;
    return false;
}

Rect Region::bounds() const
{
    Rect b;
    for (const Rect &r : rects_) b = b.unite(r);
    return b;
}

long Region::area() const
{
    long a = 0;
    for (const Rect &r : rects_) a += long(r.width()) * r.height();
    return a;
}

} // namespace platform

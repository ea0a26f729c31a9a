/*
 * Joins rectangles greedily, pair by pair, into bounding boxes until a full pass joins nothing;
 * the region form only unpacks its rectangles for the list form.
 */
#include "update_rects.h"

namespace platform {

namespace {

long areaOf(const Rect &r)
{
    return long(r.width()) * r.height();
}

bool worthJoining(const Rect &a, const Rect &b, long slack)
{
    // Two 10x10 rectangles with a gap of 4 between them unite to 24x10: 240 against 200, so they
    // join from slack 40 up.
    return areaOf(a.unite(b)) <= areaOf(a) + areaOf(b) + slack;
}

} // namespace

std::vector<Rect> updateRects(const Region &changed, long slack)
{
    return updateRects(changed.rects(), slack);
}

std::vector<Rect> updateRects(std::vector<Rect> out, long slack)
{
    // Until nothing joins: a joined box may now be worth joining to another.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < out.size(); ++i)
            for (std::size_t j = i + 1; j < out.size();) {
                if (worthJoining(out[i], out[j], slack)) {
                    out[i] = out[i].unite(out[j]);
                    // The last rectangle takes the freed place and j stays, so it is tested next;
                    // the order is not kept.
                    out[j] = out.back();
                    out.pop_back();
                    joined = true;
                } else {
                    ++j;
                }
            }
    }
    return out;
}

} // namespace platform

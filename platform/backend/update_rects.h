// The rectangles a backend sends for a changed region: near ones joined, so
// that each request carries many pixels (a request costs about as much as a
// few hundred pixels).  Joining sends some unchanged pixels again, which
// shows the same picture.
#pragma once

#include <vector>

#include "core/geometry.h"
#include "core/region.h"

namespace platform {

// Rectangles covering every pixel of changed, two of them joined into their
// bounding box whenever that adds no more than slack pixels: each join sends
// at most slack pixels more.
std::vector<Rect> updateRects(const Region &changed, long slack);
// The same for disjoint rectangles.
std::vector<Rect> updateRects(std::vector<Rect> rects, long slack);

} // namespace platform

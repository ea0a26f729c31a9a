// Joining the changed region's rectangles into few requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "backend/update_rects.h"

using platform::Rect;
using platform::Region;
using platform::updateRects;

namespace {

// Orders rectangles by top, left, bottom, then right, so the tests don't depend on the order in
// which updateRects returns them.
std::vector<Rect> sorted(std::vector<Rect> v)
{
    std::sort(v.begin(), v.end(), [](const Rect &a, const Rect &b) {
        return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
    });
    return v;
}

TEST(UpdateRects, JoinsNearRectanglesOnly)
{
    struct Case {
        const char *what;
        std::vector<Rect> changed;
        // The most pixels that one join may add beyond what its parts cover. Two 8 by 8 squares
        // with a gap of 2 make an 18 by 8 box: 144 - 128 = 16, just within a slack of 16. With a
        // gap of 4 the box is 160, which adds 32, so they stay apart.
        long slack;
        std::vector<Rect> expected;
    } cases[] = {
        {"nothing", {}, 256, {}},
        {"one flake's step: its old and new box", {{10, 10, 20, 20}, {10, 12, 20, 22}}, 64, {{10, 10, 20, 22}}},
        {"two flakes far apart", {{0, 0, 8, 8}, {100, 100, 108, 108}}, 256, {{0, 0, 8, 8}, {100, 100, 108, 108}}},
        {"a gap smaller than the slack", {{0, 0, 8, 8}, {10, 0, 18, 8}}, 16, {{0, 0, 18, 8}}},
        {"a gap larger than the slack", {{0, 0, 8, 8}, {12, 0, 20, 8}}, 16,
         {{0, 0, 8, 8}, {12, 0, 20, 8}}},
        {"a chain joined once its first two are", {{0, 0, 10, 10}, {10, 0, 20, 10}, {21, 0, 31, 10}}, 10,
         {{0, 0, 31, 10}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Region changed;
        for (const Rect &r : c.changed) changed.add(r);
        EXPECT_EQ(sorted(updateRects(changed, c.slack)), sorted(c.expected));
    }
}

// Whatever is joined, every changed pixel is sent, and each join adds at
// most the slack.
TEST(UpdateRects, CoverEveryChangedPixel)
{
    // A fixed seed gives the same hundred regions on each run, so a reported round can be
    // repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 100; ++round) {
        Region changed;
        for (int i = 0; i < 30; ++i) {
            int x = int(random() % 600), y = int(random() % 440);
            changed.add(Rect::ofSize(x, y, 4 + int(random() % 30), 4 + int(random() % 30)));
        }
        const std::vector<Rect> out = updateRects(changed, 256);
        long sent = 0;
        for (const Rect &r : out) sent += long(r.width()) * r.height();
        // A join puts one rectangle in place of two, so the drop in count is the number of joins:
        // 40 rectangles down to 25 is 15 joins and at most 3840 extra pixels.
        const long joins = long(changed.rects().size() - out.size());
        // Pixels that lie in two output rectangles count twice in sent, so overlap has to fit in
        // the allowance too.
        EXPECT_LE(sent, changed.area() + 256 * joins);
        for (const Rect &r : changed.rects())
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    ASSERT_TRUE(std::any_of(out.begin(), out.end(), [&](const Rect &o) { return o.contains({x, y}); }))
                        << "round " << round << " pixel " << x << "," << y;
    }
}

} // namespace

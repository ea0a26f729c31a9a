/*
 * Checks Region's add, subtract, intersect and offset in two ways: hand-worked cases with known
 * areas, bounds and edge pixels, and seeded random sequences replayed on a boolean grid. In the
 * random test gridOf reads the Region into a grid through contains, while paint changes the model
 * directly, and the two must match after every step. expectWellFormed looks at the stored
 * rectangles themselves, which a comparison of pixels can't vouch for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "core/region.h"

using platform::Point;
using platform::Rect;
using platform::Region;

namespace {

// A pixel-by-pixel model of a region on a small grid, to check Region against.
constexpr int gridSize = 24;
using Grid = std::array<std::array<bool, gridSize>, gridSize>;

// Pixels outside 0..23 are not sampled, so a region reaching past the grid looks the same as one
// cut off at its edge.
Grid gridOf(const Region &r)
{
    Grid g{};
    for (int y = 0; y < gridSize; ++y)
        for (int x = 0; x < gridSize; ++x) g[y][x] = r.contains({x, y});
    return g;
}

// Walks the whole grid rather than r's own edges, so a rectangle reaching past the grid can't
// index outside g.
void paint(Grid &g, const Rect &r, bool value)
{
    for (int y = 0; y < gridSize; ++y)
        for (int x = 0; x < gridSize; ++x)
            if (r.contains({x, y})) g[y][x] = value;
}

long count(const Grid &g)
{
    long n = 0;
    for (const auto &row : g)
        for (bool b : row) n += b;
    return n;
}

// The stored rectangles are never empty and never overlap.
void expectWellFormed(const Region &r)
{
    const auto &rects = r.rects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        EXPECT_FALSE(rects[i].empty());
        for (std::size_t j = i + 1; j < rects.size(); ++j) EXPECT_TRUE(rects[i].intersect(rects[j]).empty());
    }
}

TEST(RegionTest, AddingOverlappingRectanglesCountsSharedPixelsOnce)
{
    Region r;
    r.add({0, 0, 10, 10});
    r.add({5, 5, 15, 15});
    expectWellFormed(r);
    // The shared square spans 5..9 on both axes, 5 * 5 = 25 pixels, leaving 175.
    EXPECT_EQ(r.area(), 100 + 100 - 25);
    EXPECT_TRUE(r.contains({7, 7}));
    EXPECT_TRUE(r.contains({14, 14}));
    // Inside the bounds but in neither rectangle: x = 12 is past the first, y = 2 above the
    // second.
    EXPECT_FALSE(r.contains({12, 2}));
    EXPECT_FALSE(r.contains({15, 15})); // right and bottom edges are outside
    EXPECT_EQ(r.bounds(), (Rect{0, 0, 15, 15}));

    r.add({2, 2, 4, 4}); // already covered
    EXPECT_EQ(r.area(), 175);
    r.add({-5, -5, 20, 20}); // covers everything
    expectWellFormed(r);
    EXPECT_EQ(r.area(), 25 * 25);
}

// The backends send a region's rectangles in the order it keeps them: adding
// what it already holds, anywhere in that order, leaves it exactly as it was.
TEST(RegionTest, AddingWhatIsAlreadyThereChangesNothingNotEvenTheOrder)
{
    Region r;
    r.add({0, 0, 10, 10});
    r.add({20, 0, 30, 10});
    r.add({40, 0, 50, 10});
    const std::vector<Rect> before = r.rects();
    // Two exact repeats, one rectangle inside the first and the lower half of the last. r is not
    // reset between them, so a change made by one also fails those after it.
    for (const Rect &again : {Rect{0, 0, 10, 10}, Rect{20, 0, 30, 10}, Rect{2, 2, 8, 8}, Rect{40, 5, 50, 10}}) {
        r.add(again);
        EXPECT_TRUE(r.rects() == before) << again.left << "," << again.top << "," << again.right << "," << again.bottom;
    }
}

TEST(RegionTest, EmptyRectanglesAddNothing)
{
    Region r;
    r.add({5, 5, 5, 10});
    // Right and bottom lie before left and top: an inverted rectangle counts as empty too.
    r.add({5, 5, 2, 2});
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r.area(), 0);
    EXPECT_EQ(r.bounds(), Rect{});
    EXPECT_FALSE(r.contains({0, 0}));
}

TEST(RegionTest, SubtractingLeavesHoles)
{
    Region r(Rect{0, 0, 20, 20});
    r.subtract({5, 5, 15, 15});
    expectWellFormed(r);
    EXPECT_EQ(r.area(), 400 - 100);
    // The hole covers 5..14 on both axes: its corner pixels are gone, while the neighbours at 4
    // and 15 stay.
    EXPECT_FALSE(r.contains({5, 5}));
    EXPECT_FALSE(r.contains({14, 14}));
    EXPECT_TRUE(r.contains({4, 10}));
    EXPECT_TRUE(r.contains({15, 10}));
    EXPECT_TRUE(r.contains({10, 15}));
    EXPECT_EQ(r.bounds(), (Rect{0, 0, 20, 20}));

    r.subtract({30, 30, 40, 40}); // outside: no change
    EXPECT_EQ(r.area(), 300);
    // The band is 20 * 5 = 100 pixels and ends where the hole begins, so none of it was already
    // missing: 300 - 100 = 200.
    r.subtract({0, 0, 20, 5}); // the top band
    expectWellFormed(r);
    EXPECT_EQ(r.area(), 200);
    EXPECT_EQ(r.bounds(), (Rect{0, 5, 20, 20}));
    r.subtract({-1, -1, 21, 21});
    EXPECT_TRUE(r.empty());
}

TEST(RegionTest, IntersectKeepsOnlyTheCommonPart)
{
    Region r(Rect{0, 0, 10, 10});
    r.add({20, 0, 30, 10});
    r.intersect(Rect{5, 5, 25, 8});
    expectWellFormed(r);
    EXPECT_EQ(r.area(), 5 * 3 + 5 * 3);
    EXPECT_TRUE(r.contains({5, 5}));
    EXPECT_FALSE(r.contains({15, 6}));

    Region other(Rect{0, 0, 7, 100});
    other.add({22, 0, 23, 100});
    r.intersect(other);
    expectWellFormed(r);
    // The first piece narrows to x 5..6 and the second to x 22 alone, each still three rows high:
    // 6 + 3 = 9.
    EXPECT_EQ(r.area(), 2 * 3 + 1 * 3);

    r.intersect(Rect{100, 100, 200, 200});
    EXPECT_TRUE(r.empty());
}

TEST(RegionTest, OffsetMovesEveryRectangle)
{
    Region r(Rect{0, 0, 4, 4});
    r.add({10, 10, 12, 12});
    r.offset(3, -2);
    EXPECT_EQ(r.area(), 20);
    EXPECT_TRUE(r.contains({3, -2}));
    EXPECT_FALSE(r.contains({0, 0}));
    // The second rectangle is now {13, 8, 15, 10}, so this is its last pixel.
    EXPECT_TRUE(r.contains({14, 9}));
    EXPECT_EQ(r.bounds(), (Rect{3, -2, 15, 10}));
}

// Random sequences of operations agree with the pixel model.
TEST(RegionTest, AgreesWithAPixelModel)
{
    // The fixed seed repeats the same sequence on every run, so a reported round and step can be
    // reached again.
    std::mt19937 random(12345);
    auto rect = [&] { // within the grid, possibly empty
        int l = int(random() % gridSize), t = int(random() % gridSize);
        // Sides are 0..11 long and clipped at 24: l = 20 with a width of 11 gives right = 24.
        // Braces evaluate left to right, which keeps the order of the draws fixed.
        return Rect{l, t, std::min(gridSize, l + int(random() % 12)), std::min(gridSize, t + int(random() % 12))};
    };
    for (int round = 0; round < 200; ++round) {
        Region r;
        Grid model{};
        for (int step = 0; step < 12; ++step) {
            Rect x = rect();
            switch (random() % 4) {
            case 0:
            case 1:
                r.add(x);
                paint(model, x, true);
                break;
            case 2:
                r.subtract(x);
                paint(model, x, false);
                break;
            case 3: {
                r.intersect(x);
                Grid kept{};
                for (int y = 0; y < gridSize; ++y)
                    for (int xx = 0; xx < gridSize; ++xx) kept[y][xx] = model[y][xx] && x.contains({xx, y});
                model = kept;
                break;
            }
            }
            // ASSERT, because r and model carry over to the next step and one difference would
            // repeat in those that follow.
            ASSERT_EQ(gridOf(r), model) << "round " << round << " step " << step;
            ASSERT_EQ(r.area(), count(model));
            expectWellFormed(r);
        }
    }
}

} // namespace

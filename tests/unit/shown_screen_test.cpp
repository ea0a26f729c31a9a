// Finding the pixels a present changes: a display that is sent only the
// rectangles found ends up showing the screen, whatever was written, in
// every form of grouping; and with nothing joined only changed pixels go.
#include <gtest/gtest.h>

#include <random>

#include "backend/shown_screen.h"
#include "gdi/bitmap.h"

using namespace platform;

namespace {

// The display: what the rectangles sent have made of it.
struct Display {
    int width, height;
    std::vector<uint32_t> pixels;
    void show(const Bitmap &screen, const std::vector<Rect> &rects)
    {
        for (const Rect &r : rects)
            for (int y = r.top; y < r.bottom; ++y) screen.rgbRow(y, r.left, r.width(), &pixels[std::size_t(y) * width + r.left]);
    }
    long differences(const Bitmap &screen) const
    {
        long n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += pixels[std::size_t(y) * width + x] != screen.rgb(x, y);
        return n;
    }
};

TEST(ShownScreen, WhatIsSentMakesTheScreen)
{
    const UpdateForm forms[] = {{0, 0, 0, false}, {8, 64, 0, false}, {4, 1000, 0, false}, {0, 0, 8, false},
                                {0, 0, 3, false}, {0, 0, 0, true}, {0, 500, 0, true}};
    for (const UpdateForm &form : forms)
        for (int colours : {12, 200, 400}) // the standard ones; a table's worth; more than a table holds
        for (int width : {90, 91}) { // an odd width: the last pixel of a row has no pair
            SCOPED_TRACE("gap " + std::to_string(form.gap) + " slack " + std::to_string(form.slack) + " tile " +
                         std::to_string(form.tile) + (form.boxes ? " boxes" : "") + ", " + std::to_string(colours) +
                         " colours, " + std::to_string(width) + " wide");
            Bitmap screen(width, 70, 24);
            Display display{width, 70, std::vector<uint32_t>(std::size_t(width) * 70, 0x123456)};
            ShownScreen shown(form);
            std::mt19937 random(colours + (width - 90));
            const Rect whole{0, 0, width, 70};
            for (int present = 0; present < 60; ++present) {
                Region written;
                for (int i = 0; i < 12; ++i) {
                    const Rect r = Rect::ofSize(int(random() % width), int(random() % 70), 1 + int(random() % 20),
                                                1 + int(random() % 12))
                                       .intersect(whole);
                    // Some of it written again as it was, some changed.
                    const uint32_t colour = (random() % colours) * 0x010307 & 0xFFFFFF;
                    for (int y = r.top; y < r.bottom; ++y)
                        for (int x = r.left; x < r.right; ++x)
                            screen.setPixel(x, y, random() % 3 ? screen.rgb(x, y) : colour);
                    written.add(r);
                }
                // Lone pixels, on either side of an 8-pixel word's edge and anywhere.
                for (int i = 0; i < 6; ++i) {
                    const int x = i < 2 ? 8 * int(random() % 11) + 7 * i : int(random() % width), y = int(random() % 70);
                    screen.setPixel(x, y, screen.rgb(x, y) ^ 0xFFFFFF);
                    written.add(Rect{x, y, x + 1, y + 1});
                }
                if (present == 0) written = Region(whole);
                display.show(screen, shown.update(screen, written));
                ASSERT_EQ(display.differences(screen), 0) << "after present " << present;
            }
        }
}

TEST(ShownScreen, SendsOnlyChangedPixelsWhenNothingIsJoined)
{
    Bitmap screen(40, 30, 24);
    ShownScreen shown(UpdateForm{0, 0, 0});
    EXPECT_EQ(shown.update(screen, Region(Rect{0, 0, 40, 30})).size(), 1u); // the first: all of it
    // A box written again with two pixels changed, on two rows.
    screen.setPixel(5, 7, 0xFFFFFF);
    screen.setPixel(6, 7, 0xFFFFFF);
    screen.setPixel(9, 12, 0xFF0000);
    const std::vector<Rect> rects = shown.update(screen, Region(Rect{2, 4, 20, 20}));
    EXPECT_EQ(shown.changedPixels(), 3);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (Rect{5, 7, 7, 8}));
    EXPECT_EQ(rects[1], (Rect{9, 12, 10, 13}));
    // Written again unchanged: nothing to send.
    EXPECT_TRUE(shown.update(screen, Region(Rect{0, 0, 40, 30})).empty());
    // What an exposure sent between presents counts as shown.
    screen.setPixel(1, 1, 0x00FF00);
    shown.sent(screen, Rect{0, 0, 4, 4});
    EXPECT_TRUE(shown.update(screen, Region(Rect{0, 0, 4, 4})).empty());
}

} // namespace

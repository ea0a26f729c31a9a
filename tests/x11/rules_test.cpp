// The driver's pure rules: the scale, where a host wants the drawing, pixel
// layouts and scaling, and the code page of titles.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "backend/code_page.h"
#include "backend/x11/host_window.h"
#include "backend/x11/pixel_format.h"
#include "backend/scale.h"
#include "backend/x11/two_colour_sender.h"
#include "gdi/bitmap.h"

using namespace platform;
using namespace platform::x11;

// The expected scales are the smaller of width / 640 and height / 480 in whole division, and 1
// where that gives 0. So 1920x1080 gives 3 and 2, hence 2; 1279x1024 stays at 1 for want of one
// column; 1920x479 gives 3 and 0, hence 1.
TEST(ScaleRule, LargestScaleThatKeepsAtLeast640x480)
{
    struct Case {
        int width, height, scale;
    } cases[] = {
        {640, 480, 1},   {800, 600, 1},    {1024, 768, 1},   {1279, 1024, 1}, {1280, 960, 2}, {1280, 1024, 2},
        {1366, 768, 1},  {1920, 1080, 2},  {1920, 1200, 2},  {2560, 1440, 3}, {2560, 1600, 3}, {3840, 2160, 4},
        {5120, 2880, 6}, {320, 200, 1},    {1, 1, 1},        {1920, 479, 1},  {639, 4000, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(automaticScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
        // Whatever the scale, the screen keeps its minimum where the display has it.
        if (c.width >= 640 && c.height >= 480) {
            // Whole division drops the remainder, as for 2560x1600 at scale 3, which leaves
            // 853x533. Displays below 640x480 are kept out because even scale 1 cannot give them
            // the minimum.
            EXPECT_GE(c.width / c.scale, 640);
            EXPECT_GE(c.height / c.scale, 480);
        }
    }
}

// A request of 0 means the automatic scale. Any other request is taken even below the 640x480
// minimum, so 16 on 1024x768 leaves a 64x48 screen, but it is capped at the shorter side so that
// at least one pixel remains: 16 on 10x8 becomes 8.
TEST(ScaleRule, AskedScaleWinsButLeavesAScreen)
{
    struct Case {
        int requested, width, height, scale;
    } cases[] = {
        {0, 1920, 1080, 2}, {1, 1920, 1080, 1}, {3, 1920, 1080, 3}, {16, 1024, 768, 16}, {16, 10, 8, 8},
        {5, 1, 1, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chooseScale(c.requested, c.width, c.height), c.scale) << c.requested << " " << c.width;
}

// The order of precedence is the window id option, then the environment, then the root option. A
// malformed environment value is an error even when the root option is set, so it does not quietly
// fall back to the root window. Zero and negative numbers count as malformed, while decimal and
// hexadecimal with either case of the prefix are read.
TEST(HostTarget, OptionsAndEnvironment)
{
    Options none, root, id;
    root.root = true;
    id.windowId = 0x2a00007;
    struct Case {
        const Options *options;
        const char *environment;
        std::optional<HostTarget> target; // nothing: runs on its own
        bool error = false;
    } cases[] = {
        {&none, nullptr, std::nullopt},
        {&none, "", std::nullopt},
        {&root, nullptr, HostTarget{true, 0}},
        {&id, nullptr, HostTarget{false, 0x2a00007}},
        {&id, "0x400001", HostTarget{false, 0x2a00007}}, // the command line wins
        {&root, "0x400001", HostTarget{false, 0x400001}}, // xscreensaver's window before the real root
        {&none, "4194305", HostTarget{false, 4194305}},
        {&none, "0X1f", HostTarget{false, 0x1f}},
        {&root, "junk", std::nullopt, true},
        {&none, "0x", std::nullopt, true},
        {&none, "-5", std::nullopt, true},
        {&none, "12abc", std::nullopt, true},
        {&none, "0", std::nullopt, true},
    };
    for (const Case &c : cases) {
        auto r = hostTargetFor(*c.options, c.environment);
        SCOPED_TRACE(c.environment ? c.environment : "(unset)");
        // The error flag has to be looked at first: the error rows leave their target unset too,
        // and would otherwise pass for rows that expect no host.
        if (c.error) {
            EXPECT_TRUE(std::holds_alternative<HostTargetError>(r));
        } else if (c.target) {
            // This must stop the test on failure, since std::get throws when the variant holds
            // another alternative.
            ASSERT_TRUE(std::holds_alternative<HostTarget>(r));
            EXPECT_EQ(std::get<HostTarget>(r), *c.target);
        } else {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(r));
        }
    }
}

namespace {

// A 3x2 screen with six different colours.
std::unique_ptr<Bitmap> sixColours()
{
    auto b = std::make_unique<Bitmap>(3, 2, 24);
    const uint32_t colours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
    // The colours go in row by row, so index 4, blue, lands at (1, 1). The tests below rely on
    // this order.
    for (int i = 0; i < 6; ++i) b->setPixel(i % 3, i / 3, colours[i]);
    return b;
}

// Puts a pixel together byte by byte, so the result does not depend on the byte order of the
// machine running the test. The bytes 0x12 0x34 read as 0x1234 with the high byte first and as
// 0x3412 otherwise.
uint32_t load(const uint8_t *p, int bytes, bool msbFirst)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(p[msbFirst ? bytes - 1 - i : i]) << (8 * i);
    return v;
}

} // namespace

TEST(PixelFormat, EachLayoutScaledByRepetition)
{
    struct Case {
        const char *name;
        PixelLayout layout;
        // Worked out by hand from the masks. In 565, grey 0x80 keeps its top 5, 6 and 5 bits, 16,
        // 32 and 16, which shifted into place make 0x8410.
        uint32_t white, red, grey;
    } cases[] = {
        {"32 bits low byte first", {32, false, 0xFF0000, 0xFF00, 0xFF}, 0xFFFFFF, 0xFF0000, 0x808080},
        {"32 bits high byte first", {32, true, 0xFF0000, 0xFF00, 0xFF}, 0xFFFFFF, 0xFF0000, 0x808080},
        {"32 bits BGR", {32, false, 0xFF, 0xFF00, 0xFF0000}, 0xFFFFFF, 0x0000FF, 0x808080},
        {"24 bits", {24, false, 0xFF0000, 0xFF00, 0xFF}, 0xFFFFFF, 0xFF0000, 0x808080},
        {"16 bits 565", {16, false, 0xF800, 0x07E0, 0x001F}, 0xFFFF, 0xF800, 0x8410},
        {"15 bits 555", {16, true, 0x7C00, 0x03E0, 0x001F}, 0x7FFF, 0x7C00, 0x4210},
        // Ten bits a channel: white is 1023 each, 0x80 is 514 (its top bits repeated below).
        {"30 bits", {32, false, 0x3FF00000, 0xFFC00, 0x3FF}, 0x3FFFFFFF, 0x3FF00000, 0x20280A02},
        {"30 bits BGR", {32, true, 0x3FF, 0xFFC00, 0x3FF00000}, 0x3FFFFFFF, 0x3FF, 0x20280A02},
    };
    const auto screenPointer = sixColours();
    const Bitmap &screen = *screenPointer;
    for (const Case &c : cases)
        for (int scale : {1, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + " scale " + std::to_string(scale));
            PixelFormat f(c.layout);
            // This is in bytes, despite the name. The image has a margin of one pixel on each
            // side, and each line has 4 bytes more than its pixels, so the writer must step by the
            // stride it is given and not by one worked out from the width.
            const int bpp = c.layout.bitsPerPixel / 8;
            // Written at (1, 1) of a larger image, with a marker byte around it.
            const int w = 3 * scale + 2, h = 2 * scale + 2, stride = w * bpp + 4;
            std::vector<uint8_t> memory(std::size_t(stride) * h, 0xAB);
            f.write(screen, Rect{0, 0, 3, 2}, scale, ImageMemory{memory.data(), stride}, 1, 1);
            // In the order of sixColours. Green and blue come from the format itself, so for these
            // two the test checks the placing and the byte order, not the conversion.
            const uint32_t expected[] = {0, c.white, c.red, f.pixel(0x00FF00), f.pixel(0x0000FF), c.grey};
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t *p = memory.data() + std::size_t(y) * stride + x * bpp;
                    bool inside = x >= 1 && y >= 1 && x < 1 + 3 * scale && y < 1 + 2 * scale;
                    // The margin has to be dealt with before the division below: at x = 0 and
                    // scale 2, (0 - 1) / 2 rounds to 0 and would pass for the first column.
                    if (!inside) {
                        for (int k = 0; k < bpp; ++k) ASSERT_EQ(p[k], 0xAB) << "written outside at " << x << "," << y;
                        continue;
                    }
                    // Undoes the offset and the repetition: at scale 3, x from 4 to 6 is column 1.
                    int sx = (x - 1) / scale, sy = (y - 1) / scale;
                    ASSERT_EQ(load(p, bpp, c.layout.msbFirst), expected[sy * 3 + sx]) << x << "," << y;
                }
        }
}

TEST(PixelFormat, PartOfTheScreen)
{
    // Only the asked area is copied, its corner to the given place.
    const auto screenPointer = sixColours();
    const Bitmap &screen = *screenPointer;
    PixelFormat f(PixelLayout{});
    std::vector<uint32_t> memory(4 * 2, 0xDEADBEEF);
    // The right and bottom edges are exclusive, so this is the 2x1 area of blue and grey. At scale
    // 2 it fills the 4x2 image exactly, with 16 bytes to a line.
    f.write(screen, Rect{1, 1, 3, 2}, 2, ImageMemory{reinterpret_cast<uint8_t *>(memory.data()), 16}, 0, 0);
    EXPECT_EQ(memory, (std::vector<uint32_t>{0x0000FF, 0x0000FF, 0x808080, 0x808080, 0x0000FF, 0x0000FF, 0x808080,
                                             0x808080}));
}

TEST(CodePage, TitlesAndCharacters)
{
    EXPECT_EQ(utf8FromAnsi("Glimmets"), "Glimmets");
    EXPECT_EQ(utf8FromAnsi("Caf\xE9 \x80 \x93"), "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9C");
    EXPECT_EQ(utf8FromAnsi("\x81"), "\xEF\xBF\xBD"); // a hole of the code page
    // Latin-1 has no euro sign, so a question mark takes its place, while 0xE9 is the same
    // character in both.
    EXPECT_EQ(latin1FromAnsi("\x80uro \xE9"), "?uro \xE9");
    struct Case {
        uint32_t codePoint;
        char ansi;
    } cases[] = {{'A', 'A'}, {0xE9, '\xE9'}, {0x20AC, '\x80'}, {0x2122, '\x99'}, {0x0178, '\x9F'}, {0x0100, 0},
                 {0x263A, 0}, {0x81, 0}};
    for (const Case &c : cases) EXPECT_EQ(ansiOfCodePoint(c.codePoint), c.ansi) << std::hex << c.codePoint;
    // The counter is an int because a uint8_t would wrap at 255 and never end the loop. A code
    // point of 0 means the byte has no character, and such bytes are skipped.
    for (int b = 0; b < 256; ++b) {
        uint32_t u = codePointOfAnsi(uint8_t(b));
        if (u) {
            // The cast matters where char is signed: 0x80 would otherwise compare as -128.
            EXPECT_EQ(uint8_t(ansiOfCodePoint(u)), b) << "round trip of " << b;
        }
    }
}

TEST(TwoColourBitmaps, BitsOfEachScale)
{
    // A 10x2 area: white on black with one stray colour in the second row.
    Bitmap screen(10, 2, 24);
    const char *rows[] = {".#.#....##", "..##....#r"};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x)
            screen.setPixel(x, y, rows[y][x] == '#' ? 0xFFFFFF : rows[y][x] == 'r' ? 0xFF0000 : 0);
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        // Two bytes per unit of scale hold the 10 * scale bits, and the spare byte makes the line
        // longer than the bits need, so pack must keep to the given line length.
        const int bytesPerLine = (10 + 7) / 8 * scale + 1;
        std::vector<uint8_t> bits(std::size_t(bytesPerLine) * scale, 0xEE);
        // Neither colour of the screen, so both must have been set by pack to pass.
        uint32_t background = 1, foreground = 1;
        ASSERT_TRUE(TwoColourSender::pack(screen, Rect{0, 0, 10, 1}, scale, bits.data(), bytesPerLine, background,
                                          foreground));
        EXPECT_EQ(background, 0x000000u); // the first pixel's colour
        EXPECT_EQ(foreground, 0xFFFFFFu);
        for (int r = 0; r < scale; ++r)
            for (int x = 0; x < 10 * scale; ++x) {
                // The lowest bit of a byte is the leftmost pixel. At scale 3 the white pixel 1
                // covers bits 3 to 5, which makes the first byte 0x38.
                bool set = bits[std::size_t(r) * bytesPerLine + x / 8] & (1 << (x % 8));
                EXPECT_EQ(set, rows[0][x / scale] == '#') << "bit " << x << " of row " << r;
            }
        // Three colours cannot go as a bitmap.
        EXPECT_FALSE(TwoColourSender::pack(screen, Rect{0, 0, 10, 2}, scale, bits.data(), bytesPerLine, background,
                                           foreground));
    }
    // One colour: background only, every bit clear.
    std::vector<uint8_t> bits(2, 0xFF);
    uint32_t background, foreground;
    ASSERT_TRUE(TwoColourSender::pack(screen, Rect{4, 0, 8, 1}, 1, bits.data(), 2, background, foreground));
    EXPECT_EQ(background, foreground);
    // Pixels 4 to 7 are packed from bit 0 on, not from their place on the screen, so only the low
    // four bits belong to the area.
    EXPECT_EQ(bits[0] & 0x0F, 0);
}

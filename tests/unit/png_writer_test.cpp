/*
 * Writes bitmaps with platform::writePng into a directory made for the running test, then judges
 * the result by reading the pixels back with platform::readPng, by walking the raw chunks of the
 * file, and by counting what is left in the directory. The fixture hands out paths inside that
 * directory, so a stray temporary file shows up as an extra entry. Both calls return false and
 * fill an error text on failure, and that text is cleared between expected failures so that an old
 * message cannot satisfy the next check.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "backend/headless/png_writer.h"
#include "gdi/bitmap.h"

namespace {

namespace fs = std::filesystem;
using platform::Bitmap;

// A fresh directory per test, removed afterwards.
class PngWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name together keep tests that run side by side out of each
        // other's directory.
        dir_ = fs::path(::testing::TempDir()) / ("frima_png_" + std::to_string(getpid()) + "_" + info->name());
        // Process ids are reused, so leftovers of a run that died before TearDown must go first,
        // or the entry counts would be off.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(const std::string &name) const { return (dir_ / name).string(); }

    static std::string bytesOf(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        // The second, default-made iterator marks the end of the stream. A file that cannot be
        // opened gives an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

// Every channel value in some pixel, odd sizes, and bits above the colour
// that must not leak into the file.
std::unique_ptr<Bitmap> screenPattern(int width, int height)
{
    auto b = std::make_unique<Bitmap>(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t i = uint32_t(y * width + x);
            // Each step adds 1, 3 and 7 to the three colour bytes, with carries: pixel 1 is
            // 0x010307 and pixel 37 is 0x257003. The mask ends the colour at 24 bits, and 0xAB
            // fills the byte above it.
            b->setPixel(x, y, 0xAB000000u | (i * 0x010307u & 0xFFFFFFu));
        }
    return b;
}

// Lists row y = 0 first, each row from x = 0, which is the order the round trip demands of
// readPng.
std::vector<uint32_t> rgbOf(const Bitmap &b)
{
    std::vector<uint32_t> rgb;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) rgb.push_back(b.rgb(x, y));
    return rgb;
}

TEST_F(PngWriter, RoundTripGivesThePixels)
{
    for (int bits : {24, 4, 1}) {
        SCOPED_TRACE(bits);
        // The sizes make rows end unevenly: 97 pixels of 3 bytes are 291 bytes, no multiple of
        // four, and 5 pixels of 4 bits or 1 bit end inside a byte.
        std::unique_ptr<Bitmap> pattern = bits == 24 ? screenPattern(97, 13) : std::make_unique<Bitmap>(5, 3, bits);
        Bitmap &screen = *pattern;
        // Pixel 7 lands at column 2 of row 1. With 4 bits the values run from 0 to 14, with 1 bit
        // they alternate between 0 and 1.
        if (bits != 24)
            for (int i = 0; i < 15; ++i) screen.setPixel(i % 5, i / 5, uint32_t(i % (1 << bits)));
        std::string error;
        const std::string path = file("shot.png");
        ASSERT_TRUE(platform::writePng(path, screen, error)) << error;

        int width = 0, height = 0;
        std::vector<uint32_t> rgb;
        ASSERT_TRUE(platform::readPng(path, width, height, rgb, error)) << error;
        EXPECT_EQ(width, screen.width());
        EXPECT_EQ(height, screen.height());
        EXPECT_EQ(rgb, rgbOf(screen));
    }
}

TEST_F(PngWriter, SameScreenSameBytesAndOnlyFixedChunks)
{
    const std::unique_ptr<Bitmap> screen = screenPattern(64, 48);
    std::string error;
    ASSERT_TRUE(platform::writePng(file("a.png"), *screen, error)) << error;
    ASSERT_TRUE(platform::writePng(file("b.png"), *screen, error)) << error;
    const std::string a = bytesOf(file("a.png"));
    EXPECT_EQ(a, bytesOf(file("b.png")));

    // Signature, then chunks: nothing but the header, the pixels and the end.
    ASSERT_GT(a.size(), 8u);
    EXPECT_EQ(a.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    std::vector<std::string> chunks;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so the step is 12
    // plus the length: the 13-byte IHDR leads from offset 8 to 33.
    for (std::size_t at = 8; at + 12 <= a.size();) {
        // Going through unsigned char keeps bytes from 0x80 up from being sign-extended into the
        // length.
        auto byte = [&](std::size_t i) { return uint32_t(static_cast<unsigned char>(a[i])); };
        uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        chunks.push_back(a.substr(at + 4, 4));
        at += 12 + length;
    }
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front(), "IHDR");
    EXPECT_EQ(chunks.back(), "IEND");
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i], "IDAT");
    // IHDR: 8 bits per channel, colour type 2 (RGB), not interlaced.
    EXPECT_EQ(a[24], 8);
    // The IHDR data starts at offset 16, after the signature, length and type. Width and height
    // take 8 bytes, so depth is at 24, colour type at 25 and interlace at 28.
    EXPECT_EQ(a[25], 2);
    EXPECT_EQ(a[28], 0);
}

TEST_F(PngWriter, ReplacesAnExistingFileAndLeavesNothingElse)
{
    const std::string path = file("shot.png");
    std::ofstream(path) << "old contents";
    std::string error;
    ASSERT_TRUE(platform::writePng(path, *screenPattern(3, 2), error)) << error;
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    ASSERT_TRUE(platform::readPng(path, width, height, rgb, error)) << error;
    EXPECT_EQ(width, 3);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(PngWriter, FailuresAreReported)
{
    std::string error;
    EXPECT_FALSE(platform::writePng(file("missing/dir/shot.png"), *screenPattern(2, 2), error));
    EXPECT_FALSE(error.empty());

    // A target that cannot be replaced (a directory) keeps the temporary file from staying.
    fs::create_directory(dir_ / "taken.png");
    // With something inside it, the directory can neither be replaced by a file nor removed as an
    // empty one.
    fs::create_directory(dir_ / "taken.png" / "inside");
    error.clear();
    EXPECT_FALSE(platform::writePng(file("taken.png"), *screenPattern(2, 2), error));
    EXPECT_FALSE(error.empty());
    // Only taken.png itself is counted, as the iterator does not go into subdirectories.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    error.clear();
    EXPECT_FALSE(platform::writePng(file("empty.png"), Bitmap(0, 0, 24), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(file("empty.png")));

    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    std::ofstream(file("not.png")) << "not a PNG file at all";
    error.clear();
    EXPECT_FALSE(platform::readPng(file("not.png"), width, height, rgb, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(platform::readPng(file("absent.png"), width, height, rgb, error));
    EXPECT_FALSE(error.empty());
}

} // namespace

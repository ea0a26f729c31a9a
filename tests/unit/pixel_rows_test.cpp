// The raster engine's row kernels against a pixel-by-pixel reading of the
// same rows, at every alignment and length that matters: within one word,
// across words, from a bit position that is not a byte's.  Built twice:
// with the vector forms this processor uses and with the plain ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gdi/pixel_rows.h"

using namespace platform;

namespace {

// The plain reading that the kernels are measured against. Position 0 is the highest bit of byte
// 0: position 10 lies in byte 1, shifted down by 7 - 2 = 5.
bool bitAt(const std::vector<uint8_t> &row, long pos)
{
    return (row[std::size_t(pos >> 3)] >> (7 - (pos & 7))) & 1;
}

// Rows with room around them: the kernels may read past what they use.
std::vector<uint8_t> randomBytes(std::mt19937 &random, std::size_t n, int values)
{
    // The margin is filled with random values too and counts in size(), so loops over the whole
    // vector also notice stray writes there.
    std::vector<uint8_t> bytes(n + 32);
    // The bound is exclusive and must not be 0: 3 gives bytes 0..2.
    for (uint8_t &b : bytes) b = uint8_t(random() % unsigned(values));
    return bytes;
}

TEST(PixelRows, CompareGivesOneBitPerPixelFirstPixelHighest)
{
    // A fixed seed makes a failing round repeat. The numbers are cut down with % because the
    // standard distributions may differ between libraries.
    std::mt19937 random(3);
    for (int round = 0; round < 2000; ++round) {
        // 1 to 64 pixels, as many as one result word can hold.
        const int n = 1 + int(random() % 64);
        const std::vector<uint8_t> in = randomBytes(random, 64, 3);
        // Drawn from the same three values as the pixels, so matches and mismatches both turn up
        // often.
        const uint8_t key = uint8_t(random() % 3);
        const uint64_t word = rows::wordWhereEqual(in.data(), n, key);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ((word >> (63 - i)) & 1, in[std::size_t(i)] == key ? 1u : 0u) << "n " << n << " pixel " << i;
    }
}

TEST(PixelRows, CombineChangesOnlyItsPixelsAsTheOperationSays)
{
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        // The furthest bit reached is 69 + 150 - 1 = 218, in the row as in the source, well within
        // the 96 bytes of each.
        const int x = int(random() % 70), n = 1 + int(random() % 150);
        const long sourcePos = long(random() % 70);
        std::vector<uint8_t> row = randomBytes(random, 64, 256);
        const std::vector<uint8_t> source = randomBytes(random, 64, 256), before = row;
        const bool invert = random() & 1;
        // One operation needs the old destination bits and the other ignores them, so both uses of
        // the row's contents are covered.
        if (invert)
            rows::combineBits(row.data(), x, n, source.data(), sourcePos, [](uint64_t s, uint64_t d) { return s ^ d; });
        else
            rows::combineBits(row.data(), x, n, source.data(), sourcePos, [](uint64_t s, uint64_t) { return s; });
        // Runs over the whole buffer, margin included, so a bit changed outside x..x+n-1 fails as
        // well.
        for (long pos = 0; pos < long(before.size()) * 8; ++pos) {
            bool expected = bitAt(before, pos);
            if (pos >= x && pos < x + n) {
                // With x 5 and sourcePos 3, row bit 7 takes source bit 5.
                const bool s = bitAt(source, sourcePos + pos - x);
                expected = invert ? s != expected : s;
            }
            ASSERT_EQ(bitAt(row, pos), expected) << "x " << x << " n " << n << " from " << sourcePos << " bit " << pos;
        }
    }
}

TEST(PixelRows, ExpandWritesOneByteAPixelAndNothingPast)
{
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        const long pos = long(random() % 40);
        const int n = 1 + int(random() % 100);
        const std::vector<uint8_t> source = randomBytes(random, 32, 256);
        std::vector<uint8_t> out = randomBytes(random, 128, 256);
        const std::vector<uint8_t> before = out;
        rows::expandBits(source.data(), pos, n, 15, 3, out.data());
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Set bits become 15 and clear ones 3; from byte n on, the old contents must survive.
            const uint8_t expected = long(i) < n ? (bitAt(source, pos + long(i)) ? 15 : 3) : before[i];
            ASSERT_EQ(out[i], expected) << "from " << pos << " n " << n << " byte " << i;
        }
    }
}

} // namespace

namespace {

TEST(PixelRows, DifferenceFindsTheFirstLastAndCountOfDifferingBytes)
{
    std::mt19937 random(11);
    // Lengths lie on and beside multiples of 8, 16, 32 and 64, where a kernel working in blocks
    // passes to its remainder.
    for (int n : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 64, 65, 100})
        for (int changes : {0, 1, 2, 5, 1000}) {
            std::vector<uint8_t> a = randomBytes(random, std::size_t(n), 4), b = a;
            // The XOR value is 1..255, so each step alters its byte, but a second hit may restore
            // it. The expected count is therefore computed below, not taken from changes.
            for (int k = 0; k < changes && n > 0; ++k) b[random() % unsigned(n)] ^= uint8_t(1 + random() % 255);
            // A difference past the row is not its own.
            b[std::size_t(n)] ^= 1;
            // Equal rows give first = n, last = -1 and count 0; starting first at n also lets
            // std::min find the lowest index.
            rows::RowDifference expected{n, -1, 0};
            for (int i = 0; i < n; ++i)
                if (a[std::size_t(i)] != b[std::size_t(i)]) {
                    expected.first = std::min(expected.first, i);
                    expected.last = i;
                    ++expected.count;
                }
            const rows::RowDifference d = rows::difference(a.data(), b.data(), n);
            EXPECT_EQ(d.first, expected.first) << n << " bytes, " << changes << " changes";
            EXPECT_EQ(d.last, expected.last) << n << " bytes, " << changes << " changes";
            EXPECT_EQ(d.count, expected.count) << n << " bytes, " << changes << " changes";
        }
}

} // namespace

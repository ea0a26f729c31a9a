/*
 * Decodes uncompressed device-independent bitmaps into Bitmap and Icon objects and picks an image
 * id from an icon group. readDib checks the header, loads the colour table and leaves the pixel
 * bytes as a view into the caller's data. readRows unpacks those bytes into stored values with the
 * top row first, and Dib::colour turns each into a colour as the target is filled. Data that fails
 * a check gives an empty result rather than a partial picture.
 */
#include "resource_images.h"

#include <cstdlib>
#include <vector>

#include "kernel/byte_reader.h"

namespace platform {

namespace {

// Limits the width, and the height of one picture. readDib admits twice this height because an
// icon stacks its colour and mask rows.
constexpr int64_t kMaxSide = 0x7FFF;
constexpr uint32_t kWhite = 0xFFFFFF;

// A DIB's header and colour table, with the pixel rows that follow them.
struct Dib {
    int width = 0;
    int height = 0; // stored rows
    bool topDown = false;
    int bitsPixel = 0;
    std::vector<uint32_t> colours; // 0x00RRGGBB
    // A view, not a copy: the resource data must outlive the Dib.
    std::span<const uint8_t> bits;

    // A stored pixel value as 0x00RRGGBB; indices past the table are black.
    uint32_t colour(uint32_t value) const
    {
        // Above 8 bits the stored value is the colour itself, even if the file carries a colour
        // table.
        if (bitsPixel > 8) return value;
        return value < colours.size() ? colours[value] : 0;
    }
};

bool supportedDepth(unsigned bitsPixel)
{
    return bitsPixel == 1 || bitsPixel == 4 || bitsPixel == 8 || bitsPixel == 24 || bitsPixel == 32;
}

// The header is either the old 12-byte core header with 3-byte colours or an
// info header (40 bytes or one of its longer successors) with 4-byte colours.
std::optional<Dib> readDib(std::span<const uint8_t> data)
{
    ByteReader r(data);
    const uint32_t headerSize = r.u32();
    const bool core = headerSize == 12;
    int64_t width = 0, height = 0;
    unsigned planes = 0, bitsPixel = 0;
    uint32_t compression = 0, coloursUsed = 0;
    if (core) {
        width = r.u16();
        height = r.u16();
        planes = r.u16();
        bitsPixel = r.u16();
    } else if (headerSize >= 40) {
        width = r.i32();
        height = r.i32();
        planes = r.u16();
        bitsPixel = r.u16();
        compression = r.u32();
        r.skip(12); // image size, resolution
        coloursUsed = r.u32();
        // The fields read so far end at byte 36. Seeking to the header's stated size steps over
        // the last field of a 40-byte header and over any extra fields of a longer one, to the
        // colour table.
        r.seek(headerSize);
    } else {
        return std::nullopt;
    }
    // Reads are not checked one by one; this single test catches data that ended anywhere in the
    // header.
    if (!r.ok() || planes != 1 || compression != 0 || !supportedDepth(bitsPixel)) return std::nullopt;

    Dib dib;
    // A negative height marks rows stored top first, so the sign is kept before it is dropped. The
    // 64-bit type lets even the lowest 32-bit value be negated. Core header heights are unsigned
    // and therefore always bottom-up.
    dib.topDown = height < 0;
    height = std::llabs(height);
    if (width <= 0 || width > kMaxSide || height == 0 || height > 2 * kMaxSide) return std::nullopt;
    dib.width = int(width);
    dib.height = int(height);
    dib.bitsPixel = int(bitsPixel);

    // A count of 0 means a full table at 8 bits or fewer, 16 entries at 4 bits, and no table above
    // that.
    std::size_t entries = coloursUsed ? coloursUsed : bitsPixel <= 8 ? std::size_t(1) << bitsPixel : 0;
    // Tested before the loop, so a huge count in a short resource is refused without growing the
    // vector.
    if (entries > r.remaining() / (core ? 3 : 4)) return std::nullopt;
    for (std::size_t i = 0; i < entries; ++i) {
        // Blue is stored first: bytes 10, 20, 30 in hex become 0x302010.
        uint32_t b = r.u8(), g = r.u8(), red = r.u8();
        if (!core) r.skip(1);
        dib.colours.push_back(red << 16 | g << 8 | b);
    }
    dib.bits = r.bytes(r.remaining());
    return dib;
}

// Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 15 bytes stored in 16, and 33
// pixels at 1 bit take 8.
std::size_t rowBytes(int width, int bitsPixel)
{
    return (std::size_t(width) * std::size_t(bitsPixel) + 31) / 32 * 4;
}

uint32_t storedPixel(const uint8_t *row, int x, int bitsPixel)
{
    // Within a byte the leftmost pixel is in the highest bits, so an even x at 4 bits takes the
    // upper half. At 32 bits the fourth byte is ignored.
    switch (bitsPixel) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case 8: return row[x];
    default: {
        const uint8_t *p = row + std::size_t(x) * std::size_t(bitsPixel / 8);
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    }
}

// rows pixel rows from the start of bits, as stored values, top row first.
std::optional<std::vector<uint32_t>> readRows(std::span<const uint8_t> bits, int width, int rows, int bitsPixel,
                                              bool topDown)
{
    const std::size_t stride = rowBytes(width, bitsPixel);
    // Dividing avoids a product that could overflow; the stride is not 0 because readDib requires
    // a width of at least 1. Bytes beyond the rows are allowed.
    if (bits.size() / stride < std::size_t(rows)) return std::nullopt;
    std::vector<uint32_t> values(std::size_t(width) * std::size_t(rows));
    for (int i = 0; i < rows; ++i) {
        const uint8_t *row = bits.data() + std::size_t(i) * stride;
        // With 3 bottom-up rows, the first stored row becomes y 2.
        const int y = topDown ? i : rows - 1 - i;
        for (int x = 0; x < width; ++x) values[std::size_t(y) * width + x] = storedPixel(row, x, bitsPixel);
    }
    return values;
}

bool blackAndWhite(const Dib &dib)
{
    // Either order of black and white passes, and a table with one entry counts as black for value
    // 1.
    for (uint32_t value = 0; value < 2; ++value) {
        uint32_t c = dib.colour(value);
        if (c != 0 && c != kWhite) return false;
    }
    return true;
}

int depthOfColourCount(unsigned colours)
{
    // The smallest depth that can number the colours, at most 8: 16 colours give 4 and 17 give 5.
    int depth = 1;
    while (depth < 8 && (1u << depth) < colours) ++depth;
    return colours == 0 ? 8 : depth;
}

} // namespace

std::unique_ptr<Bitmap> bitmapFromDib(std::span<const uint8_t> data)
{
    auto dib = readDib(data);
    // readDib lets through the doubled height of icons, which is too tall for a plain bitmap.
    if (!dib || dib->height > kMaxSide) return nullptr;
    auto values = readRows(dib->bits, dib->width, dib->height, dib->bitsPixel, dib->topDown);
    if (!values) return nullptr;

    const bool mono = dib->bitsPixel == 1 && blackAndWhite(*dib);
    auto bitmap = std::make_unique<Bitmap>(dib->width, dib->height, mono ? 1 : 24);
    for (int y = 0; y < dib->height; ++y) {
        for (int x = 0; x < dib->width; ++x) {
            uint32_t c = dib->colour((*values)[std::size_t(y) * dib->width + x]);
            // The 1-bit value comes from the colour and not the stored bit, so a table listing
            // white first still gives 1 for white.
            bitmap->setPixel(x, y, mono ? (c == kWhite ? 1 : 0) : c);
        }
    }
    return bitmap;
}

std::optional<uint16_t> bestIconImage(std::span<const uint8_t> group)
{
    ByteReader r(group);
    r.skip(2);
    const uint16_t kind = r.u16();
    const uint16_t count = r.u16();
    if (!r.ok() || kind != 1) return std::nullopt;

    std::optional<uint16_t> best;
    int bestDistance = 0, bestDepth = 0;
    for (unsigned i = 0; i < count; ++i) {
        const int width = r.u8(), height = r.u8();
        const unsigned colours = r.u8();
        r.skip(3); // reserved, planes
        const int bitCount = r.u16();
        r.skip(4); // bytes in the image
        const uint16_t id = r.u16();
        // A group that ends early still yields the best of its complete entries.
        if (!r.ok()) break;
        // 0 stands for 256 pixels, and for 256 or more colours.
        const int distance = std::abs((width ? width : 256) - 32) + std::abs((height ? height : 256) - 32);
        const int depth = bitCount ? bitCount : depthOfColourCount(colours);
        // Sizes 16 x 16 and 48 x 48 are both at distance 32, so the deeper one wins; on a full tie
        // the earlier entry stays.
        if (!best || distance < bestDistance || (distance == bestDistance && depth > bestDepth)) {
            best = id;
            bestDistance = distance;
            bestDepth = depth;
        }
    }
    return best;
}

std::unique_ptr<Icon> iconFromDib(std::span<const uint8_t> data)
{
    auto dib = readDib(data);
    if (!dib || dib->height % 2 != 0) return nullptr;
    const int height = dib->height / 2;
    auto colours = readRows(dib->bits, dib->width, height, dib->bitsPixel, dib->topDown);
    if (!colours) return nullptr;
    const std::size_t colourBytes = rowBytes(dib->width, dib->bitsPixel) * std::size_t(height);
    // The mask starts right after the padded colour rows. The successful read above proves that
    // many bytes exist, as subspan requires. Each half is put in top-first order by itself, so one
    // index serves both.
    auto mask = readRows(dib->bits.subspan(colourBytes), dib->width, height, 1, dib->topDown);
    if (!mask) return nullptr;

    auto icon = std::make_unique<Icon>(dib->width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < dib->width; ++x) {
            const std::size_t i = std::size_t(y) * dib->width + x;
            icon->setPixel(x, y, dib->colour((*colours)[i]), (*mask)[i] != 0);
        }
    }
    return icon;
}

} // namespace platform

/*
 * Tries to turn an area into a one-bit image and send it with two GC colours. send() sizes a
 * reused buffer and has pack() fill it one screen row at a time, widening each row's bits and then
 * repeating them downwards. Only when pack() succeeds are the GC's colours set and the image put,
 * so a refused area leaves both the server and the statistics untouched.
 */
#include "two_colour_sender.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gdi/bitmap.h"

namespace platform::x11 {

TwoColourSender::TwoColourSender(Connection &connection, const PixelFormat &format, int scale, Stats &stats)
    : connection_(connection), format_(format), scale_(scale), stats_(stats)
{
}

TwoColourSender::~TwoColourSender() = default;

namespace {

// Each bit of a byte doubled: the bits of scale 2.
constexpr std::array<uint16_t, 256> doubledBits = [] {
    std::array<uint16_t, 256> t{};
    // Bit i becomes bits 2i and 2i+1, so 0b101 turns into 0b110011.
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i)) t[b] |= uint16_t(3u << (2 * i));
    return t;
}();

// Bit order is least significant first on both sides. Scale 2 writes whole source bytes doubled,
// so out needs bytes * 2 there, which can exceed the bits in use.
void widen(const uint8_t *line, int pixels, int scale, uint8_t *out)
{
    const int bytes = (pixels + 7) / 8;
    if (scale == 1) {
        std::memcpy(out, line, std::size_t(bytes));
        return;
    }
    if (scale == 2) {
        for (int i = 0; i < bytes; ++i) {
            out[2 * i] = uint8_t(doubledBits[line[i]]);
            out[2 * i + 1] = uint8_t(doubledBits[line[i]] >> 8);
        }
        return;
    }
    // Cleared first because the loop below only sets bits.
    std::memset(out, 0, std::size_t(pixels * scale + 7) / 8);
    for (int x = 0, bit = 0; x < pixels; ++x, bit += scale)
        if (line[x >> 3] & (1u << (x & 7)))
            for (int k = bit; k < bit + scale; ++k) out[k >> 3] |= uint8_t(1u << (k & 7));
}

} // namespace

// The area must not be empty, since its first pixel is read at once. On false, bits may be partly
// written and must not be used.
bool TwoColourSender::pack(const Bitmap &screen, const Rect &area, int scale, uint8_t *bits, int bytesPerLine,
                           uint32_t &background, uint32_t &foreground)
{
    const int width = area.width();
    std::vector<uint8_t> line(std::size_t(width + 7) / 8 + 1);
    std::vector<uint32_t> row(static_cast<std::size_t>(width));
    background = foreground = screen.pixel(area.left, area.top);
    const std::size_t rowBytes = std::size_t(width * scale + 7) / 8;
    for (int y = area.top; y < area.bottom; ++y) {
        screen.rgbRow(y, area.left, width, row.data());
        std::fill(line.begin(), line.end(), 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            if (p == background) continue;
            if (p != foreground) {
                // Equal colours mean no second one has been found yet; once they differ, this
                // pixel is a third.
                if (foreground != background) return false;
                foreground = p;
            }
            line[std::size_t(x) >> 3] |= uint8_t(1u << (x & 7));
        }
        uint8_t *first = bits + std::size_t(y - area.top) * scale * bytesPerLine;
        widen(line.data(), width, scale, first);
        for (int k = 1; k < scale; ++k) std::memcpy(first + std::size_t(k) * bytesPerLine, first, rowBytes);
    }
    return true;
}

void TwoColourSender::setColours(GC gc, uint32_t background, uint32_t foreground)
{
    Display *d = connection_.display();
    // Saves two requests when nothing changed. Colours set on this GC elsewhere would go unnoticed
    // here.
    if (coloured_ == gc && background == background_ && foreground == foreground_) return;
    XSetBackground(d, gc, format_.pixel(background));
    XSetForeground(d, gc, format_.pixel(foreground));
    coloured_ = gc;
    background_ = background;
    foreground_ = foreground;
}

bool TwoColourSender::send(Drawable drawable, GC gc, const Bitmap &screen, const Rect &area, Point to)
{
    const int w = area.width() * scale_, h = area.height() * scale_;
    // Whole bytes for the widening of the last one.
    const int bytesPerLine = (area.width() + 7) / 8 * scale_;
    // For 9 pixels at scale 2 a row takes 4 bytes, although its 18 bits would fit in 3.
    bits_.resize(std::size_t(bytesPerLine) * h);
    uint32_t background, foreground;
    if (!pack(screen, area, scale_, bits_.data(), bytesPerLine, background, foreground)) return false;
    setColours(gc, background, foreground);

    XImage image{};
    image.width = w;
    image.height = h;
    image.format = XYBitmap;
    image.data = reinterpret_cast<char *>(bits_.data());
    image.byte_order = LSBFirst;
    image.bitmap_unit = 8;
    image.bitmap_bit_order = LSBFirst;
    image.bitmap_pad = 8;
    image.depth = 1;
    image.bytes_per_line = bytesPerLine;
    image.bits_per_pixel = 1;
    // A hand-filled XImage lacks Xlib's access functions until this call installs them from the
    // fields above.
    if (!XInitImage(&image)) return false;
    // Sent in the request: the bitmap is small, and Xlib brings its bit order to the server's.
    XPutImage(connection_.display(), drawable, gc, &image, 0, 0, to.x, to.y, unsigned(w), unsigned(h));
    ++stats_.puts;
    ++stats_.bitmapPuts;
    stats_.imageBytes += bits_.size();
    return true;
}

} // namespace platform::x11

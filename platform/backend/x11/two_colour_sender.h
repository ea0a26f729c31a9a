// Areas of no more than two colours (the snow: white on black) go to the
// server as one-bit bitmaps that it paints in those colours: a 32nd of the
// bytes of full pixels, for servers without shared memory (another machine's).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "connection.h"
#include "core/geometry.h"
#include "pixel_format.h"
#include "stats.h"

namespace platform {
class Bitmap;
}

namespace platform::x11 {

class TwoColourSender {
public:
    TwoColourSender(Connection &, const PixelFormat &, int scale, Stats &);
    ~TwoColourSender();
    TwoColourSender(const TwoColourSender &) = delete;
    TwoColourSender &operator=(const TwoColourSender &) = delete;

    // Sends area (screen pixels) to the drawable at to (display pixels)
    // when it holds at most two colours; false, sending nothing, otherwise.
    bool send(Drawable, GC, const Bitmap &screen, const Rect &area, Point to);

    // Writes area as bits, each pixel a scale x scale square, least
    // significant bit first, rows bytesPerLine apart: 0 for the colour of its
    // first pixel (background), 1 for the other one (foreground; the same as
    // background when there is only one).  False when a third colour turns up.
    static bool pack(const Bitmap &screen, const Rect &area, int scale, uint8_t *bits, int bytesPerLine,
                     uint32_t &background, uint32_t &foreground);

private:
    void setColours(GC, uint32_t background, uint32_t foreground);

    Connection &connection_;
    const PixelFormat &format_;
    int scale_;
    Stats &stats_;
    std::vector<uint8_t> bits_;
    GC coloured_ = nullptr; // the GC whose colours are set below
    uint32_t background_ = 0, foreground_ = 0;
};

} // namespace platform::x11

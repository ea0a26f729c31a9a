// The upload path on a real server: areas of the screen, scaled, through the
// ring of staging banks (shared memory) or in the requests, land where they
// belong, also when a present or a run of presents outgrows the banks, and
// when the ring is reused on the server's word that it has read it.
#include <gtest/gtest.h>

#include <random>

#include "backend/x11/connection.h"
#include "backend/x11/uploader.h"
#include "gdi/bitmap.h"
#include "x_harness.h"

using namespace platform;
using namespace platform::x11;
using namespace x11test;

namespace {

// Colours of the standard palette, as the screen holds them.
void paintRandomly(Bitmap &screen, std::mt19937 &random, const Rect &area)
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) screen.setPixel(x, y, standardColour(int(random() % 16)));
}

// Where the drawable differs from the screen scaled up; -1 when nowhere.
long firstDifference(Display *d, Pixmap p, const Bitmap &screen, int scale)
{
    const int w = screen.width() * scale, h = screen.height() * scale;
    XImage *image = XGetImage(d, p, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    long at = -1;
    for (int y = 0; y < h && at < 0; ++y)
        for (int x = 0; x < w; ++x)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) != screen.pixel(x / scale, y / scale)) {
                at = long(y) * w + x;
                break;
            }
    XDestroyImage(image);
    return at;
}

TEST(Uploader, AreasArriveScaledThroughEitherPath)
{
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server(64, 64);
    if (!server.ok()) GTEST_SKIP() << server.failure();
    Connection connection(server.name());
    ASSERT_TRUE(connection.ok());
    Display *d = connection.display();
    if (DefaultDepth(d, connection.screen()) != 24) GTEST_SKIP() << "the test server is not 24 bits deep";

    // Larger than the two banks together, so that the ring comes round
    // within the first present and again over the following ones.
    Bitmap screen(330, 260, 24);
    for (bool shared : {true, false})
        for (int scale : {1, 2, 3}) {
            SCOPED_TRACE(std::string(shared ? "shared memory" : "in the requests") + ", scale " +
                         std::to_string(scale));
            Stats stats;
            Uploader uploader(connection, DefaultVisual(d, connection.screen()), 24, screen.width() * scale, scale,
                              stats, shared);
            ASSERT_TRUE(uploader.ok());
            if (shared && !uploader.sharedMemory()) GTEST_SKIP() << "no MIT-SHM on the test server";
            const Pixmap target = XCreatePixmap(d, connection.root(), unsigned(screen.width() * scale),
                                                unsigned(screen.height() * scale), 24);
            std::mt19937 random(scale);
            const Rect whole{0, 0, screen.width(), screen.height()};
            paintRandomly(screen, random, whole);
            uploader.show(target, screen, whole, {0, 0});
            uploader.finish();
            // Presents one after another, without a pause for the server,
            // most of them after a wakeup that asks how far it has got.
            for (int present = 0; present < 12; ++present) {
                if (present % 3 != 2 && uploader.awake()) XFlush(d);
                for (int i = 0; i < 40; ++i) {
                    const Rect r = Rect::ofSize(int(random() % 320), int(random() % 250), 1 + int(random() % 60),
                                                1 + int(random() % 60))
                                       .intersect(whole);
                    paintRandomly(screen, random, r);
                    uploader.show(target, screen, r, {r.left * scale, r.top * scale});
                }
                uploader.finish();
            }
            // Clipped to the screen, the corner moves with the area.
            const Rect beyond{300, 240, 400, 300};
            paintRandomly(screen, random, beyond.intersect(whole));
            uploader.show(target, screen, beyond, {beyond.left * scale, beyond.top * scale});
            uploader.finish();
            EXPECT_EQ(firstDifference(d, target, screen, scale), -1);
            EXPECT_EQ(connection.errorCount(), 0u);
            XFreePixmap(d, target);
        }
}

} // namespace

// What the X window shows is the screen the program drew, pixel for pixel:
// the window read back against the picture the program writes at its end,
// after some hundreds of ticks of snow and during a pass of the plow, at
// each whole scale.  Drawn on the root window (as a host asks), which keeps
// its pixels once the program has ended.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "backend/png_writer.h"
#include "x_harness.h"

using namespace x11test;

namespace {

constexpr int screenWidth = 400, screenHeight = 300;

struct Case {
    int scale;
    bool plow; // stopped while the plow shows, else after about 300 ticks
};

std::string nameOf(const ::testing::TestParamInfo<Case> &info)
{
    return "Scale" + std::to_string(info.param.scale) + (info.param.plow ? "DuringThePlow" : "AfterSomeTicks");
}

bool plowShows(Display *d, int width, int height)
{
    // The plow runs along the bottom edge, in colours the snow never has.
    for (uint32_t p : pixelsOf(d, DefaultRootWindow(d), 0, height * 3 / 4, width, height / 4))
        if (p != 0 && p != 0xFFFFFF) return true;
    return false;
}

class Readback : public ::testing::TestWithParam<Case> {};

TEST_P(Readback, TheWindowShowsTheScreen)
{
    if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
    const Case c = GetParam();
    const int width = screenWidth * c.scale, height = screenHeight * c.scale;
    XvfbServer server(width, height);
    if (!server.ok()) GTEST_SKIP() << server.failure();
    TempDir dir;
    writeControlIni(dir, "[ScreenSaver.Glimmets]\nMax_Snow=30\n");
    const std::string picture = (dir / "screen.png").string();
    auto frima = startFrima(server, dir, {"--scale", std::to_string(c.scale), "-root", "/s"},
                            {"FRIMA_X11_SNAPSHOT=" + picture});
    Display *d = server.display();
    if (c.plow) {
        ASSERT_TRUE(eventually([&] { return plowShows(d, width, height); }, 90s)) << frima->stderrText();
    } else {
        std::this_thread::sleep_for(18s);
    }
    ASSERT_TRUE(frima->running()) << frima->stderrText();
    frima->signal(SIGTERM);
    // A host's copy ends by the signal, as stock display modes do.
    ASSERT_EQ(frima->waitFor(10s), 128 + SIGTERM) << frima->stderrText();
    if (c.plow) {
        EXPECT_TRUE(plowShows(d, width, height));
    }

    int w = 0, h = 0;
    std::vector<uint32_t> screen;
    std::string error;
    ASSERT_TRUE(platform::readPng(picture, w, h, screen, error)) << error << "\n" << frima->stderrText();
    ASSERT_EQ(w, screenWidth);
    ASSERT_EQ(h, screenHeight);
    const std::vector<uint32_t> shown = pixelsOf(d, DefaultRootWindow(d), 0, 0, width, height);
    ASSERT_EQ(shown.size(), std::size_t(width) * height);
    long wrong = 0, first = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (shown[std::size_t(y) * width + x] != screen[std::size_t(y / c.scale) * w + x / c.scale]) {
                if (first < 0) first = long(y) * width + x;
                ++wrong;
            }
    EXPECT_EQ(wrong, 0) << "first at display pixel (" << first % width << ", " << first / width << ")";
}

INSTANTIATE_TEST_SUITE_P(Scales, Readback,
                         ::testing::Values(Case{1, false}, Case{2, false}, Case{3, false}, Case{4, false},
                                           Case{1, true}, Case{2, true}, Case{3, true}, Case{4, true}),
                         nameOf);

} // namespace

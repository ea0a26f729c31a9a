// Ticks inside a tick: the pump of a running tick hands a message to another
// window of the program between two flakes, and that window runs a modal loop
// in which further ticks of the saver run to completion before the outer tick
// goes on with its next flake.  The screen must come out as the model says,
// which it does only if the outer tick still draws through its own device
// contexts and bitmaps after the nested ones have come and gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "backend/headless/png_writer.h"
#include "core/context.h"
#include "dialog_probe.h"
#include "frame/frima.h"
#include "gdi/bitmap.h"
#include "saver_process.h"
#include "snow_model.h"


using saver_test::ChildSetup;
using saver_test::runInChild;

using saver_test::startSaver;

namespace {

constexpr UINT WM_NEST = WM_USER + 7;

// What the probe window and the loops around it saw, in the child.
struct Probe {
    HWND saver = 0;
    int nestAt = 0;        // the tick whose pump delivers the nesting message
    int beforeFlake = 0;   // the flake before which the modal loop runs
    int nestedTicks = 0;   // how many ticks the modal loop lets run
    int ticksStarted = 0;  // saver WM_TIMER messages dispatched so far
    int ticksEnded = 0;    // ... and returned from
    int modalRan = 0;      // ticks that ran inside the modal loop
    std::string failures;
} probe;

void fail(const std::string &what)
{
    probe.failures += what + "\n";
}

void dispatchCounting(const MSG &m)
{
    const bool tick = m.hwnd == probe.saver && m.message == WM_TIMER;
    if (tick) ++probe.ticksStarted;
    TranslateMessage(&m);
    DispatchMessage(&m);
    if (tick) ++probe.ticksEnded;
}

// The window of the test's own class.  WM_NEST with n > 0 posts itself again
// with n - 1, so that each pump of the tick passes one on; with 0 it runs the
// modal loop, as a dialog opened from a handler would.
LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_NEST) return DefWindowProc(window, message, wParam, lParam);
    if (probe.ticksStarted != probe.nestAt || probe.ticksEnded != probe.nestAt - 1)
        fail("a nesting message arrived outside tick " + std::to_string(probe.nestAt) + " (started " +
             std::to_string(probe.ticksStarted) + ", ended " + std::to_string(probe.ticksEnded) + ")");
    if (wParam > 0) {
        PostMessage(window, WM_NEST, wParam - 1, 0);
        return 0;
    }
    MSG m;
    while (probe.modalRan < probe.nestedTicks && GetMessage(&m, 0, 0, 0)) {
        const bool tick = m.hwnd == probe.saver && m.message == WM_TIMER;
        dispatchCounting(m);
        if (tick) ++probe.modalRan;
    }
    if (probe.ticksEnded != probe.nestAt - 1 + probe.nestedTicks)
        fail("the modal loop's ticks did not run to completion inside the outer one");
    return 0;
}


HWND createProbe()
{
    WNDCLASS wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = moduleInstance;
    wc.lpszClassName = "NestProbe";
    if (!RegisterClass(&wc)) return 0;
    // Never shown: a visible window would cover part of the saver's screen.
    return CreateWindow("NestProbe", "", WS_POPUP, 0, 0, 10, 10, 0, 0, moduleInstance, nullptr);
}

std::string hex(uint32_t rgb)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

// Compares the program's screen with the model's; on a difference writes both
// pictures beside each other into the test's folder under the temporary directory.
std::string compareWithModel(const model::SnowModel &m)
{
    const platform::Bitmap &screen = *platform::context().screen;
    if (screen.width() != m.width() || screen.height() != m.height()) return "the screen has another size\n";
    std::vector<uint32_t> program(std::size_t(screen.width()) * screen.height());
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) program[std::size_t(y) * screen.width() + x] = screen.rgb(x, y);
    model::Difference d = model::compareScreens(program, m.screen(), screen.width());
    if (d.count == 0) return "";

    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char &c : name)
        if (c == '/') c = '_';
    std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "frima-snow" / name;
    std::filesystem::create_directories(dir);
    platform::Bitmap expected(m.width(), m.height(), 24);
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) expected.setPixel(x, y, m.screen()[std::size_t(y) * m.width() + x]);
    std::string error;
    platform::writePng((dir / "program.png").string(), screen, error);
    platform::writePng((dir / "model.png").string(), expected, error);
    return std::to_string(d.count) + " pixels differ from the model; the first at (" + std::to_string(d.x) + ", " +
           std::to_string(d.y) + "): program " + hex(d.first) + ", model " + hex(d.second) + "; pictures in " +
           dir.string() + "\n";
}

} // namespace

struct NestCase {
    const char *name;
    uint32_t clock;
    int tick, beforeFlake, nestedTicks;
    int totalTicks; // nested ones included
};

void PrintTo(const NestCase &c, std::ostream *os)
{
    *os << c.name;
}

class NestedTick : public testing::TestWithParam<NestCase> {};

TEST_P(NestedTick, OuterTickFinishesWithItsOwnDeviceContexts)
{
    const NestCase c = GetParam();
    const std::string resources = FRIMA_SOURCE_DIR "/resources";
    model::SnowModel m(640, 480, c.clock, 30, resources, {{c.tick, c.beforeFlake, c.nestedTicks}});
    m.run(c.totalTicks);
    {
        // The nesting changes the picture, so the comparison can see where it happened.
        model::SnowModel plain(640, 480, c.clock, 30, resources);
        plain.run(c.totalTicks);
        ASSERT_NE(model::compareScreens(m.screen(), plain.screen(), 640).count, 0);
    }

    ChildSetup setup;
    setup.options.screenWidth = 640;
    setup.options.screenHeight = 480;
    setup.options.clock = c.clock;
    setup.options.forMs = 60 * (c.totalTicks + 100);
    std::string failures = runInChild(setup, [&] {
        probe = Probe{};
        probe.nestAt = c.tick;
        probe.beforeFlake = c.beforeFlake;
        probe.nestedTicks = c.nestedTicks;
        probe.saver = startSaver();
        if (!probe.saver) return std::string("no saver window\n");
        HWND other = createProbe();
        if (!other) return std::string("no probe window\n");
        MSG msg;
        while (probe.ticksEnded < c.totalTicks && GetMessage(&msg, 0, 0, 0)) {
            // Posted just before the tick starts, it is the first message that the tick's pump finds.
            if (msg.hwnd == probe.saver && msg.message == WM_TIMER && probe.ticksStarted + 1 == c.tick)
                PostMessage(other, WM_NEST, WPARAM(c.beforeFlake), 0);
            dispatchCounting(msg);
        }
        if (probe.modalRan != c.nestedTicks)
            fail("the modal loop ran " + std::to_string(probe.modalRan) + " ticks, not " +
                 std::to_string(c.nestedTicks));
        if (probe.ticksEnded != c.totalTicks) fail("the run stopped after " + std::to_string(probe.ticksEnded));
        return probe.failures + compareWithModel(m);
    });
    EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, NestedTick,
    testing::Values(NestCase{"AfterTheFirstFlake", 100, 90, 1, 1, 120},
                    NestCase{"MidField", 7, 150, 13, 3, 170},
                    NestCase{"BeforeTheLastFlake", 8, 200, 29, 2, 215},
                    // The plow moves in the nested ticks, between two flakes of the outer one.
                    NestCase{"DuringAPlowPass", 9, 520, 10, 2, 530},
                    // The first pass starts inside the modal loop.
                    NestCase{"NestedTickStartsThePass", 10, 499, 5, 3, 505}),
    [](const testing::TestParamInfo<NestCase> &i) { return std::string(i.param.name); });

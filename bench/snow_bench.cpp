// The cost of the snow scene's tick: the real saver window on the headless
// platform, its WM_TIMER dispatched in a loop.  Nothing waits, so the virtual
// clock stands still and no timer comes due inside a tick; what is measured is
// SnowTick with its 30 flake steps (and the plow when a pass is on).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/context.h"
#include "frame/frima.h"
#include "startup/runtime.h"

namespace {

// One saver at a time: the platform has one context, the saver one window.
struct Saver {
    int width = 0, height = 0;
    std::unique_ptr<platform::Runtime> runtime;
    HWND window = 0;
    std::filesystem::path folder;

    void close()
    {
        if (window && IsWindow(window)) DestroyWindow(window);
        window = 0;
        runtime.reset();
        if (!folder.empty()) std::filesystem::remove_all(folder);
        folder.clear();
    }

    bool open(int w, int h, std::string &error)
    {
        close();
        char pattern[] = "/tmp/frima-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            error = "mkdtemp failed";
            return false;
        }
        folder = pattern;
        std::filesystem::create_directories(folder / "windows");
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1); // the instance lock lives there
        platform::Options o;
        o.headless = true;
        o.screenWidth = w;
        o.screenHeight = h;
        o.clock = 1;
        o.windowsDirectory = (folder / "windows").string(); // no control.ini: 30 flakes
        runtime = platform::createRuntime(o, {}, error);
        if (!runtime) return false;
        moduleInstance = platform::context().instance;
        LoadString(moduleInstance, IDS_APP_NAME, appName, sizeof appName);
        if (!CreateSaverWindow(moduleInstance, 0)) {
            error = "no saver window";
            return false;
        }
        window = saverWindow;
        // What is waiting after creation (painting, activation) is handled first,
        // so that each tick's pump finds an empty queue as in a quiet run.
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        width = w;
        height = h;
        return true;
    }

    void tick()
    {
        MSG m{};
        m.hwnd = window;
        m.message = WM_TIMER;
        m.wParam = 200;
        DispatchMessage(&m);
    }
};

Saver saver;

bool saverAt(benchmark::State &state, int width, int height, int warmTicks)
{
    if (saver.window && saver.width == width && saver.height == height) return true;
    std::string error;
    if (!saver.open(width, height, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    // Let the field fill the screen before measuring.
    for (int i = 0; i < warmTicks; ++i) saver.tick();
    platform::context().screenChanged.clear();
    return true;
}

constexpr long flakeAreaBound = 30L * 58 * 63; // the largest affected area of 30 flakes
constexpr long plowAreaBound = 102L * 66;      // picture and strip

void SnowTick(benchmark::State &state)
{
    if (!saverAt(state, int(state.range(0)), int(state.range(1)), 400)) return;
    platform::Region &changed = platform::context().screenChanged;
    for (auto _ : state) {
        saver.tick();
        changed.clear(); // as the idle step does after presenting
    }
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The screen area that one tick changes, over two plow schedules' worth of
// ticks, against the bound of 30 largest flake steps and one plow step.
void SnowTickScreenArea(benchmark::State &state)
{
    if (!saverAt(state, int(state.range(0)), int(state.range(1)), 400)) return;
    platform::Region &changed = platform::context().screenChanged;
    double total = 0;
    long most = 0;
    for (auto _ : state) {
        saver.tick();
        long area = changed.area();
        changed.clear();
        total += double(area);
        most = std::max(most, area);
    }
    state.counters["area_mean"] = total / double(state.iterations());
    state.counters["area_max"] = double(most);
    state.counters["bound"] = double(flakeAreaBound + plowAreaBound);
    state.counters["max_of_bound"] = double(most) / double(flakeAreaBound + plowAreaBound);
}

} // namespace

BENCHMARK(SnowTick)->Args({640, 480})->Args({1920, 1080})->ArgNames({"width", "height"})->Unit(benchmark::kMicrosecond);
BENCHMARK(SnowTickScreenArea)
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->ArgNames({"width", "height"})
    ->Iterations(3002)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    saver.close();
    benchmark::Shutdown();
    return 0;
}

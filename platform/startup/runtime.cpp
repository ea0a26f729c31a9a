#include "runtime.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#ifndef FRIMA_WEB
#include "backend/headless_backend.h"
#include "field_copies.h"
#endif
#include "core/backend.h"
#include "core/field_supervisor.h"
#include "core/tracer.h"
#include "gdi/bitmap.h"
#include "kernel/instance_lock.h"
#include "kernel/resource_module.h"
#include "kernel/windows_directory.h"
#include "platform_builder.h"
#include "run_overlay.h"
#include "user/window_manager.h"

#ifdef FRIMA_HAVE_X11
#include "backend/x11/x11_backend.h"
#endif
#ifdef FRIMA_HAVE_WAYLAND
#include "backend/wayland/wayland_backend.h"
#endif
#ifdef FRIMA_WEB
#include "backend/web/web_backend.h"
#endif

namespace platform {

namespace {

// Instance handles are odd, so they never collide with the table's even handles.
constexpr HINSTANCE programInstance = 0x0A07;
constexpr HINSTANCE otherInstance = 0x0A05;

class Host : public BackendHost {
public:
#ifndef FRIMA_WEB
    explicit Host(const Options &options) : fieldCopies_(options) {}
    FieldSupervisor *fieldSupervisor() override { return &fieldCopies_; }
#else
    explicit Host(const Options &) {}
#endif
    Rect controlRect(int id) override
    {
        HWND active = GetActiveWindow();
        HWND control = active ? GetDlgItem(active, id) : 0;
        Window *w = control ? windows().get(control) : nullptr;
        return w ? w->rect : Rect{};
    }
    const Bitmap &screen() override { return *context().screen; }

#ifndef FRIMA_WEB
private:
    FieldCopies fieldCopies_;
#endif
};

// The display drivers this build has, by the name --display-driver takes.
struct Driver {
    const char *name;
    std::unique_ptr<Backend> (*make)(const Options &, std::vector<ScriptEvent> &script, std::string &error);
};

#ifndef FRIMA_WEB
std::unique_ptr<Backend> makeHeadless(const Options &options, std::vector<ScriptEvent> &script, std::string &)
{
    HeadlessBackend::Settings s;
    if (options.screenWidth) {
        s.width = options.screenWidth;
        s.height = options.screenHeight;
    }
    s.clock = options.clock;
    s.forMs = options.forMs;
    s.script = std::move(script);
    s.snapshotFile = options.snapshotFile;
    return std::make_unique<HeadlessBackend>(std::move(s));
}
#endif

template <std::unique_ptr<Backend> (*Make)(const Options &, std::string &)>
std::unique_ptr<Backend> withoutScript(const Options &options, std::vector<ScriptEvent> &, std::string &error)
{
    return Make(options, error);
}

constexpr Driver drivers[] = {
#ifdef FRIMA_WEB
    {"web", withoutScript<makeWebBackend>},
#else
    {"headless", makeHeadless},
#endif
#ifdef FRIMA_HAVE_WAYLAND
    {"wayland", withoutScript<makeWaylandBackend>},
#endif
#ifdef FRIMA_HAVE_X11
    {"x11", withoutScript<makeX11Backend>},
#endif
};

const Driver *driverNamed(std::string_view name)
{
    for (const Driver &d : drivers)
        if (name == d.name) return &d;
    return nullptr;
}

// The driver asked for; else headless for --headless, the web page in a
// browser, a host's X window for xscreensaver, Wayland in a Wayland session
// and X11 otherwise.
std::string chosenDriver(const Options &options)
{
    if (!options.displayDriver.empty()) return options.displayDriver;
#ifdef FRIMA_WEB
    return "web";
#else
    if (options.headless) return "headless";
    if (options.waylandField) return "wayland";
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    if (!runsHosted(options, std::getenv("XSCREENSAVER_WINDOW")) && wayland && *wayland && driverNamed("wayland"))
        return "wayland";
    return "x11";
#endif
}

std::unique_ptr<Backend> makeBackend(const Options &options, std::vector<ScriptEvent> script, std::string &error)
{
    const std::string name = chosenDriver(options);
    const Driver *d = driverNamed(name);
    if (!d) {
        error = "this build has no " + name + " display driver; use --headless to run without a display";
        return nullptr;
    }
    std::unique_ptr<Backend> backend = d->make(options, script, error);
    // A Wayland session that cannot be reached may still have its X server.
    const char *x = std::getenv("DISPLAY");
    if (!backend && name == "wayland" && options.displayDriver.empty() && x && *x && driverNamed("x11")) {
        error.clear();
        backend = driverNamed("x11")->make(options, script, error);
    }
    return backend;
}

// Whether the saver asks for a password before it closes: its flag in its
// own section of control.ini.  The display must then lock the session.
bool saverAsksPassword()
{
    return GetPrivateProfileInt("ScreenSaver.Glimmets", "PWProtected", 0, "control.ini") != 0;
}

} // namespace

Runtime::Runtime() = default;
Runtime::~Runtime() = default;

std::unique_ptr<Runtime> createRuntime(const Options &options, std::vector<ScriptEvent> script, std::string &error)
{
    auto rt = std::make_unique<Runtime>();
    rt->context = std::make_unique<Context>();
    Context &ctx = *rt->context;
    PlatformBuilder build(ctx);
    build.options(options);
    if (!options.traceFile.empty()) {
        ctx.tracer = std::make_unique<Tracer>(options.traceFile);
        if (!ctx.tracer->ok()) {
            error = "cannot write the trace file " + options.traceFile + ": " + ctx.tracer->error();
            return nullptr;
        }
    }
    build.backend(makeBackend(options, std::move(script), error));
    rt->host = std::make_unique<Host>(options);
    if (!ctx.backend || !ctx.backend->open(*rt->host, error)) return nullptr;

    const bool hosted = runsHosted(options, std::getenv("XSCREENSAVER_WINDOW"));
    std::filesystem::path windir = resolveWindowsDirectory(options);
    build.screen(ctx.backend->screenWidth(), ctx.backend->screenHeight())
        .resources(std::span<const uint8_t>(frima_res_start, std::size_t(frima_res_end - frima_res_start)))
        .profiles(windir)
        .profileOverlay(std::make_unique<RunOverlay>(options.maxSnow, hosted))
        .gdi()
        .user()
        .systemClasses()
        .desktop();

    ctx.instance = programInstance;
    // In a host's window the host locks, not the program.
    ctx.backend->requireLock(!hosted && saverAsksPassword());
    // Copies a host runs (one per screen or monitor, a preview beside the
    // real thing) never refuse each other.  Only a copy that blanks the
    // screen is a previous instance: a configuration dialog left open must
    // not keep the saver, or a locker that starts it, from covering the
    // screen.  A configuration copy takes no lock and is told of none, which
    // it would not look at anyway.
    if (!hosted && startsSaverMode(options.commandLine)) {
        rt->instanceLock = std::make_unique<InstanceLock>(windir, ctx.backend->displayKey());
        ctx.previousInstance = rt->instanceLock->anotherCopyRunning() ? otherInstance : 0;
    }
    return rt;
}

} // namespace platform

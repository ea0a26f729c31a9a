#include "runtime.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <span>

#ifndef FRIMA_WEB
#include "field_copies.h"
#endif
#include "core/backend.h"
#include "core/control_finder.h"
#include "core/display_key.h"
#include "core/field_supervisor.h"
#include "core/tracer.h"
#include "drivers.h"
#include "gdi/bitmap.h"
#include "kernel/instance_lock.h"
#include "kernel/resource_module.h"
#include "kernel/windows_directory.h"
#include "platform_builder.h"
#include "run_overlay.h"
#include "user/window_manager.h"

namespace platform {

namespace {

// Instance handles are odd, so they never collide with the table's even handles.
constexpr HINSTANCE programInstance = 0x0A07;
constexpr HINSTANCE otherInstance = 0x0A05;

class Host : public BackendHost, public ControlFinder {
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

// Whether the saver asks for a password before it closes: its flag in its
// own section of control.ini.  The display must then lock the session.
bool saverAsksPassword()
{
    return GetPrivateProfileInt("ScreenSaver.Glimmets", "PWProtected", 0, "control.ini") != 0;
}

} // namespace

// Defined here because the header only declares InstanceLock and BackendHost, and deleting them
// through unique_ptr needs the complete types.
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
    build.backend(makeDisplayDriver(options, std::move(script), error));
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
    // In a host's window the host locks, not the program; only saver mode
    // covers the screen.
    const bool saverMode = startsSaverMode(options.commandLine);
    ctx.backend->requireLock(!hosted && saverMode && saverAsksPassword());
    // Copies a host runs (one per screen or monitor, a preview beside the
    // real thing) never refuse each other.  Only a copy that blanks the
    // screen is a previous instance: a configuration dialog left open must
    // not keep the saver, or a locker that starts it, from covering the
    // screen.  A configuration copy takes no lock and is told of none, which
    // it would not look at anyway.
    if (!hosted && saverMode) {
        auto *named = dynamic_cast<const NamedDisplay *>(ctx.backend.get());
        rt->instanceLock = std::make_unique<InstanceLock>(windir, named ? named->displayKey() : std::string());
        ctx.previousInstance = rt->instanceLock->anotherCopyRunning() ? otherInstance : 0;
    }
    return rt;
}

} // namespace platform

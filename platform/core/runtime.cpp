/*
 * Builds the platform's state step by step and hands it back as one Runtime, or returns null when
 * the trace file or the backend cannot be opened. The order matters: the context is installed
 * first, the screen bitmap takes its size from the opened backend, and the GDI, user, window and
 * queue parts are in place before the system classes are registered. The backend reaches back into
 * this state through Host, for a control's rectangle or the screen's pixels.
 */
#include "runtime.h"

#include <windows.h>

#include <cstdio>
#include <span>

#include "backend/backend.h"
#ifndef FRIMA_WEB
#include "backend/headless_backend.h"
#endif
#include "gdi/bitmap.h"
#include "gdi/font.h"
#include "gdi/gdi_state.h"
#include "kernel/instance_lock.h"
#include "kernel/profile.h"
#include "kernel/resource_module.h"
#include "kernel/windows_directory.h"
#include "tracer.h"
#include "user/message_queue.h"
#include "user/startup_classes.h"
#include "user/user_state.h"
#include "user/window_manager.h"

#ifdef FRIMA_HAVE_X11
#include "backend/x11/x11_backend.h"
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
    // Looks the control up in the active window; with no active window, or no such control in it,
    // the result is a default Rect.
    Rect controlRect(int id) override
    {
        HWND active = GetActiveWindow();
        HWND control = active ? GetDlgItem(active, id) : 0;
        Window *w = control ? windows().get(control) : nullptr;
        return w ? w->rect : Rect{};
    }
    // context().screen is filled in only after the backend has opened, so open() must not call
    // this.
    const Bitmap &screen() override { return *context().screen; }
};

std::unique_ptr<Backend> makeBackend(const Options &options, std::vector<ScriptEvent> script, std::string &error)
{
#ifdef FRIMA_WEB
    (void)script;
    return makeWebBackend(options, error);
#else
    if (options.headless) {
        HeadlessBackend::Settings s;
        // The parser stores both sizes or neither, so testing the width is enough; without them
        // the defaults in Settings stand.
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
#ifdef FRIMA_HAVE_X11
    return makeX11Backend(options, error);
#else
    error = "this build has no display support; use --headless to run without a display";
    return nullptr;
#endif
#endif
}

} // namespace

Runtime::Runtime() = default;
Runtime::~Runtime() = default;

std::unique_ptr<Runtime> createRuntime(const Options &options, std::vector<ScriptEvent> script, std::string &error)
{
    auto rt = std::make_unique<Runtime>();
    rt->context = std::make_unique<Context>();
    Context &ctx = *rt->context;
    installContext(&ctx);
    ctx.options = options;
    for (const auto &[name, nth] : options.faults) ctx.faults.add(name, nth);
    if (!options.traceFile.empty()) {
        ctx.tracer = std::make_unique<Tracer>(options.traceFile);
        if (!ctx.tracer->ok()) {
            error = "cannot write the trace file " + options.traceFile;
            return nullptr;
        }
    }
    ctx.backend = makeBackend(options, std::move(script), error);
    rt->host = std::make_unique<Host>();
    // The || keeps a null backend from being used. Host has to exist by now because open() takes
    // it.
    if (!ctx.backend || !ctx.backend->open(*rt->host, error)) return nullptr;

    ctx.screen = std::make_unique<Bitmap>(ctx.backend->screenWidth(), ctx.backend->screenHeight(), 24);
    ctx.module = std::make_unique<ResourceModule>(
        std::span<const uint8_t>(frima_res_start, std::size_t(frima_res_end - frima_res_start)));
    std::filesystem::path windir = resolveWindowsDirectory(options);
    ctx.profiles = std::make_unique<ProfileStore>(windir);
    // ctx names the Context that rt owns on the heap, so the captured reference stays good after
    // this function returns, for as long as that Context lives.
    ctx.profiles->observeWrites(
        [&ctx](const std::string &entry, const std::string &bytes) { ctx.backend->profileFileWritten(entry, bytes); });
    ctx.gdi = std::make_unique<GdiState>(ctx.handles);
    addStockFonts(*ctx.gdi);
    ctx.user = std::make_unique<UserState>();
    ctx.windows = std::make_unique<WindowManager>(ctx);
    ctx.queue = std::make_unique<MessageQueue>(ctx);
    registerSystemClasses();
    ctx.windows->exposeScreenArea(Rect{0, 0, ctx.screen->width(), ctx.screen->height()});

    rt->instanceLock = std::make_unique<InstanceLock>(windir);
    ctx.instance = programInstance;
    // A nonzero previous instance is how 16-bit Windows tells a program that another copy is
    // running.
    ctx.previousInstance = rt->instanceLock->anotherCopyRunning() ? otherInstance : 0;
    return rt;
}

} // namespace platform

// The platform's start-up code: reads the executable's options, builds the
// platform context and its display, and calls the program's WinMain.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <vector>

#include "backend/backend.h"
#include "backend/headless_backend.h"
#include "backend/script.h"
#include "core/context.h"
#include "core/options.h"
#include "core/tracer.h"
#include "gdi/bitmap.h"
#include "gdi/gdi_state.h"
#include "kernel/instance_lock.h"
#include "kernel/profile.h"
#include "kernel/resource_module.h"
#include "kernel/windows_directory.h"
#include "user/message_queue.h"
#include "user/startup_classes.h"
#include "user/user_state.h"
#include "user/window_manager.h"

#ifdef FRIMA_HAVE_X11
#include "backend/x11/x11_backend.h"
#endif

using namespace platform;

namespace {

// Instance handles are odd, so they never collide with the table's even handles.
constexpr HINSTANCE programInstance = 0x0A07;
constexpr HINSTANCE otherInstance = 0x0A05;

class Host : public BackendHost {
public:
    Rect controlRect(int id) override
    {
        HWND active = GetActiveWindow();
        HWND control = active ? GetDlgItem(active, id) : 0;
        Window *w = control ? windows().get(control) : nullptr;
        return w ? w->rect : Rect{};
    }
    const Bitmap &screen() override { return *context().screen; }
};

int fail(const std::string &message)
{
    std::fprintf(stderr, "frima: %s\n", message.c_str());
    return 2;
}

std::unique_ptr<Backend> makeBackend(const Options &options, std::vector<ScriptEvent> script, std::string &error)
{
    if (options.headless) {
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
#ifdef FRIMA_HAVE_X11
    return makeX11Backend(options, error);
#else
    error = "this build has no display support; use --headless to run without a display";
    return nullptr;
#endif
}

} // namespace

int main(int argc, char **argv)
{
    ParsedOptions parsed = parseOptions(argc, argv);
    if (auto *e = std::get_if<OptionsError>(&parsed)) return fail(e->message + " (see frima --help)");
    if (std::holds_alternative<ShowHelp>(parsed)) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    Options options = std::get<Options>(parsed);

    std::vector<ScriptEvent> script;
    if (!options.inputFile.empty()) {
        if (!options.headless) return fail("--input needs --headless");
        std::ifstream in(options.inputFile, std::ios::binary);
        if (!in) return fail("cannot read the event script " + options.inputFile);
        ParsedScript s = parseScript(in);
        if (auto *e = std::get_if<ScriptError>(&s))
            return fail(options.inputFile + ":" + std::to_string(e->line) + ": " + e->message);
        script = std::get<std::vector<ScriptEvent>>(std::move(s));
    }
    if (!options.headless && (options.forMs || !options.snapshotFile.empty()))
        return fail("--for and --snapshot need --headless");

    auto ctx = std::make_unique<Context>();
    installContext(ctx.get());
    ctx->options = options;
    for (const auto &[name, nth] : options.faults) ctx->faults.add(name, nth);
    if (!options.traceFile.empty()) {
        ctx->tracer = std::make_unique<Tracer>(options.traceFile);
        if (!ctx->tracer->ok()) return fail("cannot write the trace file " + options.traceFile);
    }

    std::string error;
    ctx->backend = makeBackend(options, std::move(script), error);
    Host host;
    if (!ctx->backend || !ctx->backend->open(host, error)) return fail(error);

    ctx->screen = std::make_unique<Bitmap>(ctx->backend->screenWidth(), ctx->backend->screenHeight(), 24);
    ctx->module = std::make_unique<ResourceModule>(
        std::span<const uint8_t>(frima_res_start, std::size_t(frima_res_end - frima_res_start)));
    std::filesystem::path windir = resolveWindowsDirectory(options);
    ctx->profiles = std::make_unique<ProfileStore>(windir);
    ctx->gdi = std::make_unique<GdiState>(ctx->handles);
    ctx->user = std::make_unique<UserState>();
    ctx->windows = std::make_unique<WindowManager>(*ctx);
    ctx->queue = std::make_unique<MessageQueue>(*ctx);
    registerSystemClasses();
    ctx->windows->exposeScreenArea(Rect{0, 0, ctx->screen->width(), ctx->screen->height()});

    InstanceLock lock(windir);
    ctx->instance = programInstance;
    ctx->previousInstance = lock.anotherCopyRunning() ? otherInstance : 0;

    std::vector<char> commandLine(options.commandLine.begin(), options.commandLine.end());
    commandLine.push_back(0);
    int result = WinMain(ctx->instance, ctx->previousInstance, commandLine.data(), SW_SHOWNORMAL);

    ctx->backend->finish(result);
    std::fflush(nullptr);
    // Windows and objects the program left behind go with the process, as
    // they went with the task; the context is not torn down piece by piece.
    std::_Exit(result);
}

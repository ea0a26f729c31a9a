/*
 * Fills a Context one part at a time, each step returning the builder so that calls can be
 * chained. The context is the caller's and holds every part made here. Most steps stand alone, but
 * desktop() dereferences the window manager and the screen, so user() and screen() must come
 * before it.
 */
#include "platform_builder.h"

#include "core/backend.h"
#include "core/profile_mirror.h"
#include "gdi/bitmap.h"
#include "gdi/font.h"
#include "gdi/gdi_state.h"
#include "kernel/profile_overlay.h"
#include "kernel/profile_store.h"
#include "kernel/resource_module.h"
#include "system_classes.h"
#include "user/message_queue.h"
#include "user/user_state.h"
#include "user/window_manager.h"

namespace platform {

PlatformBuilder::PlatformBuilder(Context &context) : context_(context)
{
    installContext(&context_);
}

PlatformBuilder &PlatformBuilder::options(const Options &options)
{
    context_.options = options;
    for (const auto &[name, nth] : options.faults) context_.faults.add(name, nth);
    return *this;
}

PlatformBuilder &PlatformBuilder::backend(std::unique_ptr<Backend> backend)
{
    context_.backend = std::move(backend);
    // Tests the member, as the parameter of the same name is null after the move. With no backend,
    // changes are looked for as well.
    context_.screenChangesFound = !context_.backend || context_.backend->wantsChangedPixels();
    return *this;
}

PlatformBuilder &PlatformBuilder::screen(int width, int height)
{
    context_.screen = std::make_unique<Bitmap>(width, height, 24);
    // No display has shown any of it yet.
    context_.screenChanged = Region(Rect{0, 0, width, height});
    // Widened before multiplying, so the product is not computed in int; a 640 by 480 screen
    // starts with 307200 changed pixels, matching the region above.
    context_.screenChangedPixels = long(width) * height;
    return *this;
}

PlatformBuilder &PlatformBuilder::resources(std::span<const uint8_t> image)
{
    // The module reads from the image without owning it, so the image must outlive the context's
    // module.
    context_.module = std::make_unique<ResourceModule>(image);
    return *this;
}

PlatformBuilder &PlatformBuilder::profiles(const std::filesystem::path &windowsDirectory)
{
    context_.profiles = std::make_unique<ProfileStore>(windowsDirectory);
    Context &ctx = context_;
    // Captures the context, not the builder, and looks the backend up at each write, so backend()
    // may be called later. Without a backend that mirrors profiles the answer is true.
    context_.profiles->keepWrites([&ctx](const std::string &entry, const std::string &bytes) {
        auto *mirror = dynamic_cast<ProfileMirror *>(ctx.backend.get());
        return !mirror || mirror->keepProfileFile(entry, bytes);
    });
    context_.profiles->failAllocations([&ctx] { return ctx.faults.shouldFail("ProfileAlloc"); });
    return *this;
}

PlatformBuilder &PlatformBuilder::profileOverlay(std::unique_ptr<ProfileOverlay> overlay)
{
    context_.profileOverlay = std::move(overlay);
    return *this;
}

PlatformBuilder &PlatformBuilder::gdi()
{
    context_.gdi = std::make_unique<GdiState>(context_.handles);
    addStockFonts(*context_.gdi);
    return *this;
}

PlatformBuilder &PlatformBuilder::user()
{
    context_.user = std::make_unique<UserState>();
    // Receives a context whose user state is already set but whose queue is not yet made.
    context_.windows = std::make_unique<WindowManager>(context_);
    context_.queue = std::make_unique<MessageQueue>(context_);
    return *this;
}

PlatformBuilder &PlatformBuilder::systemClasses()
{
    registerSystemClasses();
    return *this;
}

PlatformBuilder &PlatformBuilder::desktop()
{
    context_.windows->exposeScreenArea(Rect{0, 0, context_.screen->width(), context_.screen->height()});
    return *this;
}

} // namespace platform

// KERNEL's and USER's resource loaders: strings, bitmaps and icons from the
// program's module or, for instance 0, from the platform's system module.

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/context.h"
#include "gdi/resource_images.h"
#include "kernel/resource_module.h"

namespace platform {

const ResourceModule &systemModule()
{
    // Immutable once read: the embedded bytes never change.
    static const ResourceModule module(
        std::span<const uint8_t>(frima_system_res_start, std::size_t(frima_system_res_end - frima_system_res_start)));
    return module;
}

} // namespace platform

namespace {

using platform::ResourceName;
using platform::ResourceType;

const platform::ResourceModule *moduleFor(HINSTANCE instance)
{
    if (instance == 0) return &platform::systemModule();
    return platform::context().module.get();
}

} // namespace

extern "C" {

int WINAPI LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax)
{
    if (!buffer || bufferMax <= 0) return 0;
    buffer[0] = '\0';
    if (platform::context().faults.shouldFail("LoadString")) return 0;
    const platform::ResourceModule *module = moduleFor(instance);
    auto text = module ? module->string(uint16_t(id)) : std::nullopt;
    if (!text) return 0;

    const std::string ansi = platform::ansiFromUtf16(*text);
    const std::size_t count = std::min(ansi.size(), std::size_t(bufferMax) - 1);
    std::memcpy(buffer, ansi.data(), count);
    buffer[count] = '\0';
    return int(count);
}

HBITMAP WINAPI LoadBitmap(HINSTANCE instance, LPCSTR name)
{
    auto &ctx = platform::context();
    if (ctx.faults.shouldFail("LoadBitmap")) return 0;
    const platform::ResourceModule *module = moduleFor(instance);
    auto data = module ? module->find(ResourceType::Bitmap, ResourceName::fromProgram(name)) : std::nullopt;
    if (!data) return 0;
    auto bitmap = platform::bitmapFromDib(*data);
    return bitmap ? ctx.handles.add(std::move(bitmap)) : 0;
}

HICON WINAPI LoadIcon(HINSTANCE instance, LPCSTR name)
{
    auto &ctx = platform::context();
    if (ctx.faults.shouldFail("LoadIcon")) return 0;
    const platform::ResourceModule *module = moduleFor(instance);
    auto group = module ? module->find(ResourceType::GroupIcon, ResourceName::fromProgram(name)) : std::nullopt;
    if (!group) return 0;
    auto imageId = platform::bestIconImage(*group);
    auto image = imageId ? module->find(ResourceType::Icon, *imageId) : std::nullopt;
    if (!image) return 0;
    // Icons are shared: the same icon asked for again is the same handle, so
    // that a dialog opened over and over does not pile up copies.
    auto key = std::make_pair(static_cast<const void *>(module), uint32_t(*imageId));
    if (auto it = ctx.sharedIcons.find(key); it != ctx.sharedIcons.end() && ctx.handles.get(it->second))
        return it->second;
    auto icon = platform::iconFromDib(*image);
    HICON handle = icon ? ctx.handles.add(std::move(icon)) : 0;
    if (handle) ctx.sharedIcons[key] = handle;
    return handle;
}

} // extern "C"

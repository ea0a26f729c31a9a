// The resource loader on a random .res image: the module reads the entries
// that fit and stops at the first that does not; strings, bitmaps, icons and
// dialog templates load or are refused cleanly.  The same bytes also go to
// the picture and template readers directly, as one resource's data.
// AddressSanitizer catches any read outside the image.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "core/context.h"
#include "gdi/bitmap.h"
#include "gdi/icon.h"
#include "gdi/resource_images.h"
#include "kernel/resource_module.h"
#include "startup/platform_builder.h"
#include "user/dialog_template.h"

namespace {

void require(bool ok, const char *what)
{
    if (ok) return;
    std::fprintf(stderr, "resource fuzz: %s\n", what);
    std::abort();
}

constexpr HINSTANCE kInstance = 0x1234; // any nonzero instance names the program's module

void checkTemplate(const std::optional<platform::DialogTemplate> &t)
{
    if (!t) return;
    for (const platform::DialogItemTemplate &item : t->items)
        require(item.creationData.size() <= 0xFFFF, "creation data longer than its 16-bit count");
}

void checkBitmap(const platform::Bitmap *b)
{
    if (!b) return;
    require(b->width() > 0 && b->height() > 0, "a bitmap without pixels");
    require(b->bitsPixel() == 1 || b->bitsPixel() == 24, "a bitmap of another depth");
    (void)b->rgb(b->width() - 1, b->height() - 1);
}

void checkIcon(const platform::Icon *i)
{
    if (!i) return;
    require(i->width() > 0 && i->height() > 0, "an icon without pixels");
    (void)i->colour(i->width() - 1, i->height() - 1);
}

// The ids the program's own module uses, and a few more.
const char *const kBitmapNames[] = {"FLAKE1", "FLAKE2", "FLAKE3", "FLAKE4", "PLOW", "#1", "#2", "#3"};
const uint16_t kStringIds[] = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 0, 1, 15, 16, 65535};
const uint16_t kDialogIds[] = {2000, 2001, 2002, 2003, 1, 100};
const uint16_t kIconIds[] = {100, 1, 2, 32512};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input's size, so that any read past it is caught.
    std::vector<uint8_t> copy(data, data + size);
    const std::span<const uint8_t> image(copy.data(), copy.size());

    platform::Context ctx;
    platform::PlatformBuilder(ctx).resources(image);

    for (uint16_t id : kStringIds) {
        for (int capacity : {1, 2, 13, 40, 255}) {
            std::unique_ptr<char[]> buffer(new char[std::size_t(capacity)]);
            const int n = LoadString(kInstance, id, buffer.get(), capacity);
            require(n >= 0 && n < capacity, "LoadString's count does not fit the buffer");
            require(buffer[std::size_t(n)] == '\0', "LoadString's text is not terminated there");
        }
    }
    for (const char *name : kBitmapNames) {
        const HBITMAP h = LoadBitmap(kInstance, name);
        if (h) checkBitmap(ctx.handles.getAs<platform::Bitmap>(h, platform::ObjectKind::Bitmap));
    }
    for (uint16_t id : kIconIds) {
        const HICON h = LoadIcon(kInstance, MAKEINTRESOURCE(id));
        if (h) checkIcon(ctx.handles.getAs<platform::Icon>(h, platform::ObjectKind::Icon));
    }
    for (uint16_t id : kDialogIds) checkTemplate(platform::loadDialogTemplate(kInstance, MAKEINTRESOURCE(id)));

    // The whole input as one resource's data.
    checkTemplate(platform::parseDialogTemplate(image));
    const std::unique_ptr<platform::Bitmap> bitmap = platform::bitmapFromDib(image);
    checkBitmap(bitmap.get());
    const std::unique_ptr<platform::Icon> icon = platform::iconFromDib(image);
    checkIcon(icon.get());
    (void)platform::bestIconImage(image);

    ctx.module.reset();
    platform::installContext(nullptr);
    return 0;
}

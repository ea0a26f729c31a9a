// Where a device context draws: its target, kept from one drawing call to the next.
#include "device_context.h"

#include "core/context.h"

namespace platform {

const DrawTarget &DeviceContext::target() const
{
    if (type == Type::Window) {
        if (!windowLayoutVersion || !targetKnown_ || *windowLayoutVersion != targetVersion_) {
            target_ = resolveWindowTarget ? resolveWindowTarget() : DrawTarget{};
            targetKnown_ = windowLayoutVersion != nullptr;
            if (windowLayoutVersion) targetVersion_ = *windowLayoutVersion;
        }
        return target_;
    }

    // A memory DC draws on the whole of whatever bitmap its handle names now.
    Bitmap *b = context().handles.getAs<Bitmap>(bitmap, ObjectKind::Bitmap);
    const Rect whole = b ? Rect{0, 0, b->width(), b->height()} : Rect{};
    const std::vector<Rect> &clip = target_.clip.rects(); // empty or that one rectangle
    const bool same = targetKnown_ && target_.bitmap == b && (clip.empty() ? whole.empty() : clip.front() == whole);
    if (!same) {
        target_.bitmap = b;
        target_.origin = {};
        target_.clip.clear();
        target_.clip.add(whole);
        targetKnown_ = true;
    }
    return target_;
}

} // namespace platform

#include "device_context.h"

#include "core/context.h"

namespace platform {

const DrawTarget &DeviceContext::target() const
{
    if (type == Type::Window) {
        if (!resolveWindowTarget) {
            target_ = DrawTarget{};
            return target_;
        }
        if (!windowLayoutVersion) {
            target_ = resolveWindowTarget();
            return target_;
        }
        const uint64_t version = windowLayoutVersion();
        if (!targetKnown_ || version != targetVersion_) {
            target_ = resolveWindowTarget();
            targetVersion_ = version;
            targetKnown_ = true;
        }
        return target_;
    }

    // A memory DC's clip is its bitmap, whatever bitmap the handle names now.
    Bitmap *b = context().handles.getAs<Bitmap>(bitmap, ObjectKind::Bitmap);
    const Rect whole = b ? Rect{0, 0, b->width(), b->height()} : Rect{};
    const bool same = targetKnown_ && target_.bitmap == b &&
                      (b ? target_.clip.rects().size() == 1 && target_.clip.rects().front() == whole
                         : target_.clip.empty());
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

#include "device_context.h"

#include "core/context.h"

namespace platform {

DrawTarget DeviceContext::target() const
{
    if (type == Type::Window) return resolveWindowTarget ? resolveWindowTarget() : DrawTarget{};

    DrawTarget t;
    t.bitmap = context().handles.getAs<Bitmap>(bitmap, ObjectKind::Bitmap);
    if (t.bitmap) t.clip.add(Rect{0, 0, t.bitmap->width(), t.bitmap->height()});
    return t;
}

} // namespace platform

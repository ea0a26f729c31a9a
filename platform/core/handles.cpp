#include "handles.h"

namespace platform {

uint16_t HandleTable::add(std::unique_ptr<Object> object)
{
    const std::size_t capacity = (lastHandle - firstHandle) / 2 + 1;
    if (objects_.size() >= capacity) return 0;
    // Even values only, handed out round-robin so that a stale handle is not
    // reused at once.
    for (;;) {
        uint16_t h = next_;
        next_ = next_ + 2 > lastHandle ? firstHandle : uint16_t(next_ + 2);
        if (!objects_.count(h)) {
            object->handle_ = h;
            objects_.emplace(h, std::move(object));
            return h;
        }
    }
}

Object *HandleTable::get(uint16_t handle) const
{
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second.get();
}

bool HandleTable::remove(uint16_t handle)
{
    return objects_.erase(handle) != 0;
}

std::size_t HandleTable::countOf(ObjectKind kind) const
{
    std::size_t n = 0;
    for (const auto &entry : objects_)
        if (entry.second->kind() == kind) ++n;
    return n;
}

} // namespace platform

// The handle table's slots: handing handles out, taking them back, counting.
#include "handles.h"

#include <utility>

namespace platform {

HandleTable::~HandleTable()
{
    // One by one, each out of the table before it goes, as remove does; by
    // index, since a destructor may still add to the table.
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i]) {
            std::unique_ptr<Object> doomed = std::move(slots_[i]);
            --live_;
        }
}

uint16_t HandleTable::add(std::unique_ptr<Object> object)
{
    const std::size_t capacity = (lastHandle - firstHandle) / 2 + 1;
    if (live_ >= capacity) return 0;
    // Even values only, handed out round-robin so that a stale handle is not
    // reused at once.
    for (;;) {
        uint16_t h = next_;
        next_ = next_ + 2 > lastHandle ? firstHandle : uint16_t(next_ + 2);
        const std::size_t slot = h >> 1;
        if (slot >= slots_.size()) slots_.resize(slot + 1);
        if (!slots_[slot]) {
            object->handle_ = h;
            slots_[slot] = std::move(object);
            ++live_;
            return h;
        }
    }
}

bool HandleTable::remove(uint16_t handle)
{
    if (!get(handle)) return false;
    // The handle is dead before the object's destructor runs: whatever it
    // calls finds the handle unknown.
    std::unique_ptr<Object> doomed = std::move(slots_[handle >> 1]);
    --live_;
    return true;
}

std::size_t HandleTable::countOf(ObjectKind kind) const
{
    std::size_t n = 0;
    for (const std::unique_ptr<Object> &slot : slots_)
        if (slot && slot->kind() == kind) ++n;
    return n;
}

} // namespace platform

// The 16-bit handle table: every window, device context, GDI object, icon and
// menu the program sees is an Object owned here and named by a 16-bit handle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

enum class ObjectKind : uint8_t { Window, DeviceContext, Bitmap, Brush, Pen, Font, Icon, Cursor, Menu };

class Object {
public:
    explicit Object(ObjectKind kind) : kind_(kind) {}
    virtual ~Object() = default;
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;

    ObjectKind kind() const { return kind_; }
    uint16_t handle() const { return handle_; }

private:
    friend class HandleTable;
    ObjectKind kind_;
    uint16_t handle_ = 0;
};

class HandleTable {
public:
    HandleTable() = default;
    ~HandleTable();
    HandleTable(const HandleTable &) = delete;
    HandleTable &operator=(const HandleTable &) = delete;

    // Takes ownership; returns the new handle, or 0 when the table is full.
    uint16_t add(std::unique_ptr<Object> object);
    // Every API call looks its handles up, several times over: a direct index.
    Object *get(uint16_t handle) const
    {
        const std::size_t slot = handle >> 1;
        return (handle & 1) == 0 && slot < slots_.size() ? slots_[slot].get() : nullptr;
    }
    template <typename T> T *getAs(uint16_t handle, ObjectKind kind) const
    {
        Object *o = get(handle);
        return o && o->kind() == kind ? static_cast<T *>(o) : nullptr;
    }
    // Destroys the object; returns false for an unknown handle.
    bool remove(uint16_t handle);
    std::size_t size() const { return live_; }
    // How many live objects are of this kind.
    std::size_t countOf(ObjectKind kind) const;

    // Handle values the API reserves (HWND_BOTTOM, HWND_NOTOPMOST, HWND_TOPMOST) are never given out.
    static constexpr uint16_t firstHandle = 0x0010;
    static constexpr uint16_t lastHandle = 0xFFF0;

private:
    // Handles are even, so slot i holds handle 2 * i; the vector grows as the
    // round-robin reaches higher handles.
    std::vector<std::unique_ptr<Object>> slots_;
    std::size_t live_ = 0;
    uint16_t next_ = firstHandle;
};

} // namespace platform

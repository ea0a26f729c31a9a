/*
 * Keeps text in a growable heap buffer and zeroes the bytes it gives up, whether by growing,
 * erasing or clearing.
 */
#include "secure_text.h"

#include <algorithm>
#include <cstring>

namespace platform::controls {

void wipe(void *memory, std::size_t bytes)
{
    // Volatile keeps the compiler from dropping these writes as dead stores.
    volatile unsigned char *p = static_cast<unsigned char *>(memory);
    while (bytes--) *p++ = 0;
}

void SecureText::reserve(std::size_t capacity)
{
    if (capacity <= capacity_) return;
    // Growth at least doubles: from 32, a request for 33 gives 64.
    capacity = std::max({capacity, capacity_ * 2, std::size_t(32)});
    auto bigger = std::make_unique<char[]>(capacity);
    if (size_) std::memcpy(bigger.get(), data_.get(), size_);
    if (data_) wipe(data_.get(), capacity_);
    data_ = std::move(bigger);
    capacity_ = capacity;
}

void SecureText::assign(std::string_view s)
{
    clear();
    insert(0, s);
}

// s must not point into this buffer, which may be replaced or shifted before s is copied.
void SecureText::insert(std::size_t at, std::string_view s)
{
    if (s.empty()) return; // nothing to move, and the buffer may not exist yet
    at = std::min(at, size_);
    reserve(size_ + s.size());
    std::memmove(data_.get() + at + s.size(), data_.get() + at, size_ - at);
    std::memcpy(data_.get() + at, s.data(), s.size());
    size_ += s.size();
}

void SecureText::erase(std::size_t at, std::size_t count)
{
    if (at >= size_) return;
    count = std::min(count, size_ - at);
    std::memmove(data_.get() + at, data_.get() + at + count, size_ - at - count);
    size_ -= count;
    // Erasing 2 of 6 bytes leaves stale copies at 4 and 5.
    wipe(data_.get() + size_, count);
}

void SecureText::clear()
{
    // The whole capacity is zeroed, but the buffer stays for reuse.
    if (data_) wipe(data_.get(), capacity_);
    size_ = 0;
}

} // namespace platform::controls

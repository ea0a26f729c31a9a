/*
 * A growable text buffer on secret pages, not zero-terminated. Insertion grows it through reserve,
 * which copies the text to a larger block before the old one is wiped and released.
 */
#include "core/secrets/secure_text.h"

#include <algorithm>
#include <cstring>

#include "core/secrets/secret_pages.h"
#include "core/secrets/wipe.h"

namespace platform {

SecureText::~SecureText()
{
    releaseSecret(data_, capacity_);
}

void SecureText::reserve(std::size_t capacity)
{
    if (capacity <= capacity_) return;
    std::size_t granted = 0;
    char *bigger = static_cast<char *>(allocateSecret(std::max(capacity, capacity_ * 2), granted));
    if (size_) std::memcpy(bigger, data_, size_);
    releaseSecret(data_, capacity_);
    data_ = bigger;
    capacity_ = granted;
}

void SecureText::assign(std::string_view s)
{
    clear();
    insert(0, s);
}

void SecureText::insert(std::size_t at, std::string_view s)
{
    if (s.empty()) return; // nothing to move, and the buffer may not exist yet
    at = std::min(at, size_);
    // This may release the old block, so s must not point into this object's own text.
    reserve(size_ + s.size());
    std::memmove(data_ + at + s.size(), data_ + at, size_ - at);
    std::memcpy(data_ + at, s.data(), s.size());
    size_ += s.size();
}

void SecureText::erase(std::size_t at, std::size_t count)
{
    if (at >= size_) return;
    count = std::min(count, size_ - at);
    std::memmove(data_ + at, data_ + at + count, size_ - at - count);
    size_ -= count;
    // The move leaves stale bytes at the end: erasing 2 at 1 from "abcde" gives "adede", of which
    // the last two are wiped.
    wipe(data_ + size_, count);
}

void SecureText::clear()
{
    if (data_) wipe(data_, capacity_);
    size_ = 0;
}

} // namespace platform

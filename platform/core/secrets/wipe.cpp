/*
 * Zeroes memory through a volatile pointer, so the writes stay even when nothing reads the memory
 * afterwards.
 */
#include "core/secrets/wipe.h"

namespace platform {

void wipe(void *memory, std::size_t bytes)
{
    volatile unsigned char *p = static_cast<unsigned char *>(memory);
    while (bytes--) *p++ = 0;
}

void wipe(std::string &text)
{
    wipe(text.data(), text.capacity());
    text.clear();
}

void wipe(std::optional<std::string> &text)
{
    if (text) wipe(*text);
    text.reset();
}

} // namespace platform

/*
 * Wraps the Linux calls that keep secret bytes out of swap and core dumps. allocateSecret maps
 * whole private pages of its own, and releaseSecret wipes and unmaps them. Refusals by mlock,
 * madvise and prctl are ignored; a failed mapping throws.
 */
#include "core/secrets/secret_pages.h"

#include <cstdint>
#include <new>

#include "core/secrets/wipe.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

namespace {

std::size_t pageSize()
{
    static const std::size_t size = [] {
        const long n = ::sysconf(_SC_PAGESIZE);
        return n > 0 ? std::size_t(n) : std::size_t(4096);
    }();
    return size;
}

} // namespace

void lockPages(const void *memory, std::size_t bytes)
{
    if (!memory || !bytes) return;
    const std::uintptr_t page = pageSize();
    // Rounds down to the page start, which works because page sizes are powers of two: with
    // 4096-byte pages, 0x1234 becomes 0x1000.
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(memory) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(memory) + bytes;
    (void)::mlock(reinterpret_cast<const void *>(first), end - first);
}

void *allocateSecret(std::size_t bytes, std::size_t &granted)
{
    const std::size_t page = pageSize();
    // Rounds up to whole pages: 5000 bytes become 8192. The caller must keep granted, since
    // releaseSecret wipes and unmaps that many bytes.
    granted = (bytes + page - 1) / page * page;
    void *memory = ::mmap(nullptr, granted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    (void)::mlock(memory, granted);
    (void)::madvise(memory, granted, MADV_DONTDUMP);
    return memory;
}

void releaseSecret(void *memory, std::size_t granted)
{
    if (!memory) return;
    wipe(memory, granted);
    ::munmap(memory, granted);
}

void makeProcessUndumpable()
{
#ifndef __EMSCRIPTEN__ // a browser page leaves no core dump
    (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

} // namespace platform

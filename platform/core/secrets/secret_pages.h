// Memory for secrets that no other process gets to see: pages kept out of
// swap, left out of core dumps, and a process that cannot be dumped or read
// by another process of the same user.
#pragma once

#include <cstddef>

namespace platform {

// Keeps the pages holding these bytes in memory (out of swap).  Quietly does
// nothing where the limits of the process refuse; the pages stay locked.
void lockPages(const void *memory, std::size_t bytes);

// Memory of its own for secrets: whole pages, locked where the limits allow,
// left out of core dumps, wiped before they are given back.
void *allocateSecret(std::size_t bytes, std::size_t &granted);
void releaseSecret(void *memory, std::size_t granted);

// No core dump and no ptrace attach by the same user for the rest of the run.
void makeProcessUndumpable();

} // namespace platform

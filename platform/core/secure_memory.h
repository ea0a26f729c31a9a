// Keeping typed passwords out of reach: memory wiped in a way the compiler may
// not leave out, pages kept out of swap, and a process that cannot be dumped
// or read by another process of the same user.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Overwrites bytes with zeros.
void wipe(void *memory, std::size_t bytes);
// Overwrites the whole storage of text (its capacity, not only its length)
// and empties it.
void wipeString(std::string &text);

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

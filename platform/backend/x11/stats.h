// What the X11 driver sent to the server, printed at the end of the run when
// FRIMA_X11_STATS=1 is set (for the benchmark).
#pragma once

#include <cstdint>
#include <cstdio>

namespace platform::x11 {

struct Stats {
    uint64_t presents = 0;    // present() calls that had something to show
    uint64_t fullPresents = 0; // of which the whole screen had changed (the first one)
    uint64_t fullBytes = 0;   // image bytes of those
    uint64_t puts = 0;        // image requests
    uint64_t bitmapPuts = 0;  // of which one-bit bitmaps of two-colour areas
    uint64_t imageBytes = 0;  // pixel bytes in them, all included
    uint64_t exposeBytes = 0; // of which for exposed areas
    uint64_t waits = 0;       // waits for the server to read the staging image
    uint64_t stagingBytes = 0; // the staging memory at the end
    uint64_t changedPixels = 0; // screen pixels that changed, in presents after the first
    uint64_t sentPixels = 0;    // screen pixels sent for them
    bool sharedMemory = false;

    void print(std::FILE *out) const
    {
        std::fprintf(out,
                     "frima: x11 stats: presents %llu (whole screen %llu), image requests %llu (bitmaps %llu), image bytes %llu "
                     "(exposures %llu), per present %llu, staging waits %llu (memory %llu KB), shared memory %s, "
                     "changed pixels per present %llu, sent pixels per present %llu\n",
                     (unsigned long long)presents, (unsigned long long)fullPresents, (unsigned long long)puts,
                     (unsigned long long)bitmapPuts,
                     (unsigned long long)imageBytes, (unsigned long long)exposeBytes,
                     (unsigned long long)(presents > fullPresents
                                              ? (imageBytes - exposeBytes - fullBytes) / (presents - fullPresents)
                                              : 0),
                     (unsigned long long)waits, (unsigned long long)stagingBytes / 1024, sharedMemory ? "yes" : "no", (unsigned long long)perPresent(changedPixels),
                     (unsigned long long)perPresent(sentPixels));
    }
    uint64_t perPresent(uint64_t total) const
    {
        return presents > fullPresents ? total / (presents - fullPresents) : 0;
    }
};

} // namespace platform::x11

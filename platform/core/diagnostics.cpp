/*
 * Gathers handle counts, the backend's clock and the process's memory into one stderr line, on
 * calls picked by a counter. The interval from reportEvery is the gate: zero ends the call before
 * anything is counted. Each count by kind walks the whole handle table and memoryKb reads a file,
 * so that cost falls only on calls that report. The counter is static, so it runs on across
 * contexts.
 */
#include "diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend.h"
#include "context.h"

namespace platform {

namespace {

// N from FRIMA_STATS_EVERY, read once; 0 when unset or not a positive number.
unsigned long long reportEvery()
{
    static const unsigned long long every = [] {
        const char *text = std::getenv("FRIMA_STATS_EVERY");
        if (!text || !*text) return 0ull;
        char *end = nullptr;
        const unsigned long long n = std::strtoull(text, &end, 10);
        // Trailing characters switch the report off: "100x" gives 0, just as "0" does.
        return *end ? 0ull : n;
    }();
    return every;
}

// VmRSS and VmHWM of /proc/self/status, in kB; 0 when unknown.
void memoryKb(long &rss, long &peak)
{
    rss = peak = 0;
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        // Both prefixes are six characters long; strtol skips the blanks after them and stops
        // before the unit.
        if (std::strncmp(line, "VmRSS:", 6) == 0) rss = std::strtol(line + 6, nullptr, 10);
        else if (std::strncmp(line, "VmHWM:", 6) == 0) peak = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(f);
}

} // namespace

void reportStatsIfAsked(const Context &context, std::size_t timers)
{
    const unsigned long long every = reportEvery();
    if (!every) return;
    static unsigned long long calls = 0;
    // Counting before the test makes the first report come at call N: with N = 3, calls 3, 6 and 9
    // report.
    if (++calls % every != 0) return;

    const HandleTable &h = context.handles;
    const std::size_t dcs = h.countOf(ObjectKind::DeviceContext), bitmaps = h.countOf(ObjectKind::Bitmap),
                      brushes = h.countOf(ObjectKind::Brush), pens = h.countOf(ObjectKind::Pen),
                      fonts = h.countOf(ObjectKind::Font);
    long rss = 0, peak = 0;
    memoryKb(rss, peak);
    const unsigned long ms = context.backend ? static_cast<unsigned long>(context.backend->now()) : 0ul;
    std::fprintf(stderr,
                 "frima-stats idle=%llu ms=%lu windows=%zu dcs=%zu bitmaps=%zu brushes=%zu pens=%zu fonts=%zu "
                 "icons=%zu cursors=%zu menus=%zu gdi=%zu handles=%zu timers=%zu rss_kb=%ld peak_kb=%ld\n",
                 calls, ms, h.countOf(ObjectKind::Window), dcs, bitmaps, brushes, pens, fonts,
                 h.countOf(ObjectKind::Icon), h.countOf(ObjectKind::Cursor), h.countOf(ObjectKind::Menu),
                 dcs + bitmaps + brushes + pens + fonts, h.size(), timers, rss, peak);
}

} // namespace platform

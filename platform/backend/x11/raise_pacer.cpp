/*
 * Times covers against the last raise: quick ones in a row lengthen the wait before the next
 * raise, a slower one clears it.
 */
#include "raise_pacer.h"

#include <time.h>

#include <algorithm>

namespace platform::x11 {

uint32_t RaisePacer::clock()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint32_t(uint64_t(t.tv_sec) * 1000000u + uint64_t(t.tv_nsec) / 1000u);
}

void RaisePacer::covered(uint32_t now)
{
    if (covered_) return;
    covered_ = true;
    coveredAt_ = now;
    if (everRaised_ && now - lastRaise_ <= answerUs) {
        // The third quick cover sets 50 ms, later ones 100, 200, 400, 800, then 1000.
        if (++answers_ >= answersBeforeBackOff)
            backOffUs_ = backOffUs_ ? std::min(backOffUs_ * 2, longestBackOffMs * 1000) : firstBackOffMs * 1000;
    } else {
        // A program raising itself on its own clock: each of its raises is undone at once.
        answers_ = 0;
        backOffUs_ = 0;
    }
}

void RaisePacer::raised(uint32_t now)
{
    covered_ = false;
    everRaised_ = true;
    lastRaise_ = now;
}

int RaisePacer::msUntilRaise(uint32_t now) const
{
    if (!covered_) return -1;
    const uint32_t since = now - coveredAt_;
    // Rounded up: 1 us left gives 1 ms, as 0 would mean raise now.
    return since >= backOffUs_ ? 0 : int((backOffUs_ - since + 999) / 1000);
}

} // namespace platform::x11

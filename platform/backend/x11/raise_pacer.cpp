#include "raise_pacer.h"

#include <algorithm>

namespace platform::x11 {

void RaisePacer::covered(uint32_t now)
{
    if (covered_) return;
    covered_ = true;
    coveredAt_ = now;
    if (everRaised_ && now - lastRaise_ <= answerMs) {
        if (++answers_ >= answersBeforeBackOff)
            backOff_ = backOff_ ? std::min(backOff_ * 2, longestBackOffMs) : firstBackOffMs;
    } else {
        // A program raising itself on its own clock: each of its raises is undone at once.
        answers_ = 0;
        backOff_ = 0;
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
    return since >= backOff_ ? 0 : int(backOff_ - since);
}

} // namespace platform::x11

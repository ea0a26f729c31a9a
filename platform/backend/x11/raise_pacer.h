// When the saver window raises itself again after another window covered
// it: at once, so that a program raising itself now and then, or on a
// clock however fast, shows for no more than a moment; but when another
// client answers each raise at once, the raises back off so that the match
// costs next to nothing.  Times are microseconds of the pacer's own clock.
#pragma once

#include <cstdint>

namespace platform::x11 {

class RaisePacer {
public:
    // A cover this soon after our raise is another client's answer to it.
    // A raiser on a clock covers at any moment of its period, which it
    // seldom does this soon three times in a row, even at 1 ms.
    static constexpr uint32_t answerUs = 500;
    // Answers in a row before the raises back off.
    static constexpr int answersBeforeBackOff = 3;
    static constexpr uint32_t firstBackOffMs = 50, longestBackOffMs = 1000;

    void covered(uint32_t nowUs);
    void raised(uint32_t nowUs);

    bool isCovered() const { return covered_; }
    // Milliseconds until the window should be raised (0: now); -1 when not covered.
    int msUntilRaise(uint32_t nowUs) const;
    uint32_t backOff() const { return backOffUs_ / 1000; } // ms

    // The pacer's clock: CLOCK_MONOTONIC in microseconds, wrapping around.
    static uint32_t clock();

private:
    bool covered_ = false;
    bool everRaised_ = false;
    uint32_t coveredAt_ = 0;
    uint32_t lastRaise_ = 0;
    int answers_ = 0;
    uint32_t backOffUs_ = 0;
};

} // namespace platform::x11

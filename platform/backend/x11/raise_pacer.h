// When the saver window raises itself again after another window covered
// it: at once, so that a program raising itself now and then shows for no
// more than a moment; but when another client answers each raise at once,
// the raises back off so that the match costs next to nothing.
#pragma once

#include <cstdint>

namespace platform::x11 {

class RaisePacer {
public:
    // A cover this soon after our raise is another client's answer to it.
    static constexpr uint32_t answerMs = 2;
    // Answers in a row before the raises back off.
    static constexpr int answersBeforeBackOff = 3;
    static constexpr uint32_t firstBackOffMs = 50, longestBackOffMs = 1000;

    void covered(uint32_t now);
    void raised(uint32_t now);

    bool isCovered() const { return covered_; }
    // Milliseconds until the window should be raised (0: now); -1 when not covered.
    int msUntilRaise(uint32_t now) const;
    uint32_t backOff() const { return backOff_; }

private:
    bool covered_ = false;
    bool everRaised_ = false;
    uint32_t coveredAt_ = 0;
    uint32_t lastRaise_ = 0;
    int answers_ = 0;
    uint32_t backOff_ = 0;
};

} // namespace platform::x11

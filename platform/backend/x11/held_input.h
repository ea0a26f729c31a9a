// Saver-mode input that comes while the saver window does not hold the
// keyboard.  Another client may be reading the keys then, so input that
// would open the password prompt or type into it waits: it is handed over,
// in the order it came, once the keyboard is grabbed, and dropped when the
// window goes without having grabbed it.  Only the latest input is kept.
// Held keys may be part of a password: whatever leaves the store, handed
// over or dropped, leaves no copy behind.
#pragma once

#include <cstddef>
#include <vector>

#include "core/backend.h"

namespace platform::x11 {

class HeldInput {
public:
    // Enough for a few moves and keys.
    static constexpr std::size_t most = 64;

    HeldInput();
    ~HeldInput();
    HeldInput(const HeldInput &) = delete;
    HeldInput &operator=(const HeldInput &) = delete;

    // Keeps the input, the oldest let go when the store is full.
    void hold(const InputEvent &);
    bool empty() const { return held_.empty(); }
    std::size_t size() const { return held_.size(); }

    // The saver window's state now: shown and holding the keyboard, what
    // was held goes to out; no longer shown, it is dropped; shown without
    // the keyboard, it waits on.
    void release(bool windowShown, bool keyboardGrabbed, std::vector<InputEvent> &out);

private:
    std::vector<InputEvent> held_;
};

} // namespace platform::x11

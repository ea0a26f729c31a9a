// A grab of the keyboard or the pointer asked for without waiting: the
// request goes out with whatever else is sent, and the server's answer is
// picked up from what the connection has read when it has come, so that
// confirming a grab costs no round trip of its own.
#pragma once

#include <cstdint>
#include <optional>

#include "connection.h"

namespace platform::x11 {

class PendingGrab {
public:
    enum class Device { keyboard, pointer };
    // pointerEvents: what a pointer grab reports (ignored for the keyboard).
    PendingGrab(Connection &, Device, uint16_t pointerEvents = 0);
    ~PendingGrab() { forget(); }
    PendingGrab(const PendingGrab &) = delete;
    PendingGrab &operator=(const PendingGrab &) = delete;

    // Asks for the grab on the window (an answer still awaited is
    // forgotten).  Xlib counts the request among its own, and sends it, at
    // its next request or flush.
    void ask(::Window);
    bool waiting() const { return waiting_; }
    // The answer once it has come, true when the grab is held; looking for
    // one that has not come yet reads what the server has sent so far.
    std::optional<bool> answer();
    // The answer is no longer wanted (a newer grab decides).
    void forget();

private:
    Connection &connection_;
    Device device_;
    uint16_t pointerEvents_;
    unsigned sequence_ = 0;
    bool waiting_ = false;
};

} // namespace platform::x11

// Looks at the RandR monitors of every X screen without waiting for the
// answer.  Monitors defined with xrandr --setmonitor come and go without an
// event, so in saver mode they are asked for every quarter of a second; the
// question goes out as the program wakes for its timer and the answer is
// taken from what the connection has read by the next wakeup, so a look
// costs neither a round trip nor a wakeup of its own.  Only a change makes
// the driver list the monitors again (with round trips).
#pragma once

#include <cstdint>
#include <vector>

#include "connection.h"

namespace platform::x11 {

class MonitorWatch {
public:
    explicit MonitorWatch(Connection &);
    ~MonitorWatch() { forget(); }
    MonitorWatch(const MonitorWatch &) = delete;
    MonitorWatch &operator=(const MonitorWatch &) = delete;

    // False without RandR 1.5: then monitors change only with an event.
    bool needed() const { return randr15_; }
    // Asks (an answer still awaited is kept: a slow server is asked no
    // faster), at the caller's next flush.
    void ask();
    bool waiting() const { return !asked_.empty(); }
    // True once all answers of a question have come and say something else
    // than the ones before (the first answers always do).
    bool changed();
    void forget();

private:
    struct Reported {
        int16_t x, y;
        uint16_t width, height;
        bool primary;
        bool operator==(const Reported &) const = default;
    };
    Connection &connection_;
    bool randr15_ = false;
    std::vector<unsigned> asked_; // a request's sequence number for each screen
    std::vector<std::vector<Reported>> answers_, last_;
    bool known_ = false;
};

} // namespace platform::x11

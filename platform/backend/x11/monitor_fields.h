// Saver mode on the monitors besides the primary one: a black window over
// each, kept in place like the primary one's, and in it a copy of the
// program, run as the host's display mode, with a snow field of its own.
// A copy that ends is started again; windows and copies end with the object.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "connection.h"
#include "cursors.h"
#include "guarded_window.h"
#include "monitors.h"

namespace platform::x11 {

class MonitorFields {
public:
    // copyOptions go to every copy, before its own -window-id and -display;
    // clock is the saver's tick count now, from which each copy's differs.
    MonitorFields(Connection &, const Cursors &, const std::vector<Monitor> &others,
                  const std::vector<std::string> &copyOptions, uint32_t clock);
    ~MonitorFields();
    MonitorFields(const MonitorFields &) = delete;
    MonitorFields &operator=(const MonitorFields &) = delete;

    // The monitors changed: a field for each, one that changed size is
    // resized (its copy starts its field afresh at the new size).
    void update(const std::vector<Monitor> &others, uint32_t clock);
    // Takes the server's notices about the fields' windows; false for any other event.
    bool watch(const XEvent &);
    // Raises covered windows and starts again copies that ended; ms until
    // it wants to be called again.
    int maintain(uint32_t now);

private:
    struct Field {
        Monitor monitor;
        std::unique_ptr<GuardedWindow> window;
        pid_t copy = -1;
        uint32_t started = 0; // when the copy was last started
        bool startAtOnce = false;
    };
    void add(const Monitor &, uint32_t clock);
    void start(Field &, uint32_t clock);
    void end(Field &);

    Connection &connection_;
    const Cursors &cursors_;
    std::vector<std::string> copyOptions_;
    std::vector<Field> fields_;
    std::vector<pid_t> ending_; // copies told to end, not yet reaped
    uint32_t starts_ = 0;       // copies started so far: each gets a clock of its own
    uint32_t lastCheck_ = 0;
    bool checkDue_ = false;
};

// The display name of one screen of the display the connection is to.
std::string screenDisplayName(const std::string &displayName, int screen);

} // namespace platform::x11

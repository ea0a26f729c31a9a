// Saver mode on the monitors besides the primary one: a black window over
// each, kept in place like the primary one's, and in it a copy of the
// program, run as the host's display mode, with a snow field of its own.
// The copies are the run's (FieldSupervisor): this asks for one per window,
// and again for a window made anew.  Windows and copies end with the object.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/field_supervisor.h"
#include "connection.h"
#include "cursors.h"
#include "guarded_window.h"
#include "monitors.h"

namespace platform::x11 {

class MonitorFields {
public:
    // clock is the saver's tick count now; without a supervisor the fields stay black.
    MonitorFields(Connection &, const Cursors &, const std::vector<Monitor> &others, FieldSupervisor *,
                  uint32_t clock);
    ~MonitorFields();
    MonitorFields(const MonitorFields &) = delete;
    MonitorFields &operator=(const MonitorFields &) = delete;

    // The monitors changed: a field for each, one that changed size is
    // resized (its copy starts its field afresh at the new size).
    void update(const std::vector<Monitor> &others, uint32_t clock);
    // Takes the server's notices about the fields' windows; false for any other event.
    bool watch(const XEvent &);
    // Raises covered windows and has the copies looked after; ms until it
    // wants to be called again.
    int maintain(uint32_t now);

private:
    struct Field {
        Monitor monitor;
        std::unique_ptr<GuardedWindow> window;
        std::optional<FieldSupervisor::Field> copy;
        bool startAtOnce = false; // its window was made anew
    };
    void add(const Monitor &, uint32_t clock);
    void start(Field &, uint32_t clock);
    void end(Field &);

    Connection &connection_;
    const Cursors &cursors_;
    FieldSupervisor *copies_;
    std::vector<Field> fields_;
    bool startDue_ = false;
};

// The display name of one screen of the display the connection is to.
std::string screenDisplayName(const std::string &displayName, int screen);

} // namespace platform::x11

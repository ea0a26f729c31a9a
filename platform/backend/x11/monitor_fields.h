// Saver mode on the monitors besides the primary one: a black window over
// each, and in it a copy of the program, run as the host's display mode,
// with a snow field of its own.  Windows and copies end with the object.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "connection.h"
#include "cursors.h"
#include "monitors.h"

namespace platform::x11 {

class MonitorFields {
public:
    // copyOptions go to every copy, before its own -window-id and -display.
    MonitorFields(Connection &, const Cursors &, const std::vector<Monitor> &others,
                  const std::vector<std::string> &copyOptions);
    ~MonitorFields();
    MonitorFields(const MonitorFields &) = delete;
    MonitorFields &operator=(const MonitorFields &) = delete;

private:
    struct Field {
        ::Window window = 0;
        pid_t copy = -1;
    };
    pid_t start(const Monitor &, ::Window, const std::vector<std::string> &copyOptions);

    Connection &connection_;
    std::vector<Field> fields_;
};

// The display name of one screen of the display the connection is to.
std::string screenDisplayName(const std::string &displayName, int screen);

} // namespace platform::x11

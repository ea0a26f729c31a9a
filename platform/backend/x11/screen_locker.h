// Another screen saver or locker that holds the display: the saver does not
// start over it, where the two would fight over the top of the screen and
// the other's unlock dialog would be hidden.
#pragma once

#include <optional>
#include <string>

#include "connection.h"

namespace platform::x11 {

// What xscreensaver's status property on the root window says it does.
enum class DaemonState { none, blanked, locked };
DaemonState daemonState(Connection &);

// Why the saver must not start on the display now (one line), or nothing.
std::optional<std::string> screenHeldByAnother(Connection &);

} // namespace platform::x11

// Keeps the X server's own screen saver from blanking over the saver while
// it shows (MIT-SCREEN-SAVER); the user's settings, DPMS included, stay as
// they are and the server's timer counts again when the saver goes.
#pragma once

#include "connection.h"

namespace platform::x11 {

class ServerSaverSuspension {
public:
    explicit ServerSaverSuspension(Connection &);
    ~ServerSaverSuspension();
    ServerSaverSuspension(const ServerSaverSuspension &) = delete;
    ServerSaverSuspension &operator=(const ServerSaverSuspension &) = delete;

private:
    Connection &connection_;
    bool suspended_ = false;
};

} // namespace platform::x11

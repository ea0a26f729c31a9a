#include "server_saver.h"

#include <X11/extensions/scrnsaver.h>

namespace platform::x11 {

ServerSaverSuspension::ServerSaverSuspension(Connection &connection) : connection_(connection)
{
    Display *d = connection.display();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Suspending came with version 1.1 of the extension.
    if (!XScreenSaverQueryExtension(d, &eventBase, &errorBase) || !XScreenSaverQueryVersion(d, &major, &minor) ||
        (major == 1 && minor < 1))
        return;
    XScreenSaverSuspend(d, True);
    // A blanking already under way ends too.
    XResetScreenSaver(d);
    suspended_ = true;
}

ServerSaverSuspension::~ServerSaverSuspension()
{
    if (suspended_) XScreenSaverSuspend(connection_.display(), False);
}

} // namespace platform::x11

/*
 * Reads one item of a property on screen 0's root and turns it into a refusal or none; a missing
 * or unfamiliar value counts as none.
 */
#include "screen_locker.h"

#include <X11/Xatom.h>

namespace platform::x11 {

DaemonState daemonState(Connection &c)
{
    Display *d = c.display();
    // The daemon keeps it on the first screen's root: its state first, then
    // when it changed and what each screen runs.
    const Atom status = XInternAtom(d, "_SCREENSAVER_STATUS", True);
    if (status == None) return DaemonState::none;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    DaemonState state = DaemonState::none;
    if (XGetWindowProperty(d, RootWindow(d, 0), status, 0, 1, False, XA_INTEGER, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_INTEGER && format == 32 && count >= 1) {
        // Xlib returns format 32 items as longs, even where a long has 64 bits.
        const Atom what = Atom(reinterpret_cast<long *>(data)[0]);
        // XInternAtom gives None for a name nobody has interned, so a state of None is ruled out
        // first or it would match.
        if (what != None && what == XInternAtom(d, "LOCK", True)) state = DaemonState::locked;
        else if (what != None && what == XInternAtom(d, "BLANK", True)) state = DaemonState::blanked;
    }
    // Outside the test above, since Xlib can allocate data even when the type or count does not
    // fit.
    if (data) XFree(data);
    return state;
}

std::optional<std::string> screenHeldByAnother(Connection &c)
{
    switch (daemonState(c)) {
    case DaemonState::locked:
        return "the screen is locked by xscreensaver: not starting the saver over its unlock dialog";
    case DaemonState::blanked:
        return "xscreensaver is blanking the screen: not starting the saver over it";
    case DaemonState::none:
        break;
    }
    return std::nullopt;
}

} // namespace platform::x11

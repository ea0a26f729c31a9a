/*
 * Opens the display and routes Xlib's process-wide error callbacks back to the object that owns
 * it. Server errors are counted and marked on the open traps, which form a stack linked from the
 * innermost outwards; a lost connection ends the process.
 */
#include "connection.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

namespace platform::x11 {

namespace {

// Xlib's error handler is process-wide and gets only the display; the
// connection object is found through a context entry on the root window.
XContext connectionContext()
{
    return XStringToContext("frima-connection");
}

Connection *connectionOf(Display *display)
{
    XPointer data = nullptr;
    if (XFindContext(display, DefaultRootWindow(display), connectionContext(), &data) != 0) return nullptr;
    return reinterpret_cast<Connection *>(data);
}

[[noreturn]] int onConnectionLost(Display *)
{
    std::fprintf(stderr, "frima: lost the connection to the X display\n");
    // _Exit flushes no streams and runs no destructors, which might otherwise use the dead
    // connection.
    std::fflush(nullptr);
    std::_Exit(2);
}

} // namespace

int onServerError(Display *display, XErrorEvent *error)
{
    Connection *c = connectionOf(display);
    if (!c) return 0;
    ++c->errors_;
    // Errors arrive late, so the request's serial decides which traps it concerns. With an outer
    // trap from 10 and an inner one from 20, an error on request 15 marks only the outer.
    for (ErrorTrap *t = c->trap_; t; t = t->outer_)
        if (error->serial >= t->firstSerial_) t->failed_ = true;
    return 0;
}

Connection::Connection(const std::string &name)
{
    display_ = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display_) return;
    XSaveContext(display_, DefaultRootWindow(display_), connectionContext(), reinterpret_cast<XPointer>(this));
    XSetErrorHandler(onServerError);
    XSetIOErrorHandler(onConnectionLost);
}

Connection::~Connection()
{
    if (!display_) return;
    // The context entry is keyed by the display, so it goes while that is still open.
    XDeleteContext(display_, DefaultRootWindow(display_), connectionContext());
    XCloseDisplay(display_);
}

ErrorTrap::ErrorTrap(Connection &c) : connection_(c), outer_(c.trap_), firstSerial_(NextRequest(c.display()))
{
    c.trap_ = this;
}

ErrorTrap::~ErrorTrap()
{
    // Traps must close in reverse order of opening, or the chain would point to a dead one.
    connection_.trap_ = outer_;
}

bool ErrorTrap::failed()
{
    XSync(connection_.display(), False);
    return failed_;
}

std::string displayName(const std::string &name)
{
    return XDisplayName(name.empty() ? nullptr : name.c_str());
}

} // namespace platform::x11

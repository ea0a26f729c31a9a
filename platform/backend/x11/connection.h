// The connection to the X server: opened and closed with the object, with
// errors the server reports kept from ending the program.
#pragma once

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>

#include <string>

namespace platform::x11 {

class Connection {
public:
    // Opens the display named by name (empty: $DISPLAY); check ok() afterwards.
    explicit Connection(const std::string &name = {});
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool ok() const { return display_ != nullptr; }
    Display *display() const { return display_; }
    // The same connection seen through XCB, for requests whose replies are
    // taken later instead of waited for.
    xcb_connection_t *xcb() const { return XGetXCBConnection(display_); }
    int fd() const { return ConnectionNumber(display_); }
    int screen() const { return DefaultScreen(display_); }
    ::Window root() const { return RootWindow(display_, screen()); }
    Atom atom(const char *name) const { return XInternAtom(display_, name, False); }

    // The server's errors are counted, not fatal: a window that another
    // program destroyed, a grab refused and the like are ordinary events here.
    unsigned long errorCount() const { return errors_; }

private:
    friend class ErrorTrap;
    friend int onServerError(Display *, XErrorEvent *);

    Display *display_ = nullptr;
    unsigned long errors_ = 0;
    class ErrorTrap *trap_ = nullptr; // innermost open trap
};

// Catches the errors of the requests made while it lives.
class ErrorTrap {
public:
    explicit ErrorTrap(Connection &);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;

    // Waits for the server to handle every request made so far and tells
    // whether any of those made since the trap opened failed.
    bool failed();

private:
    friend int onServerError(Display *, XErrorEvent *);
    Connection &connection_;
    ErrorTrap *outer_;
    unsigned long firstSerial_;
    bool failed_ = false;
};

// The display name as Xlib resolves it, for messages.
std::string displayName(const std::string &name);

} // namespace platform::x11

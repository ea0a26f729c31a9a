/*
 * Sends a keyboard or pointer grab request and lets the caller look for the reply later without
 * blocking. ask stores the request's sequence number, answer polls for the reply to it, and forget
 * gives it up. At most one request is awaited at a time, and waiting_ tells whether sequence_
 * still stands for one.
 */
#include "pending_grab.h"

#include <xcb/xcbext.h> // xcb_poll_for_reply
#include <xcb/xproto.h>

#include <cstdlib>

namespace platform::x11 {

PendingGrab::PendingGrab(Connection &connection, Device device, uint16_t pointerEvents)
    : connection_(connection), device_(device), pointerEvents_(pointerEvents)
{
}

void PendingGrab::ask(::Window window)
{
    forget();
    xcb_connection_t *c = connection_.xcb();
    const auto w = xcb_window_t(window);
    // Checked requests: a refusal or an error (the window gone) comes back
    // with the answer and never reaches the error handler.
    if (device_ == Device::keyboard)
        sequence_ = xcb_grab_keyboard(c, 1, w, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC).sequence;
    else
        sequence_ = xcb_grab_pointer(c, 1, w, pointerEvents_, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                     XCB_NONE, XCB_CURRENT_TIME)
                        .sequence;
    waiting_ = true;
}

std::optional<bool> PendingGrab::answer()
{
    if (!waiting_) return std::nullopt;
    void *reply = nullptr;
    xcb_generic_error_t *error = nullptr;
    // A zero result means nothing has come yet, so waiting_ stays set and the caller can ask
    // again.
    if (!xcb_poll_for_reply(connection_.xcb(), sequence_, &reply, &error)) return std::nullopt;
    waiting_ = false;
    bool held = false;
    // Without a reply the request ended in an error, which counts as not held.
    if (reply)
        held = (device_ == Device::keyboard ? static_cast<xcb_grab_keyboard_reply_t *>(reply)->status
                                            : static_cast<xcb_grab_pointer_reply_t *>(reply)->status) ==
               XCB_GRAB_STATUS_SUCCESS;
    // xcb hands both blocks over to the caller, and freeing a null one does nothing.
    std::free(reply);
    std::free(error);
    return held;
}

void PendingGrab::forget()
{
    if (!waiting_) return;
    // xcb then throws the reply away when it arrives and does not keep it queued.
    xcb_discard_reply(connection_.xcb(), sequence_);
    waiting_ = false;
}

} // namespace platform::x11

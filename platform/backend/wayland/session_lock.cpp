/*
 * Takes the session lock or, where there is none, the input inhibitor, and gives it back in the
 * destructor. take sends the request and waits one roundtrip for a refusal; the session lock's
 * answers come through lockListener into state_, which later tells the destructor how the lock may
 * be given up.
 */
#include "session_lock.h"

#include "ext-session-lock-v1-client.h"
#include "wlr-input-inhibitor-unstable-v1-client.h"

namespace platform::wayland {

namespace {

const ext_session_lock_v1_listener lockListener{
    [](void *data, ext_session_lock_v1 *) { static_cast<SessionLock::State *>(data)->locked = true; },
    [](void *data, ext_session_lock_v1 *) { static_cast<SessionLock::State *>(data)->finished = true; },
};

} // namespace

SessionLock::~SessionLock()
{
    if (lock_) {
        // Only a lock the compositor confirmed may be undone; the others just go.
        if (state_.locked && !state_.finished)
            ext_session_lock_v1_unlock_and_destroy(lock_);
        else
            ext_session_lock_v1_destroy(lock_);
    }
    if (inhibitor_) zwlr_input_inhibitor_v1_destroy(inhibitor_);
    // Waits until the compositor has handled the release, so that it is not lost if the program
    // exits next.
    if (lock_ || inhibitor_) connection_.roundtrip();
}

bool SessionLock::take(std::string &reason)
{
    if (connection_.lockManager) {
        kind_ = Kind::sessionLock;
        lock_ = ext_session_lock_manager_v1_lock(connection_.lockManager);
        ext_session_lock_v1_add_listener(lock_, &lockListener, &state_);
        // locked may still be false after this, and take succeeds all the same: only finished
        // counts as a refusal.
        connection_.roundtrip();
        if (state_.finished) {
            reason = "another program holds the session lock (is a screen locker running?)";
            return false;
        }
        return true;
    }
    if (connection_.inhibitManager && connection_.layerShell) {
        kind_ = Kind::inputInhibitor;
        inhibitor_ = zwlr_input_inhibit_manager_v1_get_inhibitor(connection_.inhibitManager);
        // The compositor refuses a second holder by closing the connection.
        if (!connection_.roundtrip()) {
            // With no inhibitor noted, the destructor sends nothing on the closed connection.
            inhibitor_ = nullptr;
            reason = "another program holds the input inhibitor (is a screen locker running?)";
            return false;
        }
        return true;
    }
    reason = "the compositor offers no session lock (ext-session-lock-v1) and no input inhibitor, so the "
             "password would lock nothing";
    return false;
}

} // namespace platform::wayland

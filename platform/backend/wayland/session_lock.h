// Protected saver mode as a lock of the session: ext-session-lock-v1 where
// the compositor offers it (the session stays locked if the program dies),
// else the wlr input inhibitor beside the saver's layer surfaces (as
// swaylock 1.7 locks: no keybinding runs and no other client gets input,
// until the holder lets go or dies).  Another locker holding either is
// never fought: taking the lock fails.
#pragma once

#include <string>

#include "connection.h"

struct ext_session_lock_v1;
struct zwlr_input_inhibitor_v1;

namespace platform::wayland {

class SessionLock {
public:
    enum class Kind { sessionLock, inputInhibitor };
    explicit SessionLock(Connection &connection) : connection_(connection) {}
    ~SessionLock();
    SessionLock(const SessionLock &) = delete;
    SessionLock &operator=(const SessionLock &) = delete;

    // Takes the lock; false with a one-line reason when it cannot be had.
    // The connection is unusable after a refused inhibitor.
    bool take(std::string &reason);
    Kind kind() const { return kind_; }
    ext_session_lock_v1 *lock() const { return lock_; }
    // The compositor ended the lock (another locker, or it refused).
    bool finished() const { return state_.finished; }

    struct State {
        bool locked = false, finished = false;
    };

private:
    Connection &connection_;
    Kind kind_ = Kind::inputInhibitor;
    ext_session_lock_v1 *lock_ = nullptr;
    zwlr_input_inhibitor_v1 *inhibitor_ = nullptr;
    State state_;
};

} // namespace platform::wayland

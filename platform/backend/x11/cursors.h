// The two pointer shapes the program shows: none (a 1x1 empty cursor) and
// the arrow.
#pragma once

#include <X11/Xlib.h>

#include "connection.h"

namespace platform::x11 {

class Cursors {
public:
    explicit Cursors(Connection &);
    ~Cursors();
    Cursors(const Cursors &) = delete;
    Cursors &operator=(const Cursors &) = delete;

    ::Cursor invisible() const { return invisible_; }
    // Made when first asked for: Xlib loads the cursor theme library for it,
    // which a saver that never shows the pointer does without.
    ::Cursor arrow() const;
    ::Cursor shape(bool visible) const { return visible ? arrow() : invisible_; }

private:
    Connection &connection_;
    ::Cursor invisible_ = 0;
    mutable ::Cursor arrow_ = 0;
};

} // namespace platform::x11

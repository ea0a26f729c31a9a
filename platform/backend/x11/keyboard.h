// X key events as the platform's key input: Windows virtual keys and the
// ANSI (Windows-1252) character a key types.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <optional>
#include <vector>

#include "backend/compose.h"
#include "core/backend.h"

namespace platform::x11 {

class KeyTranslator {
public:
    // The input of a KeyPress or KeyRelease.  next is the event queued after
    // it, if any: the server's auto-repeat sends a release and a press with
    // the same time, which become one repeated key-down.  Empty for keys
    // without a virtual key and for the release of such a pair.
    std::optional<InputEvent> translate(XKeyEvent &, const XEvent *next);

    // The focus came back: key releases that went to another window while
    // it was away, for the keys the program still holds down.  keymap is
    // what XQueryKeymap reports now.
    std::vector<InputEvent> resynchronise(const char keymap[32]);

private:
    std::array<int, 256> down_{}; // by keycode: the virtual key held down, 0 for none
    int repeatKeycode_ = -1;      // the press of an auto-repeat pair comes next
    Composer composer_;
};

} // namespace platform::x11

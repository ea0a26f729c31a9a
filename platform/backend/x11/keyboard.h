// X key events as the platform's key input: Windows virtual keys and the
// ANSI (Windows-1252) character a key types.
#pragma once

#include <X11/Xlib.h>

#include <bitset>
#include <optional>

#include "core/backend.h"

namespace platform::x11 {

// The virtual key of a key whose keysyms are plain (no modifier) and
// shifted; 0 for keys the program never sees (AltGr, the Windows keys...).
int virtualKeyFor(KeySym plain, KeySym shifted);

// The ANSI character of a keysym; 0 when the code page has none.
char ansiCharacterFor(KeySym);

class KeyTranslator {
public:
    // The input of a KeyPress or KeyRelease.  next is the event queued after
    // it, if any: the server's auto-repeat sends a release and a press with
    // the same time, which become one repeated key-down.  Empty for keys
    // without a virtual key and for the release of such a pair.
    std::optional<InputEvent> translate(XKeyEvent &, const XEvent *next);

private:
    std::bitset<256> down_;    // by keycode
    int repeatKeycode_ = -1;   // the press of an auto-repeat pair comes next
};

} // namespace platform::x11

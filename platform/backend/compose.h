// Dead keys and compose sequences, typed as other programs on the desktop
// type them: xkbcommon's compose table for the user's locale.
#pragma once

#include "keysyms.h"

namespace platform {

class Composer {
public:
    // Loads the table of $LC_ALL, $LC_CTYPE or $LANG; without a table every key passes.
    Composer();
    ~Composer();
    Composer(const Composer &) = delete;
    Composer &operator=(const Composer &) = delete;

    enum class Result {
        Pass,      // not part of a sequence: the key types what it types
        Composing, // a sequence goes on: the key types nothing yet
        Composed,  // a sequence ended: it types the composed keysym
        Cancelled, // the key broke a sequence: it types nothing
    };
    // Takes the keysym of a key press; composed receives the result of a Composed.
    Result feed(Keysym, Keysym &composed);
    // Forgets a sequence under way (the focus went elsewhere).
    void reset();

private:
    struct Tables;
    Tables *tables_ = nullptr;
};

} // namespace platform

// Dead keys and compose sequences, typed as other programs on the desktop
// type them: xkbcommon's compose table for the user's locale.
#pragma once

#include <string>

#include "keysyms.h"

namespace platform {

class Composer {
public:
    // The table of $LC_ALL, $LC_CTYPE or $LANG as they are now, loaded at the
    // first key press (a saver may never see one, and the table is large);
    // without a table every key passes.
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
    void load();

    struct Tables;
    Tables *tables_ = nullptr;
    std::string locale_;
    bool loaded_ = false; // tried: a locale without a table is not read again
};

} // namespace platform

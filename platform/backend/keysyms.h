// Keysyms as the platform's key input: Windows virtual keys and the ANSI
// (Windows-1252) character a key types.  X and xkbcommon number keysyms
// alike, so both drivers read their keys through these tables.
#pragma once

#include <cstdint>

namespace platform {

using Keysym = uint32_t;

// Any other key that types a character (accented letters of other layouts).
inline constexpr int otherCharacterKey = 0xDF;

// The virtual key of a key whose keysyms are plain (no modifier) and
// shifted; 0 for keys the program never sees (AltGr, the Windows keys...).
int virtualKeyFor(Keysym plain, Keysym shifted);

// The virtual key of one keysym as it is; 0 for none.
int keyOfKeysym(Keysym);

// The ANSI character of a keysym; 0 when the code page has none.
char ansiCharacterFor(Keysym);

} // namespace platform

// Windows-1252 against Unicode, for the texts and keys that cross to X.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The code point of an ANSI byte; 0 for the five bytes the code page leaves out.
uint32_t codePointOfAnsi(unsigned char);
// The ANSI byte of a code point; 0 when the code page has none (or for 0).
char ansiOfCodePoint(uint32_t);
std::string utf8FromAnsi(std::string_view);
// Latin-1 (the X STRING type) keeps 0x80..0x9F for control codes; those become '?'.
std::string latin1FromAnsi(std::string_view);

} // namespace platform

// A copy of the windows directory's files that a display keeps elsewhere (the
// browser keeps its own); the settings store tells it of every replacement.
#pragma once

#include <string>

namespace platform {

class ProfileMirror {
public:
    virtual ~ProfileMirror() = default;
    // The settings store is about to replace a file of the windows directory
    // with these bytes; false when the copy cannot take them, which fails the
    // write.
    virtual bool keepProfileFile(const std::string &name, const std::string &bytes) = 0;
};

} // namespace platform

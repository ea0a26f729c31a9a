// A display that can be named, for the one-copy rule: copies on different
// displays never meet.  A virtual screen has no name and does not implement it.
#pragma once

#include <string>

namespace platform {

class NamedDisplay {
public:
    virtual ~NamedDisplay() = default;
    virtual std::string displayKey() const = 0;
};

} // namespace platform

// What a run says over the stored profiles: values that stand in for stored
// ones for this run only, and whether the run may change the files at all.
// The profile functions ask; the program's start-up, which knows the run's
// options and its host, answers.  Without an overlay the files alone count.
#pragma once

#include <optional>

namespace platform {

class ProfileOverlay {
public:
    virtual ~ProfileOverlay() = default;
    // The value GetPrivateProfileInt gives for key in section of file for this
    // run instead of the stored one, if any.  Any argument may be null.
    virtual std::optional<unsigned> intValue(const char *file, const char *section, const char *key) const = 0;
    // True when this run leaves the stored files as they are: every write fails.
    virtual bool refusesWrites() const = 0;
};

} // namespace platform

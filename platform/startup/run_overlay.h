// The saver's run over its stored settings: the flake count that --max-snow
// or a host gives for this run only, and a host's run leaving the stored
// settings as they are.
#pragma once

#include <optional>

#include "kernel/profile_overlay.h"

namespace platform {

class RunOverlay : public ProfileOverlay {
public:
    // The Snowflakes slider's default in the description file a host reads
    // (resources/frima.xml): the count of a hosted run given no --max-snow.
    static constexpr unsigned hostedFlakeCount = 30;

    RunOverlay(std::optional<int> maxSnow, bool hosted) : maxSnow_(maxSnow), hosted_(hosted) {}

    // --max-snow stands in for the stored flake count (every key named
    // "Max_Snow"); in a host's window the host's settings are the only ones,
    // so without the option the stored count does not count either.
    std::optional<unsigned> intValue(const char *file, const char *section, const char *key) const override;
    // A host's display mode leaves the user's settings as they are.
    bool refusesWrites() const override { return hosted_; }

private:
    std::optional<int> maxSnow_;
    bool hosted_;
};

} // namespace platform

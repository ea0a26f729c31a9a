/*
 * Answers lookups of one integer key, matched without regard to case, from the run's option first,
 * then the hosted default.
 */
#include "run_overlay.h"

#include <windows.h>

namespace platform {

std::optional<unsigned> RunOverlay::intValue(const char *, const char *, const char *key) const
{
    if (key && lstrcmpi(key, "Max_Snow") == 0) {
        if (maxSnow_) return UINT(*maxSnow_);
        if (hosted_) return hostedFlakeCount;
    }
    return std::nullopt;
}

} // namespace platform

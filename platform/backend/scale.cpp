/*
 * Chooses the whole factor that enlarges the screen: a 1920x1080 display gives min(3, 2) = 2.
 */
#include "scale.h"

#include <algorithm>

namespace platform {

namespace {
constexpr int minimumWidth = 640;
constexpr int minimumHeight = 480;
} // namespace

int automaticScale(int displayWidth, int displayHeight)
{
    return std::max(1, std::min(displayWidth / minimumWidth, displayHeight / minimumHeight));
}

int chooseScale(int requested, int displayWidth, int displayHeight)
{
    int scale = requested > 0 ? requested : automaticScale(displayWidth, displayHeight);
    // The inner max keeps the upper bound from falling below 1, which std::clamp requires.
    return std::clamp(scale, 1, std::max(1, std::min(displayWidth, displayHeight)));
}

} // namespace platform

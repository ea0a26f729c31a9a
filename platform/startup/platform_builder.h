// The one way to assemble the platform.  The program's runtime takes every
// part; a test fixture takes the parts its test needs, in the same order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "core/context.h"

namespace platform {

class PlatformBuilder {
public:
    // Installs context as the running one.
    explicit PlatformBuilder(Context &context);

    // The options, with the failures they name armed.
    PlatformBuilder &options(const Options &);
    // The display driver (not yet opened).
    PlatformBuilder &backend(std::unique_ptr<Backend>);
    // The virtual screen every window paints into.
    PlatformBuilder &screen(int width, int height);
    // The program's own resources, from its compiled resource image.
    PlatformBuilder &resources(std::span<const uint8_t> image);
    // The settings store of the windows directory; the backend hears of its writes.
    PlatformBuilder &profiles(const std::filesystem::path &windowsDirectory);
    // What this run says over the stored profiles (run_overlay.h).
    PlatformBuilder &profileOverlay(std::unique_ptr<ProfileOverlay>);
    // GDI with its stock objects and fonts.
    PlatformBuilder &gdi();
    // USER: its state, the window manager and the message queue.  Needs GDI.
    PlatformBuilder &user();
    // The window classes built into the platform: dialogs, help and controls.
    PlatformBuilder &systemClasses();
    // The empty desktop shown: the whole screen exposed.  Needs the screen and USER.
    PlatformBuilder &desktop();

private:
    Context &context_;
};

} // namespace platform

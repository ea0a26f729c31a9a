// The one platform context: every piece of mutable platform state hangs off it.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <string>

#include "fault_injection.h"
#include "handles.h"
#include "options.h"
#include "region.h"

namespace platform {

class Backend;
class Bitmap;
class ResourceModule;
class ProfileStore;
class ProfileOverlay;
class WindowManager;
class MessageQueue;
class GdiState;
class Tracer;
struct UserState;

struct Context {
    // Defined with the assembly in startup/, where every part is a complete type.
    Context();
    ~Context();

    Options options;
    HandleTable handles;
    FaultInjector faults;

    std::unique_ptr<Backend> backend;
    std::unique_ptr<ResourceModule> module; // the program's own resources
    std::unique_ptr<ProfileStore> profiles;
    std::unique_ptr<ProfileOverlay> profileOverlay; // what this run says over the stored profiles; may be null
    std::unique_ptr<WindowManager> windows;
    std::unique_ptr<MessageQueue> queue;
    std::unique_ptr<GdiState> gdi;
    std::unique_ptr<UserState> user;
    std::unique_ptr<Tracer> tracer; // message trace for tests; null unless asked for

    // Icons loaded by LoadIcon, by module and icon image: one handle each.
    std::map<std::pair<const void *, uint32_t>, uint16_t> sharedIcons;

    uint16_t instance = 0;         // the module instance handle
    uint16_t previousInstance = 0; // nonzero while another copy runs

    // The virtual screen every window paints into, and the part of it changed
    // since the backend last presented it (the screen records its writes),
    // with how many of its pixels changed (for the figures).
    std::unique_ptr<Bitmap> screen;
    Region screenChanged;
    long screenChangedPixels = 0;
    bool screenChangesFound = true; // the backend wants the changed pixels, not all written
};

namespace detail {
extern Context *installed; // set only by installContext and uninstallContext
}

// The context of the running program.  Installed once by the start-up code
// (or by a test fixture) before any API call is made.  Inline: every API call
// asks for it, most more than once.
inline Context &context()
{
    return *detail::installed;
}
// The installed context, or null before one is installed.
inline Context *installedContext()
{
    return detail::installed;
}
void installContext(Context *);
// Forgets c if it is the installed context (when it is destroyed).
void uninstallContext(const Context *c);

} // namespace platform

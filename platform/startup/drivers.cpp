/*
 * Turns the run's options into a backend, using a table of makers whose entries depend on the
 * build. The choice yields only a name; looking that name up decides whether this build can serve
 * it, and the entry's maker then creates the backend. A failure leaves a null result and a reason
 * in the error text.
 */
#include "drivers.h"

#include <cstdlib>
#include <string_view>

#ifdef FRIMA_WEB
#include "backend/web/web_backend.h"
#else
#include "backend/headless/headless_backend.h"
#endif
#ifdef FRIMA_HAVE_X11
#include "backend/x11/x11_backend.h"
#endif
#ifdef FRIMA_HAVE_WAYLAND
#include "backend/wayland/wayland_backend.h"
#endif

namespace platform {

namespace {

// The script is passed by reference so that a maker which ignores it leaves it whole for a second
// attempt with another driver.
struct Driver {
    const char *name;
    std::unique_ptr<Backend> (*make)(const Options &, std::vector<ScriptEvent> &script, std::string &error);
};

#ifndef FRIMA_WEB
std::unique_ptr<Backend> makeHeadless(const Options &options, std::vector<ScriptEvent> &script, std::string &)
{
    HeadlessBackend::Settings s;
    // The width decides for both sizes: when it is 0 the height is ignored too and the backend's
    // own defaults stay.
    if (options.screenWidth) {
        s.width = options.screenWidth;
        s.height = options.screenHeight;
    }
    s.clock = options.clock;
    s.forMs = options.forMs;
    s.script = std::move(script);
    s.snapshotFile = options.snapshotFile;
    return std::make_unique<HeadlessBackend>(std::move(s));
}
#endif

// The maker is a template argument, so each instance is a plain function whose address fits the
// table.
template <std::unique_ptr<Backend> (*Make)(const Options &, std::string &)>
std::unique_ptr<Backend> withoutScript(const Options &options, std::vector<ScriptEvent> &, std::string &error)
{
    return Make(options, error);
}

constexpr Driver drivers[] = {
#ifdef FRIMA_WEB
    {"web", withoutScript<makeWebBackend>},
#else
    {"headless", makeHeadless},
#endif
#ifdef FRIMA_HAVE_WAYLAND
    {"wayland", withoutScript<makeWaylandBackend>},
#endif
#ifdef FRIMA_HAVE_X11
    {"x11", withoutScript<makeX11Backend>},
#endif
};

const Driver *driverNamed(std::string_view name)
{
    for (const Driver &d : drivers)
        if (name == d.name) return &d;
    return nullptr;
}

// The driver asked for; else headless for --headless, the web page in a
// browser, a host's X window for xscreensaver, Wayland in a Wayland session
// and X11 otherwise.
std::string chosenDriver(const Options &options)
{
    // A name given explicitly wins even over headless, and is not checked until the lookup in
    // makeDisplayDriver.
    if (!options.displayDriver.empty()) return options.displayDriver;
#ifdef FRIMA_WEB
    return "web";
#else
    if (options.headless) return "headless";
    if (options.waylandField) return "wayland";
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    // An empty WAYLAND_DISPLAY counts as unset, and a build without the Wayland driver goes on to
    // x11.
    if (!runsHosted(options, std::getenv("XSCREENSAVER_WINDOW")) && wayland && *wayland && driverNamed("wayland"))
        return "wayland";
    return "x11";
#endif
}

} // namespace

std::unique_ptr<Backend> makeDisplayDriver(const Options &options, std::vector<ScriptEvent> script, std::string &error)
{
    const std::string name = chosenDriver(options);
    const Driver *d = driverNamed(name);
    if (!d) {
        error = "this build has no " + name + " display driver; use --headless to run without a display";
        return nullptr;
    }
    std::unique_ptr<Backend> backend = d->make(options, script, error);
    // A Wayland session that cannot be reached may still have its X server.
    const char *x = std::getenv("DISPLAY");
    if (!backend && name == "wayland" && options.displayDriver.empty() && x && *x && driverNamed("x11")) {
        // Drops the Wayland reason, so a failure here reports only what X11 said.
        error.clear();
        backend = driverNamed("x11")->make(options, script, error);
    }
    return backend;
}

} // namespace platform

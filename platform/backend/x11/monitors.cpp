#include "monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "core/region.h"

namespace platform::x11 {

namespace {

// Shared edges count as inside, so a rectangle contains itself. The caller therefore has to rule
// out equal areas first.
bool containsRect(const Rect &outer, const Rect &inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Top to bottom, then left to right, with the primary in front.
void order(std::vector<Monitor> &monitors)
{
    std::stable_sort(monitors.begin(), monitors.end(), [](const Monitor &a, const Monitor &b) {
        if (a.primary != b.primary) return a.primary;
        if (a.area.top != b.area.top) return a.area.top < b.area.top;
        return a.area.left < b.area.left;
    });
    // Exactly one monitor is left flagged, the first, even if the server flagged none or several.
    for (std::size_t i = 0; i < monitors.size(); ++i) monitors[i].primary = i == 0;
}

// Whether the other monitors inside outer fill all of it on the screen.
bool filledByOthers(const Rect &outer, const std::vector<Monitor> &reported, const Rect &screenArea)
{
    Region inside;
    bool any = false;
    for (const Monitor &other : reported) {
        const Rect part = other.area.intersect(screenArea);
        if (other.area == outer || part.empty() || !containsRect(outer, other.area)) continue;
        inside.add(part);
        any = true;
    }
    const Rect whole = outer.intersect(screenArea);
    return any && inside.area() == long(whole.width()) * whole.height();
}

// Clipped to the screen, without empty ones and copies. A monitor that
// other monitors fill (an output's own beside the ones a user defined on
// it) is left out for them; where they leave part of it uncovered, it is
// kept and they are left out instead, so that no part of a monitor goes
// without a field.
std::vector<Monitor> distinct(int screen, const std::vector<Monitor> &reported, const Rect &screenArea)
{
    std::vector<Monitor> out;
    for (const Monitor &m : reported) {
        Monitor clipped{screen, m.area.intersect(screenArea), m.primary};
        if (clipped.area.empty() || filledByOthers(m.area, reported, screenArea)) continue;
        const bool insideKeptOne = std::any_of(reported.begin(), reported.end(), [&](const Monitor &outer) {
            return outer.area != m.area && containsRect(outer.area, m.area) &&
                   !filledByOthers(outer.area, reported, screenArea);
        });
        if (insideKeptOne) continue;
        if (std::find(out.begin(), out.end(), clipped) == out.end()) out.push_back(clipped);
    }
    return out;
}

ScreenReport reportOf(Display *d, int screen, bool xineramaActive)
{
    ScreenReport r;
    // Asked, not as Xlib last heard: the screen may have changed size since.
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (XGetGeometry(d, RootWindow(d, screen), &root, &x, &y, &width, &height, &border, &depth))
        r.screen = Rect::ofSize(0, 0, int(width), int(height));
    else
        r.screen = Rect::ofSize(0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen));
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XRRQueryExtension(d, &eventBase, &errorBase) && XRRQueryVersion(d, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        if (XRRMonitorInfo *m = XRRGetMonitors(d, RootWindow(d, screen), True, &count)) {
            for (int i = 0; i < count; ++i)
                r.randr.push_back(
                    Monitor{screen, Rect::ofSize(m[i].x, m[i].y, m[i].width, m[i].height), m[i].primary != 0});
            XRRFreeMonitors(m);
        }
    }
    // Xinerama joins the screens into one; its heads belong to that one.
    if (xineramaActive && screen == 0) {
        int count = 0;
        if (XineramaScreenInfo *heads = XineramaQueryScreens(d, &count)) {
            for (int i = 0; i < count; ++i)
                r.xinerama.push_back(Rect::ofSize(heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height));
            XFree(heads);
        }
    }
    return r;
}

} // namespace

std::vector<Monitor> monitorsOf(int screen, const ScreenReport &report)
{
    std::vector<Monitor> heads;
    for (const Rect &h : report.xinerama) heads.push_back(Monitor{screen, h, false});
    // Both lists are cleaned before their sizes are compared, so that duplicates or joined areas
    // cannot tip the choice. On a tie RandR's list is taken.
    std::vector<Monitor> randr = distinct(screen, report.randr, report.screen);
    heads = distinct(screen, heads, report.screen);
    // RandR's own Xinerama emulation lists the same monitors, without the primary.
    std::vector<Monitor> out = heads.size() > randr.size() ? heads : randr;
    // The result is never empty, so callers may use its first element without a test.
    if (out.empty()) out.push_back(Monitor{screen, report.screen, true});
    order(out);
    return out;
}

std::optional<Point> pointOnAnotherMonitor(const std::vector<Monitor> &monitors, int screen, Point onRoot,
                                           int width, int height)
{
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Monitor &m = monitors[i];
        if (m.screen != screen || !m.area.contains(onRoot)) continue;
        if (i == 0) return std::nullopt;
        // The position is taken relative to the monitor and then stretched: x 2880 on a monitor at
        // left 1920 and 1920 wide is 960 in, which on a width of 1280 gives 960 * 1280 / 1920 =
        // 640. Multiplying before dividing keeps the fraction from being lost.
        return Point{int(long(onRoot.x - m.area.left) * width / m.area.width()),
                     int(long(onRoot.y - m.area.top) * height / m.area.height())};
    }
    return std::nullopt;
}

std::vector<Monitor> listMonitors(Display *d)
{
    int eventBase = 0, errorBase = 0;
    const bool xinerama = XineramaQueryExtension(d, &eventBase, &errorBase) && XineramaIsActive(d);
    const int first = DefaultScreen(d);
    std::vector<Monitor> all = monitorsOf(first, reportOf(d, first, xinerama));
    for (int s = 0; s < ScreenCount(d); ++s) {
        if (s == first) continue;
        for (Monitor m : monitorsOf(s, reportOf(d, s, xinerama))) {
            // monitorsOf flags the first monitor of its own screen. Clearing that here leaves the
            // default screen's as the only primary of the display.
            m.primary = false;
            all.push_back(m);
        }
    }
    return all;
}

} // namespace platform::x11

#include "monitor_watch.h"

#include <X11/extensions/Xrandr.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h> // xcb_poll_for_reply

#include <cstdlib>

namespace platform::x11 {

MonitorWatch::MonitorWatch(Connection &connection) : connection_(connection)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    Display *d = connection_.display();
    randr15_ = XRRQueryExtension(d, &eventBase, &errorBase) && XRRQueryVersion(d, &major, &minor) &&
               (major > 1 || (major == 1 && minor >= 5));
}

void MonitorWatch::ask()
{
    if (!randr15_ || waiting()) return;
    Display *d = connection_.display();
    xcb_connection_t *c = connection_.xcb();
    for (int s = 0; s < ScreenCount(d); ++s)
        asked_.push_back(xcb_randr_get_monitors(c, xcb_window_t(RootWindow(d, s)), 1).sequence);
    answers_.assign(asked_.size(), {});
}

bool MonitorWatch::changed()
{
    if (!waiting()) return false;
    xcb_connection_t *c = connection_.xcb();
    for (std::size_t s = 0; s < asked_.size(); ++s) {
        if (!asked_[s]) continue;
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (!xcb_poll_for_reply(c, asked_[s], &reply, &error)) return false;
        asked_[s] = 0;
        std::free(error);
        if (!reply) continue; // an error: no monitors known for that screen
        auto *r = static_cast<xcb_randr_get_monitors_reply_t *>(reply);
        for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem; xcb_randr_monitor_info_next(&it))
            answers_[s].push_back({it.data->x, it.data->y, it.data->width, it.data->height, it.data->primary != 0});
        std::free(reply);
    }
    asked_.clear();
    const bool different = !known_ || answers_ != last_;
    known_ = true;
    last_.swap(answers_);
    return different;
}

void MonitorWatch::forget()
{
    for (unsigned sequence : asked_)
        if (sequence) xcb_discard_reply(connection_.xcb(), sequence);
    asked_.clear();
}

} // namespace platform::x11

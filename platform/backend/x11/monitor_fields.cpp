#include "monitor_fields.h"

#include <cstdio>

namespace platform::x11 {

namespace {

std::string hexId(::Window w)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(w));
    return text;
}

} // namespace

// The dot is searched for after the last colon, so dots in a host name are left alone: ":0.1" with
// screen 2 gives ":0.2", and ":0" gives ":0.2" as well. A name without a colon comes back
// unchanged.
std::string screenDisplayName(const std::string &displayName, int screen)
{
    std::string name = displayName;
    auto colon = name.rfind(':');
    if (colon == std::string::npos) return name;
    if (auto dot = name.find('.', colon); dot != std::string::npos) name.erase(dot);
    return name + "." + std::to_string(screen);
}

MonitorFields::MonitorFields(Connection &connection, const Cursors &cursors, const std::vector<Monitor> &others,
                             FieldSupervisor *copies, uint32_t clock)
    : connection_(connection), cursors_(cursors), copies_(copies)
{
    for (const Monitor &m : others) add(m, clock);
}

void MonitorFields::add(const Monitor &m, uint32_t clock)
{
    Field f;
    f.monitor = m;
    f.window = std::make_unique<GuardedWindow>(connection_, m.screen, m.area, cursors_.invisible(), 0);
    f.window->show();
    // The copy looks the window up as soon as it starts.
    XSync(connection_.display(), False);
    start(f, clock);
    fields_.push_back(std::move(f));
}

void MonitorFields::start(Field &f, uint32_t clock)
{
    f.startAtOnce = false;
    if (!copies_) return;
    FieldRequest request;
    request.kind = FieldRequest::Kind::window;
    request.arguments = {"-window-id", hexId(f.window->id()), "-display",
                         screenDisplayName(DisplayString(connection_.display()), f.monitor.screen)};
    f.copy = copies_->startField(request, clock);
}

void MonitorFields::end(Field &f)
{
    if (f.copy) copies_->endField(*f.copy);
    f.copy.reset();
}

void MonitorFields::update(const std::vector<Monitor> &others, uint32_t clock)
{
    // Fields go with the monitors in order: the first field to the first monitor.
    while (fields_.size() > others.size()) {
        end(fields_.back());
        fields_.pop_back();
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        Field &f = fields_[i];
        const Monitor &m = others[i];
        if (f.monitor == m) continue;
        if (f.monitor.screen != m.screen) {
            // Another screen: another window.
            end(f);
            f.window = std::make_unique<GuardedWindow>(connection_, m.screen, m.area, cursors_.invisible(), 0);
            f.window->show();
            f.monitor = m;
            XSync(connection_.display(), False);
            start(f, clock);
            continue;
        }
        // The copy hears of its window's new size itself.
        f.monitor = m;
        f.window->reshape(m.area);
    }
    for (std::size_t i = fields_.size(); i < others.size(); ++i) add(others[i], clock);
    XFlush(connection_.display());
}

bool MonitorFields::watch(const XEvent &e)
{
    for (Field &f : fields_) {
        switch (f.window->watch(e)) {
        case GuardedWindow::Outcome::other:
            continue;
        case GuardedWindow::Outcome::recreated:
            // The copy ends with its window; the new window gets a new copy.
            end(f);
            f.startAtOnce = true;
            startDue_ = true;
            return true;
        default:
            return true;
        }
    }
    return false;
}

int MonitorFields::maintain(uint32_t now)
{
    int next = -1;
    auto soonest = [&](int ms) {
        if (ms >= 0 && (next < 0 || ms < next)) next = ms;
    };
    for (Field &f : fields_) soonest(f.window->maintain());
    if (startDue_) {
        startDue_ = false;
        // A window made anew must be known to the server before its copy looks it up.
        XSync(connection_.display(), False);
        for (Field &f : fields_)
            if (f.startAtOnce) start(f, now);
    }
    if (copies_) soonest(copies_->superviseFields(now));
    return next;
}

MonitorFields::~MonitorFields()
{
    for (Field &f : fields_) end(f);
    fields_.clear(); // the windows
    XFlush(connection_.display());
    // The copies see their windows go and end by themselves.
    if (copies_) copies_->awaitEndedFields();
}

} // namespace platform::x11

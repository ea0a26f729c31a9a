#include "x11_backend.h"

#include <poll.h>
#include <time.h>

#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/png_writer.h"
#include "backend/scale.h"
#include "backend/update_rects.h"
#include "core/lifecycle.h"
#include "gdi/bitmap.h"
#include "screen_locker.h"

namespace platform {

std::unique_ptr<Backend> makeX11Backend(const Options &options, std::string &error)
{
    return x11::X11Backend::connect(options, error);
}

namespace x11 {

namespace {

// Input already read is handed over at every look; the socket itself is
// read at most this often when the program only peeks (between flakes).
constexpr uint32_t peekReadIntervalMs = 5;

// What one image request costs (the server's work and the program's), in
// display pixels it could send instead.
constexpr long requestPixels = 1024;

// The changed boxes are joined where that costs less than another request.
long slackFor(int scale)
{
    return requestPixels / (long(scale) * scale);
}

std::string missingDisplayMessage(const std::string &requested)
{
    std::string name = displayName(requested);
    if (name.empty())
        return "cannot open the X display: DISPLAY is not set; use --headless to run without a display";
    return "cannot open the X display '" + name +
           "' (is DISPLAY set and the X server running?); use --headless to run without a display";
}

// FRIMA_X11_NO_SHM=1 takes the path of a server on another machine (tests, comparisons).
bool sharedMemoryWanted()
{
    const char *no = std::getenv("FRIMA_X11_NO_SHM");
    return !no || std::strcmp(no, "1") != 0;
}

// XWayland: the grabs hold the X clients only, so the saver locks nothing.
bool underWayland(Display *d)
{
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    int opcode = 0, event = 0, error = 0;
    return (wayland && *wayland) || XQueryExtension(d, "XWAYLAND", &opcode, &event, &error);
}

bool trueColour(const Visual *v)
{
    return v->c_class == TrueColor || v->c_class == DirectColor;
}

bool saverCommandLine(const std::string &line)
{
    return line == "/s" || line == "-s" || line == "s" || line == "/S" || line == "-S" || line == "S";
}

uint32_t monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint32_t(uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u);
}

// Another program's grab that has kept the saver from both grabs this long
// since it started is a locker's, not a menu held open: the saver gives up.
constexpr uint32_t foreignGrabMs = 5000;
// Monitors defined with xrandr --setmonitor come and go without an event:
// in saver mode they are looked at this often, at a wakeup for the timer
// when one comes within the slack, else at one of their own (a monitor
// added shows the desktop for no more than about half a second).
constexpr uint32_t monitorLookMs = 250;
constexpr uint32_t monitorLookSlackMs = 100;

} // namespace

X11Backend::X11Backend(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)), pointer_(*connection_)
{
}

X11Backend::~X11Backend() = default;

std::unique_ptr<X11Backend> X11Backend::connect(const Options &options, std::string &error)
{
    auto connection = std::make_unique<Connection>(options.displayName);
    if (!connection->ok()) {
        error = missingDisplayMessage(options.displayName);
        return nullptr;
    }
    auto target = hostTargetFor(options, std::getenv("XSCREENSAVER_WINDOW"));
    if (auto *e = std::get_if<HostTargetError>(&target)) {
        error = e->message;
        return nullptr;
    }
    if (std::holds_alternative<std::monostate>(target) && saverCommandLine(options.commandLine))
        if (auto why = screenHeldByAnother(*connection)) {
            error = *why;
            return nullptr;
        }
    std::unique_ptr<X11Backend> b(new X11Backend(std::move(connection)));
    // Copies of the saver on other monitors are told a tick count of their own.
    if (options.clock) b->clockOffset_ = options.clock - monotonicMs();
    b->requestedScale_ = options.scale;
    if (auto *host = std::get_if<HostTarget>(&target)) {
        if (!b->setUpHost(*host, options, error)) return nullptr;
    } else {
        b->setUpDesktop(options);
    }
    if (!b->uploader_ || !b->uploader_->ok()) {
        error = "the X display needs a true-colour visual of 16, 24 or 32 bits per pixel";
        return nullptr;
    }
    b->stats_.sharedMemory = b->uploader_->sharedMemory();
    return b;
}

void X11Backend::setUpDesktop(const Options &options)
{
    Connection &c = *connection_;
    Display *d = c.display();
    // The program's screen is the primary monitor; the others get fields of their own.
    monitors_ = listMonitors(d);
    const Rect &primary = monitors_.front().area;
    origin_ = Point{primary.left, primary.top};
    displayWidth_ = primary.width();
    displayHeight_ = primary.height();
    scale_ = chooseScale(options.scale, displayWidth_, displayHeight_);
    width_ = displayWidth_ / scale_;
    height_ = displayHeight_ / scale_;
    cursors_ = std::make_unique<Cursors>(c);
    visual_ = DefaultVisual(d, c.screen());
    depth_ = DefaultDepth(d, c.screen());
    uploaderWidest_ = width_ * scale_;
    if (trueColour(visual_))
        uploader_ = std::make_unique<Uploader>(c, visual_, depth_, uploaderWidest_, scale_, stats_,
                                               sharedMemoryWanted());
    desktop_ = std::make_unique<DesktopWindows>(c, *cursors_, scale_, origin_);
    // Screens and monitors that change size, come and go.
    int errorBase = 0;
    if (XRRQueryExtension(d, &randrEvents_, &errorBase)) {
        for (int s = 0; s < ScreenCount(d); ++s)
            XRRSelectInput(d, RootWindow(d, s), RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask |
                                                    RROutputChangeNotifyMask);
    } else {
        randrEvents_ = -1;
    }
    monitorWatch_ = std::make_unique<MonitorWatch>(c);
}

bool X11Backend::setUpHost(const HostTarget &target, const Options &options, std::string &error)
{
    Connection &c = *connection_;
    ::Window window = target.root ? c.root() : ::Window(target.window);
    XWindowAttributes a{};
    {
        ErrorTrap trap(c);
        Status got = XGetWindowAttributes(c.display(), window, &a);
        if (trap.failed() || !got) {
            char text[96];
            std::snprintf(text, sizeof text, "there is no window 0x%lx on the X display", target.window);
            error = text;
            return false;
        }
    }
    if (!trueColour(a.visual)) {
        error = "the window to draw into needs a true-colour visual";
        return false;
    }
    displayWidth_ = a.width;
    displayHeight_ = a.height;
    scale_ = chooseScale(options.scale, displayWidth_, displayHeight_);
    width_ = displayWidth_ / scale_;
    height_ = displayHeight_ / scale_;
    // Only what the host window shows matters; input and locking are the host's.
    XSelectInput(c.display(), window, ExposureMask | StructureNotifyMask);
    host_ = Surface{window, Rect{0, 0, width_, height_}, false};
    visual_ = a.visual;
    depth_ = a.depth;
    uploaderWidest_ = width_ * scale_;
    uploader_ = std::make_unique<Uploader>(c, visual_, depth_, uploaderWidest_, scale_, stats_, sharedMemoryWanted());
    return true;
}

void X11Backend::resizeScreen(int displayWidth, int displayHeight, std::vector<InputEvent> &out)
{
    const int oldScale = scale_;
    displayWidth_ = displayWidth;
    displayHeight_ = displayHeight;
    scale_ = chooseScale(requestedScale_, displayWidth_, displayHeight_);
    width_ = std::max(1, displayWidth_ / scale_);
    height_ = std::max(1, displayHeight_ / scale_);
    if (scale_ != oldScale || width_ * scale_ > uploaderWidest_) {
        uploaderWidest_ = width_ * scale_;
        uploader_ = std::make_unique<Uploader>(*connection_, visual_, depth_, uploaderWidest_, scale_, stats_,
                                               sharedMemoryWanted());
    }
    if (host_) host_->area = Rect{0, 0, width_, height_};
    if (fullScreen_)
        fullScreen_->reshape(Rect::ofSize(origin_.x, origin_.y, displayWidth_, displayHeight_),
                             Rect{0, 0, width_, height_});
    out.push_back(InputEvent{InputEvent::Kind::ScreenSize, Point{width_, height_}});
}

bool X11Backend::watchingMonitors() const
{
    return fullScreen_ && fullScreen_->shown() && monitorWatch_ && monitorWatch_->needed();
}

void X11Backend::lookAtMonitors(uint32_t now)
{
    lastMonitorLook_ = now;
    monitorWatch_->ask();
}

void X11Backend::followMonitors(std::vector<InputEvent> &out)
{
    // The configuration dialog's windows stay where and as large as they are.
    if (!fullScreen_) return;
    std::vector<Monitor> now = listMonitors(connection_->display());
    if (now == monitors_) return;
    monitors_ = std::move(now);
    const Rect &primary = monitors_.front().area;
    origin_ = Point{primary.left, primary.top};
    if (primary.width() != displayWidth_ || primary.height() != displayHeight_)
        resizeScreen(primary.width(), primary.height(), out);
    else
        fullScreen_->reshape(primary, Rect{0, 0, width_, height_});
    if (!fullScreen_->shown()) return;
    const std::vector<Monitor> others(monitors_.begin() + 1, monitors_.end());
    if (fields_)
        fields_->update(others, this->now());
    else if (!others.empty())
        fields_ = std::make_unique<MonitorFields>(*connection_, *cursors_, others,
                                                  platform_ ? platform_->fieldSupervisor() : nullptr, this->now());
}

bool X11Backend::open(BackendHost &host, std::string &)
{
    platform_ = &host;
    return true;
}

std::string X11Backend::displayKey() const
{
    // Every screen of a display is one desktop: ":1.1" and ":1" are the same.
    std::string name = DisplayString(connection_->display());
    auto colon = name.rfind(':');
    if (auto dot = name.find('.', colon == std::string::npos ? 0 : colon); dot != std::string::npos)
        name.erase(dot);
    return name;
}

uint32_t X11Backend::now()
{
    return monotonicMs() + clockOffset_;
}

// --- Showing the screen ----------------------------------------------------

std::vector<Surface> X11Backend::surfaces() const
{
    if (host_) return {*host_};
    if (fullScreen_ && fullScreen_->shown()) return {fullScreen_->surface()};
    return desktop_ ? desktop_->surfaces() : std::vector<Surface>{};
}

const Surface *X11Backend::surfaceOf(::Window w) const
{
    if (host_) return host_->window == w ? &*host_ : nullptr;
    if (desktop_)
        if (const Surface *s = desktop_->find(w)) return s;
    return nullptr;
}

void X11Backend::present(const Bitmap &screen, const Region &changed, long changedPixels)
{
    const bool whole = changed.area() == long(width_) * height_;
    const std::vector<Surface> shown = surfaces();
    if (shown.empty() || changed.empty()) return;
    const std::vector<Rect> rects = updateRects(changed, slackFor(scale_));
    ++stats_.presents;
    const uint64_t before = stats_.imageBytes;
    for (const Surface &s : shown)
        for (const Rect &r : rects) {
            Rect part = r.intersect(s.area);
            if (part.empty()) continue;
            if (!whole) stats_.sentPixels += uint64_t(part.width()) * part.height();
            uploader_->show(s.window, screen, part,
                            Point{(part.left - s.area.left) * scale_, (part.top - s.area.top) * scale_});
        }
    uploader_->finish();
    if (whole) {
        ++stats_.fullPresents;
        stats_.fullBytes += stats_.imageBytes - before;
    } else {
        stats_.changedPixels += uint64_t(changedPixels);
    }
}

void X11Backend::exposed(const Surface &s, const XExposeEvent &e)
{
    if (!platform_) return;
    Rect part{s.area.left + floorDivide(e.x, scale_), s.area.top + floorDivide(e.y, scale_),
              s.area.left + ceilDivide(e.x + e.width, scale_), s.area.top + ceilDivide(e.y + e.height, scale_)};
    // The program's screen may not have taken a new size yet.
    const Bitmap &screen = platform_->screen();
    part = part.intersect(s.area).intersect(Rect{0, 0, screen.width(), screen.height()});
    if (part.empty()) return;
    uint64_t before = stats_.imageBytes;
    uploader_->show(s.window, screen, part,
                    Point{(part.left - s.area.left) * scale_, (part.top - s.area.top) * scale_});
    uploader_->finish();
    stats_.exposeBytes += stats_.imageBytes - before;
}

void X11Backend::windowsChanged(const std::vector<TopLevelWindow> &topFirst)
{
    if (host_) return; // the host's window shows the whole screen whatever the program does
    bool saver = false;
    for (const TopLevelWindow &t : topFirst) saver = saver || t.coversScreen;
    if (saver && lockRequired_ && !fullScreen_ && underWayland(connection_->display())) {
        std::fputs("frima: protected saver mode refused: the X11 driver cannot lock a Wayland session "
                   "(XWayland); use the native driver, --display-driver wayland\n",
                   stderr);
        stopProgram(2);
    }
    if (saver) {
        desktop_->update({});
        if (!fullScreen_)
            fullScreen_ = std::make_unique<FullScreenWindow>(
                *connection_, *cursors_, Rect::ofSize(origin_.x, origin_.y, displayWidth_, displayHeight_),
                Rect{0, 0, width_, height_});
        fullScreen_->setCursorVisible(cursorVisible_);
        fullScreen_->show(now());
        if (!serverSaver_) serverSaver_ = std::make_unique<ServerSaverSuspension>(*connection_);
        if (!fields_ && monitors_.size() > 1)
            fields_ = std::make_unique<MonitorFields>(
                *connection_, *cursors_, std::vector<Monitor>(monitors_.begin() + 1, monitors_.end()),
                platform_ ? platform_->fieldSupervisor() : nullptr, now());
    } else {
        fields_.reset();
        serverSaver_.reset();
        if (fullScreen_) fullScreen_->hide();
        desktop_->update(topFirst);
    }
}

void X11Backend::cursorVisibility(bool visible)
{
    cursorVisible_ = visible;
    if (fullScreen_) fullScreen_->setCursorVisible(visible);
    if (desktop_) desktop_->setCursorVisible(visible);
}

void X11Backend::cursorMoved(Point p)
{
    if (host_) return;
    // The middle of the display pixels that show the screen pixel.
    pointer_.warp(Point{origin_.x + p.x * scale_ + scale_ / 2, origin_.y + p.y * scale_ + scale_ / 2});
}

void X11Backend::collect(std::vector<InputEvent> &out, bool reading)
{
    Display *d = connection_->display();
    int queued = XEventsQueued(d, reading ? QueuedAfterFlush : QueuedAlready);
    for (bool answersTaken = !reading;;) {
        while (queued > 0) {
            XEvent e;
            XNextEvent(d, &e);
            handle(e, out);
            queued = XEventsQueued(d, QueuedAlready);
        }
        if (answersTaken) break;
        answersTaken = true;
        // Answers to grabs asked for without waiting come in the same reads
        // as events.  Looking for one not come yet reads the socket again,
        // and what that brought waits for Xlib to take it now.
        if (!fullScreen_ || !fullScreen_->takeGrabAnswers()) break;
        queued = XEventsQueued(d, QueuedAfterReading);
    }
    if (monitorsChanged_) {
        monitorsChanged_ = false;
        followMonitors(out);
    }
    reportFocus(out);
    releaseHeldInput(out);
}

void X11Backend::poll(std::vector<InputEvent> &out)
{
    uint32_t t = now();
    bool reading = t - lastRead_ >= peekReadIntervalMs;
    if (reading) lastRead_ = t;
    collect(out, reading);
}

bool X11Backend::wait(std::optional<uint32_t> deadline, std::vector<InputEvent> &out)
{
    Display *d = connection_->display();
    for (;;) {
        collect(out, false);
        if (stopped_) return false;
        if (!out.empty()) return true;
        int timeout = -1;
        const uint32_t t = now();
        if (deadline) {
            int32_t left = int32_t(*deadline - t);
            if (left <= 0) {
                // Questions asked now are answered while the program draws.
                if (fullScreen_) fullScreen_->awake(t);
                bool asked = uploader_ && uploader_->awake();
                if (watchingMonitors() && t - lastMonitorLook_ >= monitorLookMs) {
                    lookAtMonitors(t);
                    asked = true;
                }
                if (asked) XFlush(d);
                return true;
            }
            timeout = left;
        }
        auto soonest = [&](int ms) {
            if (ms >= 0 && (timeout < 0 || ms < timeout)) timeout = ms;
        };
        if (fullScreen_) {
            soonest(fullScreen_->maintain(t));
            if (fullScreen_->grabsRefusedSinceShown(t) >= foreignGrabMs) {
                std::fputs("frima: another program has held the keyboard or the pointer since the saver started "
                           "(a screen locker?): not covering the screen over it\n",
                           stderr);
                stopStatus_ = 2;
                stopped_ = true;
                return false;
            }
            releaseHeldInput(out);
            if (!out.empty()) return true;
        }
        if (fields_) soonest(fields_->maintain(t));
        if (watchingMonitors()) {
            if (monitorWatch_->changed()) {
                followMonitors(out);
                if (!out.empty()) return true;
            }
            if (t - lastMonitorLook_ >= monitorLookMs + monitorLookSlackMs) lookAtMonitors(t);
            soonest(int(monitorLookMs + monitorLookSlackMs - (t - lastMonitorLook_)));
        }
        XFlush(d);
        if (XEventsQueued(d, QueuedAlready) > 0) continue;
        pollfd fds[2] = {{connection_->fd(), POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
        int n = ::poll(fds, signals_.fd() >= 0 ? 2 : 1, timeout);
        if (n > 0 && (fds[1].revents & POLLIN)) {
            if (int signal = signals_.arrived()) {
                stopSignal_ = signal;
                stopped_ = true;
                return false;
            }
        }
        if (n > 0 && fds[0].revents) {
            lastRead_ = now();
            collect(out, true);
        }
    }
}

void X11Backend::finish(int)
{
    if (const char *s = std::getenv("FRIMA_X11_STATS"); s && std::strcmp(s, "1") == 0) {
        if (uploader_) stats_.stagingBytes = uploader_->stagingBytes();
        stats_.print(stderr);
    }
    // The screen as the windows last showed it, for tests that read them back.
    if (const char *file = std::getenv("FRIMA_X11_SNAPSHOT"); file && *file && platform_) {
        std::string error;
        if (!writePng(file, platform_->screen(), error)) std::fprintf(stderr, "frima: snapshot %s: %s\n", file, error.c_str());
    }
    // Windows go before the connection; the server would drop them with it
    // anyway, but the grabs end at once this way.
    fields_.reset();
    serverSaver_.reset();
    fullScreen_.reset();
    desktop_.reset();
    uploader_.reset();
    cursors_.reset();
    if (connection_) XSync(connection_->display(), False);
    connection_.reset();
    // A host stops its display mode with a signal and takes an ordinary
    // exit for a failure: the program ends by the signal, as a hack does.
    if (host_ && stopSignal_) {
        std::fflush(nullptr);
        StopSignals::endBy(stopSignal_);
    }
}

} // namespace x11
} // namespace platform

#include "web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>

#include "backend/scale.h"
#include "backend/update_rects.h"
#include "page_events.h"
#include "core/context.h"
#include "core/secrets/wipe.h"
#include "gdi/bitmap.h"

// The page's side of the driver lives in page_driver.js (the object
// frimaDriver); these are the only calls that cross.
// clang-format off
EM_JS(double, frima_page_setting, (int which), { return frimaDriver.setting(which); });
EM_JS(void, frima_page_open, (int width, int height, int scale), { frimaDriver.open(width, height, scale); });
EM_JS(double, frima_page_now, (), { return performance.now(); });
EM_JS(int, frima_page_take_event, (int *out), { return frimaDriver.takeEvent(out); });
EM_ASYNC_JS(void, frima_page_wait, (int timeoutMs), { await frimaDriver.waitForInput(timeoutMs); });
EM_JS(void, frima_page_put, (const uint32_t *rgba, int width, int height, const int *rects, int count, int changed),
      { frimaDriver.put(rgba, width, height, rects, count, changed); });
EM_JS(void, frima_page_cursor, (int visible), { frimaDriver.cursor(visible); });
EM_JS(void, frima_page_window, (int handle, int left, int top, int right, int bottom, int active, int coversScreen,
                                const char *title), {
    frimaDriver.window(handle, left, top, right, bottom, active, coversScreen, title);
});
EM_JS(void, frima_page_windows_shown, (), { frimaDriver.windowsShown(); });
EM_JS(void, frima_page_held, (double clock), { frimaDriver.held(clock); });
EM_JS(void, frima_page_ended, (int exitCode), { frimaDriver.ended(exitCode); });
EM_JS(int, frima_page_store, (const char *name, const char *bytes, int size),
      { return frimaDriver.store(name, bytes, size); });
// clang-format on

namespace platform {

std::unique_ptr<Backend> makeWebBackend(const Options &, std::string &)
{
    // The numbers follow frimaDriver.setting in page_driver.js.
    web::PageSettings s;
    // Whole numbers; a negative one stands for "not given".
    auto setting = [](int which) { return frima_page_setting(which); };
    // Negative settings become 0, which for the scale and screen size selects the automatic rule
    // in open.
    auto size = [&](int which) { return int(std::clamp(setting(which), 0.0, 8192.0)); };
    // The cap comes before the cast because converting a double beyond the range of uint32_t is
    // undefined.
    auto clock = [&](int which) -> std::optional<uint32_t> {
        const double v = setting(which);
        if (v < 0) return std::nullopt;
        return uint32_t(std::min(v, 4294967295.0));
    };
    s.displayWidth = size(0);
    s.displayHeight = size(1);
    s.scale = int(std::clamp(setting(2), 0.0, 16.0));
    s.screenWidth = size(3);
    s.screenHeight = size(4);
    s.steppedClock = clock(5);
    s.holdAfterMs = clock(6);
    return std::make_unique<web::WebBackend>(s);
}

namespace web {

namespace {

// Fields of one event as takeEvent writes them.
enum Field { KindField, XField, YField, ButtonField, KeyField, CharacterField, RepeatField, FieldCount };

} // namespace

WebBackend::WebBackend(const PageSettings &settings) : settings_(settings) {}

bool WebBackend::open(BackendHost &host, std::string &error)
{
    host_ = &host;
    const int w = std::max(1, settings_.displayWidth), h = std::max(1, settings_.displayHeight);
    if (settings_.screenWidth > 0 && settings_.screenHeight > 0) {
        width_ = settings_.screenWidth;
        height_ = settings_.screenHeight;
        scale_ = std::max(1, settings_.scale);
    } else {
        scale_ = chooseScale(settings_.scale, w, h);
        width_ = w / scale_;
        height_ = h / scale_;
    }
    if (width_ < 1 || height_ < 1) {
        error = "the page has no room for the screen";
        return false;
    }
    frima_page_open(width_, height_, scale_);
    return true;
}

uint32_t WebBackend::now()
{
    if (settings_.steppedClock) return *settings_.steppedClock + elapsed_;
    // Going through uint64_t makes the clock wrap modulo 2^32 after about 49.7 days; a direct cast
    // from such a double would be undefined.
    return uint32_t(uint64_t(frima_page_now()));
}

void WebBackend::poll(std::vector<InputEvent> &out)
{
    int f[FieldCount];
    const WipeOnExit wipeFields(f); // a typed character may be part of a password
    while (frima_page_take_event(f)) {
        const std::optional<InputEvent::Kind> kind = kindFromPage(f[KindField]);
        if (!kind) continue;
        InputEvent e;
        e.kind = *kind;
        e.position = Point{f[XField], f[YField]};
        e.button = f[ButtonField];
        e.virtualKey = f[KeyField];
        e.character = char(f[CharacterField]);
        e.repeat = f[RepeatField] != 0;
        out.push_back(e);
    }
}

// Returns true on input or once the deadline is reached. Events already in out end the wait at
// once. Under a held clock or without a deadline, input is the one way out of the loop.
bool WebBackend::wait(std::optional<uint32_t> deadline, std::vector<InputEvent> &out)
{
    for (;;) {
        poll(out);
        if (!out.empty()) return true;
        if (settings_.steppedClock) {
            // The browser gets its turn (input, painting) before the clock moves on.
            if (!deadline || held_) {
                frima_page_wait(-1);
                continue;
            }
            // The deadline as milliseconds since the start; unsigned subtraction stays right when
            // the clock wraps.
            const uint32_t due = *deadline - *settings_.steppedClock;
            // With start 1000, hold 500 and deadline 1700, due is 700, past the hold by 200: the
            // clock stops at 1500 and the deadline is not reported.
            if (settings_.holdAfterMs && int32_t(due - *settings_.holdAfterMs) > 0) {
                held_ = true;
                elapsed_ = *settings_.holdAfterMs;
                frima_page_held(now());
                continue;
            }
            frima_page_wait(0);
            poll(out);
            // A deadline already behind the clock leaves it alone, so time does not run backwards.
            // Input from the turn just given is returned together with the step.
            if (int32_t(due - elapsed_) > 0) elapsed_ = due;
            return true;
        }
        int timeout = -1;
        if (deadline) {
            // The signed difference handles a wrap between now and the deadline. It is computed
            // afresh on each pass, so an early wake-up without input waits just for the remainder.
            const int32_t left = int32_t(*deadline - now());
            if (left <= 0) return true;
            timeout = left;
        }
        frima_page_wait(timeout);
    }
}

// Changed boxes are joined where that draws no more than this many pixels
// more: a putImageData call costs about as much as that many pixels.
constexpr long joinSlack = 1024;

// A colour 0x00RRGGBB as the canvas keeps it: the bytes R, G, B, A in memory.
static uint32_t canvasPixel(uint32_t rgb)
{
    return 0xFF000000u | (rgb & 0x0000FF00u) | ((rgb & 0xFFu) << 16) | ((rgb >> 16) & 0xFFu);
}

void WebBackend::present(const Bitmap &screen, const Region &changed, long changedPixels)
{
    // The canvas's pixels are kept here too; only the rectangles of changed
    // pixels are converted and drawn.
    const std::size_t width = std::size_t(screen.width());
    const std::size_t pixels = width * std::size_t(screen.height());
    std::vector<Rect> rects;
    if (canvas_.size() != pixels) {
        canvas_.assign(pixels, 0);
        rects.push_back(Rect{0, 0, screen.width(), screen.height()});
    } else {
        rects = updateRects(changed, joinSlack);
    }
    if (rects.empty()) return;
    // The screen names its colours by index: each index is converted once.
    const bool indexed = screen.storage() == Bitmap::Storage::Indices;
    if (indexed) {
        const ColourTable &table = screen.table();
        for (int i = 0; i < table.size(); ++i) lookup_[std::size_t(i)] = canvasPixel(table.colour(i));
    }
    corners_.clear();
    // Plain pointers in the loops: the size-optimised build calls even
    // operator[] of a container rather than inline it.
    const uint32_t *lookup = lookup_.data();
    uint32_t *canvas = canvas_.data();
    for (const Rect &r : rects) {
        const std::size_t n = std::size_t(r.width());
        for (int y = r.top; y < r.bottom; ++y) {
            uint32_t *out = canvas + std::size_t(y) * width + std::size_t(r.left);
            if (indexed) {
                const uint8_t *in = screen.indices(y) + r.left;
                for (std::size_t i = 0; i < n; ++i) out[i] = lookup[in[i]];
            } else {
                screen.rgbRow(y, r.left, r.width(), out);
                for (std::size_t i = 0; i < n; ++i) out[i] = canvasPixel(out[i]);
            }
        }
        corners_.insert(corners_.end(), {r.left, r.top, r.width(), r.height()});
    }
    frima_page_put(canvas_.data(), screen.width(), screen.height(), corners_.data(), int(rects.size()),
                   int(std::min<long>(changedPixels, INT32_MAX)));
}

void WebBackend::cursorVisibility(bool visible) { frima_page_cursor(visible ? 1 : 0); }

// Sends one call per window, topmost first; the closing call marks the list as complete, even when
// it is empty.
void WebBackend::windowsChanged(const std::vector<TopLevelWindow> &topFirst)
{
    for (const TopLevelWindow &w : topFirst)
        frima_page_window(w.handle, w.rect.left, w.rect.top, w.rect.right, w.rect.bottom, w.active, w.coversScreen,
                          w.title.c_str());
    frima_page_windows_shown();
}

void WebBackend::finish(int exitCode) { frima_page_ended(exitCode); }

bool WebBackend::keepProfileFile(const std::string &name, const std::string &bytes)
{
    return frima_page_store(name.c_str(), bytes.data(), int(bytes.size())) != 0;
}

} // namespace web
} // namespace platform

// One edge (0 left, 1 top, 2 right, 3 bottom) of a control of the active
// window; -1 when there is none.  The page calls it while the program waits,
// so it only reads.
extern "C" EMSCRIPTEN_KEEPALIVE int frima_control_edge(int id, int edge)
{
    // The cast gives null for another kind of backend or none, which leads to an empty rectangle
    // and -1.
    auto *web = dynamic_cast<platform::web::WebBackend *>(platform::context().backend.get());
    const platform::Rect r = web ? web->controlRect(id) : platform::Rect{};
    if (r.empty()) return -1;
    const int edges[] = {r.left, r.top, r.right, r.bottom};
    return edge >= 0 && edge < 4 ? edges[edge] : -1;
}

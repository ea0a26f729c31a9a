// The browser driver: the screen on a canvas of the page, the page's pointer
// and keyboard as the program's input, the browser's clock for GetTickCount.
// Blocking waits suspend the program (Asyncify) and hand the browser back its
// event loop until input arrives or the next timer is due.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backend.h"
#include "core/control_finder.h"
#include "core/options.h"
#include "core/profile_mirror.h"
#include "core/run_results.h"

namespace platform {

std::unique_ptr<Backend> makeWebBackend(const Options &, std::string &error);

namespace web {

// What the page asks for, read from its address (see page.js).
struct PageSettings {
    int displayWidth = 640;  // device pixels the canvas may take
    int displayHeight = 480;
    int scale = 0;           // 0: the X11 driver's automatic rule
    int screenWidth = 0;     // 0: the display divided by the scale
    int screenHeight = 0;
    // Test hook: a clock that starts here and jumps to each due timer, as the
    // headless driver's does, and holds still once it would pass holdAfterMs.
    std::optional<uint32_t> steppedClock;
    std::optional<uint32_t> holdAfterMs;
};

class WebBackend : public Backend, public RunResults, public ProfileMirror {
public:
    explicit WebBackend(const PageSettings &);

    bool open(BackendHost &host, std::string &error) override;
    int screenWidth() const override { return width_; }
    int screenHeight() const override { return height_; }
    uint32_t now() override;
    void poll(std::vector<InputEvent> &out) override;
    bool wait(std::optional<uint32_t> deadline, std::vector<InputEvent> &out) override;
    void present(const Bitmap &screen, const Region &changed, long changedPixels) override;
    void cursorVisibility(bool visible) override;
    void windowsChanged(const std::vector<TopLevelWindow> &topFirst) override;
    void finish(int exitCode) override;
    bool keepProfileFile(const std::string &name, const std::string &bytes) override;
    int stopStatus() const override { return 0; }

    // Screen rectangle of the control with this id in the active window (the
    // page's test hook, as the headless scripts' "click #id").
    Rect controlRect(int id) const
    {
        auto *controls = dynamic_cast<ControlFinder *>(host_);
        return controls ? controls->controlRect(id) : Rect{};
    }

private:
    PageSettings settings_;
    BackendHost *host_ = nullptr;
    int width_ = 0, height_ = 0, scale_ = 1;
    uint32_t elapsed_ = 0;           // stepped clock: ms since the start
    bool held_ = false;              // stepped clock: stopped at holdAfterMs
    // The canvas's pixels (the bytes R, G, B, A each), the rectangles of a
    // present (left, top, width, height each), and the screen's colour
    // indices as canvas pixels.
    std::vector<uint32_t> canvas_;
    std::vector<int> corners_;
    std::array<uint32_t, 256> lookup_{};
};

} // namespace web
} // namespace platform

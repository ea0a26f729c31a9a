// A display for tests in one process: a clock that only moves when told to
// (or when the queue waits for its next timer) and no input of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/backend.h"

namespace support {

class ClockBackend : public platform::Backend {
public:
    explicit ClockBackend(uint32_t start = 1000) : clock(start) {}

    bool open(platform::BackendHost &, std::string &) override { return true; }
    int screenWidth() const override { return 320; }
    int screenHeight() const override { return 240; }
    uint32_t now() override { return clock; }
    void poll(std::vector<platform::InputEvent> &) override {}
    // Waiting jumps to the deadline; with none, nothing could ever come.
    bool wait(std::optional<uint32_t> deadline, std::vector<platform::InputEvent> &) override
    {
        if (!deadline) return false;
        clock = *deadline;
        return true;
    }
    void present(const platform::Bitmap &, const platform::Region &, long) override {}

    uint32_t clock;
};

} // namespace support

// Message trace for tests (--trace FILE): one line for every message a window
// procedure receives, and for the few platform events tests look at.  Keyboard
// parameters are never written, and nothing that concerns a password field
// (the window manager leaves those messages out), so that neither a typed
// password nor its length can be read from the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

class Tracer {
public:
    explicit Tracer(const std::string &path);
    ~Tracer();
    Tracer(const Tracer &) = delete;
    Tracer &operator=(const Tracer &) = delete;
    // False when the file could not be opened for writing, or a write to it
    // failed (a file that takes no data fails at once); error() says why.
    bool ok() const { return file_ != nullptr && error_.empty(); }
    const std::string &error() const { return error_; }

    // how: 'S' sent, 'P' dispatched from the queue.
    void message(char how, const std::string &window, unsigned message, uint16_t wParam, intptr_t lParam);
    void result(const std::string &window, unsigned message, intptr_t result);
    void event(const std::string &text);

    void enter() { ++depth_; }
    void leave() { --depth_; }

private:
    bool writable() const { return file_ && error_.empty(); }
    void checkWrite(bool written);

    std::FILE *file_ = nullptr;
    std::string error_;
    int depth_ = 0;
};

const char *messageName(unsigned message); // "WM_TIMER", or null when unknown

} // namespace platform

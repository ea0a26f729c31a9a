// The program's message queue: posted messages, hardware input turned into
// messages when they are fetched, WM_PAINT and WM_TIMER generated on demand,
// and the idle wait that lets the backend's clock move on.
#pragma once

#include <windows.h>

#include <array>
#include <deque>
#include <optional>
#include <vector>

#include "core/backend.h"

namespace platform {

struct Context;

struct Timer {
    HWND window = 0;
    UINT id = 0;
    uint32_t period = 0;
    uint32_t start = 0;   // when it was set
    uint32_t nextDue = 0; // start + k * period
    TIMERPROC proc = nullptr;
};

class MessageQueue {
public:
    explicit MessageQueue(Context &context);

    void post(const MSG &);
    void postQuit(int code);
    bool peek(MSG &, HWND filter, UINT first, UINT last, bool remove);
    bool get(MSG &, HWND filter, UINT first, UINT last);
    // Blocks until a message is waiting (or the program is stopped).
    void waitForInput();
    // One idle step: shows the screen and waits for input or the next timer.
    void idle();

    UINT setTimer(HWND, UINT id, UINT period, TIMERPROC);
    bool killTimer(HWND, UINT id);
    void forgetWindow(HWND);
    std::optional<uint32_t> nextTimerDue() const;

    // Hardware input
    void pushInput(const InputEvent &);
    Point cursor() const { return cursor_; }
    void setCursor(Point p, bool fromProgram);
    int keyState(int virtualKey) const;
    bool translate(const MSG &);
    const MSG &lastMessage() const { return last_; }

private:
    bool matches(const MSG &, HWND filter, UINT first, UINT last) const;
    bool takeInput(MSG &, bool remove, HWND filter, UINT first, UINT last);
    void dropFirstInput();
    void remember(const MSG &m);
    // Hands the backend's events to pushInput and wipes them.
    void takeEvents(std::vector<InputEvent> &);
    std::optional<MSG> mouseMessage(const InputEvent &, bool commit);
    std::optional<MSG> keyMessage(const InputEvent &, bool commit);
    bool takePaint(MSG &, HWND filter, UINT first, UINT last);
    bool takeTimer(MSG &, bool remove, HWND filter, UINT first, UINT last);
    uint32_t now() const;

    Context &context_;
    std::deque<MSG> posted_;
    std::deque<InputEvent> input_;
    std::vector<Timer> timers_;
    bool quitPosted_ = false;
    int quitCode_ = 0;
    Point cursor_;
    std::optional<Point> newScreenSize_; // taken when the program next waits
    std::array<uint8_t, 256> keys_{};
    MSG last_{};
    // The character that the last key-down removed from the queue types, for TranslateMessage.
    struct PendingCharacter {
        HWND window = 0;
        UINT message = 0;
        WPARAM key = 0;
        char character = 0;
    } pendingCharacter_;
    // Double-click detection
    struct LastClick {
        HWND window = 0;
        int button = -1;
        uint32_t time = 0;
        Point position;
    } lastClick_;
};

MessageQueue &queue();

} // namespace platform

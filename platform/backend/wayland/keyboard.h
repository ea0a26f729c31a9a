// The seat's keyboard as the platform's key input: the compositor's keymap
// through xkbcommon, the compose tables of the user's locale as on X11, and
// key repeat at the rate and delay the compositor gives.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "backend/compose.h"
#include "core/backend.h"

namespace platform::wayland {

class Keyboard {
public:
    Keyboard();
    ~Keyboard();
    Keyboard(const Keyboard &) = delete;
    Keyboard &operator=(const Keyboard &) = delete;

    // wl_keyboard's events.
    void keymap(int fd, uint32_t size);
    void modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    void key(uint32_t key, bool pressed, uint32_t now, std::vector<InputEvent> &out);
    void repeatInfo(int32_t rate, int32_t delay);
    // The keyboard went to another surface or client: keys held go up.
    void left(std::vector<InputEvent> &out);

    // When the held key repeats next (none: no key repeats).
    std::optional<uint32_t> nextRepeat() const;
    // The repeats due by now.
    void repeat(uint32_t now, std::vector<InputEvent> &out);

private:
    std::optional<InputEvent> translate(uint32_t keycode, bool pressed, bool repeat);

    xkb_context *context_ = nullptr;
    xkb_keymap *keymap_ = nullptr;
    xkb_state *state_ = nullptr;
    Composer composer_;
    std::array<int, 256> down_{}; // by keycode: the virtual key held, 0 for none
    int32_t rate_ = 25, delay_ = 600;
    std::optional<uint32_t> repeating_; // keycode of the key that repeats
    uint32_t nextRepeat_ = 0;
};

} // namespace platform::wayland

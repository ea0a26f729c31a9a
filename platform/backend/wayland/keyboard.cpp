/*
 * Turns the compositor's key numbers into the program's key events through an xkb keymap and
 * state. Until a keymap has compiled, key gives nothing. A press goes through translate, which
 * finds virtual key and character, and only then into the xkb state; a key that stays down goes
 * through translate again from repeat. down_ remembers the virtual key each held keycode gave, so
 * that left can release them all.
 */
#include "keyboard.h"

#include <sys/mman.h>
#include <unistd.h>

#include "backend/code_page.h"
#include "backend/keysyms.h"
#include "core/secrets/wipe.h"

namespace platform::wayland {

Keyboard::Keyboard() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

Keyboard::~Keyboard()
{
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

void Keyboard::keymap(int fd, uint32_t size)
{
    void *text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, so the descriptor is closed here, ahead of the early
    // returns below.
    close(fd);
    if (text == MAP_FAILED || !context_) return;
    xkb_keymap *k = xkb_keymap_new_from_string(context_, static_cast<const char *>(text), XKB_KEYMAP_FORMAT_TEXT_V1,
                                               XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!k) return;
    // The old state and keymap go only once the new one has compiled: a keymap that does not
    // compile leaves the keys as they were.
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    keymap_ = k;
    state_ = xkb_state_new(k);
}

void Keyboard::modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)
{
    if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

void Keyboard::repeatInfo(int32_t rate, int32_t delay)
{
    rate_ = rate;
    delay_ = delay;
    // Besides ending the repeat, this keeps repeat() from dividing by a rate of 0.
    if (rate_ <= 0) repeating_.reset();
}

std::optional<InputEvent> Keyboard::translate(uint32_t keycode, bool pressed, bool repeat)
{
    if (!state_ || keycode >= down_.size()) return std::nullopt;
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, keycode);
    auto symAt = [&](xkb_level_index_t level) -> xkb_keysym_t {
        const xkb_keysym_t *syms = nullptr;
        return xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, level, &syms) > 0 ? syms[0]
                                                                                             : XKB_KEY_NoSymbol;
    };
    const xkb_keysym_t typed = xkb_state_key_get_one_sym(state_, keycode);
    // Keysyms are X's numbers: the X11 driver's tables name the keys.
    int vk = typed >= XKB_KEY_KP_Space && typed <= XKB_KEY_KP_Equal ? virtualKeyFor(typed, typed) : 0;
    // Looked up by the unshifted and shifted symbols of the key, not by what it types now, so that
    // Shift does not change which key it is.
    if (!vk) vk = virtualKeyFor(symAt(0), symAt(1));
    Composer::Result sequence = Composer::Result::Pass;
    Keysym composed = 0;
    // Only presses feed the composer; with releases too, each key would count twice in a sequence.
    if (pressed) sequence = composer_.feed(typed, composed);
    if (!vk && sequence == Composer::Result::Composed && ansiCharacterFor(composed)) vk = otherCharacterKey;
    if (!vk) return std::nullopt;

    InputEvent in;
    in.virtualKey = vk;
    if (pressed) {
        in.kind = InputEvent::Kind::KeyDown;
        in.repeat = repeat;
        down_[keycode] = vk;
        // Inside an unfinished sequence neither branch runs: the key goes down with its character
        // left at the default.
        if (sequence == Composer::Result::Composed) {
            in.character = ansiCharacterFor(composed);
        } else if (sequence == Composer::Result::Pass) {
            // Control characters too (Ctrl+letter, Enter, Tab, Esc, Backspace), as X's lookup gives them.
            const uint32_t code = xkb_state_key_get_utf32(state_, keycode);
            in.character = code && code != 0x7F ? ansiOfCodePoint(code) : 0;
        }
    } else {
        in.kind = InputEvent::Kind::KeyUp;
        down_[keycode] = 0;
    }
    return in;
}

void Keyboard::key(uint32_t key, bool pressed, uint32_t now, std::vector<InputEvent> &out)
{
    const uint32_t keycode = key + 8; // evdev numbers to XKB's
    if (!state_) return;
    if (pressed && down_[keycode % down_.size()]) return; // the compositor repeats nothing itself
    // Translated before the state changes, so a key is read with the modifiers held before it.
    if (auto in = translate(keycode, pressed, false)) out.push_back(*in);
    xkb_state_update_key(state_, keycode, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    if (pressed && rate_ > 0 && xkb_keymap_key_repeats(keymap_, keycode)) {
        // The latest press takes over the repeat, and the release of some other key leaves it
        // going.
        repeating_ = keycode;
        nextRepeat_ = now + uint32_t(delay_);
    } else if (!pressed && repeating_ == keycode) {
        repeating_.reset();
    }
}

void Keyboard::left(std::vector<InputEvent> &out)
{
    for (int &vk : down_) {
        if (!vk) continue;
        InputEvent up;
        up.kind = InputEvent::Kind::KeyUp;
        up.virtualKey = vk;
        out.push_back(up);
        vk = 0;
    }
    repeating_.reset();
    composer_.reset();
}

std::optional<uint32_t> Keyboard::nextRepeat() const
{
    if (!repeating_) return std::nullopt;
    return nextRepeat_;
}

void Keyboard::repeat(uint32_t now, std::vector<InputEvent> &out)
{
    // After a long stall the key goes on from now, without a burst.
    if (repeating_ && int32_t(now - nextRepeat_) > 1000) nextRepeat_ = now;
    // The signed difference stays right when the 32-bit clock wraps. At 25 a second the step is
    // 1000 / 25 = 40 ms; above 1000 a second it stays 1 ms, without which the loop would not end.
    while (repeating_ && int32_t(now - nextRepeat_) >= 0) {
        if (auto in = translate(*repeating_, true, true)) out.push_back(*in);
        nextRepeat_ += uint32_t(std::max(1, 1000 / rate_));
    }
}

} // namespace platform::wayland

#include "keyboard.h"

#include <X11/Xutil.h>

#include "backend/keysyms.h"
#include "core/secrets/wipe.h"

namespace platform::x11 {

std::optional<InputEvent> KeyTranslator::translate(XKeyEvent &e, const XEvent *next)
{
    const unsigned keycode = e.keycode & 0xFF;
    const bool press = e.type == KeyPress;
    if (!press && next && next->type == KeyPress && next->xkey.keycode == e.keycode && next->xkey.time == e.time) {
        repeatKeycode_ = int(keycode);
        return std::nullopt;
    }
    char text[8] = {};
    KeySym typed = NoSymbol;
    int length = XLookupString(&e, text, sizeof text, &typed, nullptr);
    // The text may be part of a password: no copy stays on the stack.
    const WipeOnExit wipeText(text);
    KeySym plain = XLookupKeysym(&e, 0), shifted = XLookupKeysym(&e, 1);
    // The keypad follows Num Lock, which the plain keysym does not show.
    int vk = IsKeypadKey(typed) ? keyOfKeysym(typed) : 0;
    if (!vk) vk = virtualKeyFor(plain, shifted);
    Composer::Result sequence = Composer::Result::Pass;
    Keysym composed = 0;
    if (press) sequence = composer_.feed(Keysym(typed), composed);
    // The last key of a sequence types its character whatever key it is.
    if (!vk && sequence == Composer::Result::Composed && ansiCharacterFor(composed)) vk = otherCharacterKey;
    if (!vk) return std::nullopt;

    InputEvent in;
    in.virtualKey = vk;
    if (press) {
        in.kind = InputEvent::Kind::KeyDown;
        in.repeat = repeatKeycode_ == int(keycode) || down_[keycode] != 0;
        down_[keycode] = vk;
        // XLookupString gives Latin-1, which is Windows-1252 from 0xA0 up, and
        // the control characters of Ctrl+letter, Enter, Tab, Esc and Backspace.
        if (sequence == Composer::Result::Composed)
            in.character = ansiCharacterFor(composed);
        else if (sequence != Composer::Result::Pass)
            in.character = 0;
        else if (length == 1 && uint8_t(text[0]) != 0x7F && (uint8_t(text[0]) < 0x80 || uint8_t(text[0]) >= 0xA0))
            in.character = text[0];
        else if (length == 0)
            in.character = ansiCharacterFor(typed);
    } else {
        in.kind = InputEvent::Kind::KeyUp;
        down_[keycode] = 0;
    }
    repeatKeycode_ = -1;
    return in;
}

// Reports releases only. A key that is down now but was not pressed here gets no event, and one
// still held keeps its entry.
std::vector<InputEvent> KeyTranslator::resynchronise(const char keymap[32])
{
    std::vector<InputEvent> out;
    for (unsigned keycode = 0; keycode < down_.size(); ++keycode) {
        // The keymap holds one bit per keycode, lowest bit first: keycode 38 is bit 6 of byte 4.
        const bool pressed = (uint8_t(keymap[keycode / 8]) >> (keycode % 8)) & 1;
        if (!down_[keycode] || pressed) continue;
        InputEvent up;
        up.kind = InputEvent::Kind::KeyUp;
        up.virtualKey = down_[keycode];
        out.push_back(up);
        down_[keycode] = 0;
    }
    repeatKeycode_ = -1;
    // A sequence begun before the focus left must not combine with the next key typed.
    composer_.reset();
    return out;
}

} // namespace platform::x11

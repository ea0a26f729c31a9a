#include "keyboard.h"

#include <windows.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

#include "code_page.h"
#include "core/secrets/wipe.h"

namespace platform::x11 {

namespace {

// Punctuation keys of the US layout, by their unshifted keysym.
constexpr std::array<std::pair<KeySym, int>, 11> punctuation{{
    {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},
    {XK_comma, 0xBC},
    {XK_minus, 0xBD},
    {XK_period, 0xBE},
    {XK_slash, 0xBF},
    {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE},
}};

// Any other key that types a character (accented letters of other layouts).
constexpr int otherCharacterKey = 0xDF;

constexpr std::array<std::pair<KeySym, int>, 39> namedKeys{{
    {XK_BackSpace, VK_BACK},   {XK_Tab, VK_TAB},         {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},  {XK_Escape, VK_ESCAPE},   {XK_space, VK_SPACE},      {XK_Delete, VK_DELETE},
    {XK_KP_Delete, VK_DELETE}, {XK_Insert, VK_INSERT},   {XK_KP_Insert, VK_INSERT}, {XK_Home, VK_HOME},
    {XK_KP_Home, VK_HOME},     {XK_End, VK_END},         {XK_KP_End, VK_END},       {XK_Prior, VK_PRIOR},
    {XK_KP_Prior, VK_PRIOR},   {XK_Next, VK_NEXT},       {XK_KP_Next, VK_NEXT},     {XK_Left, VK_LEFT},
    {XK_KP_Left, VK_LEFT},     {XK_Right, VK_RIGHT},     {XK_KP_Right, VK_RIGHT},   {XK_Up, VK_UP},
    {XK_KP_Up, VK_UP},         {XK_Down, VK_DOWN},       {XK_KP_Down, VK_DOWN},     {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},    {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},       {XK_Meta_L, VK_MENU},     {XK_Meta_R, VK_MENU},      {XK_Caps_Lock, VK_CAPITAL},
    {XK_Num_Lock, VK_NUMLOCK}, {XK_Pause, VK_PAUSE},     {XK_Print, VK_SNAPSHOT},
}};

constexpr std::array<std::pair<KeySym, int>, 7> keypadOperators{{
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},
    {XK_KP_Begin, VK_CLEAR},
}};

template <std::size_t N>
int lookUp(const std::array<std::pair<KeySym, int>, N> &table, KeySym k)
{
    for (const auto &[sym, vk] : table)
        if (sym == k) return vk;
    return 0;
}

// Keysyms of the Latin-2 and other legacy sets that Windows-1252 also holds.
constexpr std::array<std::pair<KeySym, uint16_t>, 8> legacyKeysyms{{
    {XK_EuroSign, 0x20AC},
    {XK_Scaron, 0x0160},
    {XK_scaron, 0x0161},
    {XK_Zcaron, 0x017D},
    {XK_zcaron, 0x017E},
    {XK_OE, 0x0152},
    {XK_oe, 0x0153},
    {XK_Ydiaeresis, 0x0178},
}};

int keyOfKeysym(KeySym k)
{
    if (k >= XK_a && k <= XK_z) return int(k - XK_a + 'A');
    if (k >= XK_A && k <= XK_Z) return int(k);
    if (k >= XK_0 && k <= XK_9) return int(k);
    if (k >= XK_F1 && k <= XK_F12) return int(VK_F1 + (k - XK_F1));
    if (k >= XK_KP_0 && k <= XK_KP_9) return int(VK_NUMPAD0 + (k - XK_KP_0));
    if (int vk = lookUp(namedKeys, k)) return vk;
    if (int vk = lookUp(keypadOperators, k)) return vk;
    return lookUp(punctuation, k);
}

} // namespace

int virtualKeyFor(KeySym plain, KeySym shifted)
{
    // Layouts with the digits on the shifted level (French) still have digit keys.
    if (!(plain >= XK_a && plain <= XK_z) && shifted >= XK_0 && shifted <= XK_9) return int(shifted);
    if (int vk = keyOfKeysym(plain)) return vk;
    if (ansiCharacterFor(plain)) return otherCharacterKey;
    return 0;
}

char ansiCharacterFor(KeySym k)
{
    uint32_t code = 0;
    if ((k >= 0x20 && k <= 0x7E) || (k >= 0xA0 && k <= 0xFF))
        code = uint32_t(k); // Latin-1 keysyms are their own code points
    else if (k >= 0x1000000 && k <= 0x110FFFF)
        code = uint32_t(k - 0x1000000); // Unicode keysyms
    else
        for (const auto &[sym, point] : legacyKeysyms)
            if (sym == k) code = point;
    return code >= 0x20 && code != 0x7F ? ansiOfCodePoint(code) : 0;
}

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
    KeySym composed = NoSymbol;
    if (press) sequence = composer_.feed(typed, composed);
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

std::vector<InputEvent> KeyTranslator::resynchronise(const char keymap[32])
{
    std::vector<InputEvent> out;
    for (unsigned keycode = 0; keycode < down_.size(); ++keycode) {
        const bool pressed = (uint8_t(keymap[keycode / 8]) >> (keycode % 8)) & 1;
        if (!down_[keycode] || pressed) continue;
        InputEvent up;
        up.kind = InputEvent::Kind::KeyUp;
        up.virtualKey = down_[keycode];
        out.push_back(up);
        down_[keycode] = 0;
    }
    repeatKeycode_ = -1;
    composer_.reset();
    return out;
}

} // namespace platform::x11

/*
 * Translates X keysyms into Windows virtual keys and Windows-1252 characters, with 0 for no match.
 * keyOfKeysym works on a single keysym through ranges and tables; virtualKeyFor looks at both
 * levels of a key, calls it, and falls back on ansiCharacterFor for keys that have only a
 * character to offer. Nothing here keeps state.
 */
#include "keysyms.h"

#include <windows.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>
#include <utility>

#include "code_page.h"

namespace platform {

namespace {

// Punctuation keys of the US layout, by their unshifted keysym.
constexpr std::array<std::pair<Keysym, int>, 11> punctuation{{
    {XKB_KEY_semicolon, 0xBA},
    {XKB_KEY_equal, 0xBB},
    {XKB_KEY_comma, 0xBC},
    {XKB_KEY_minus, 0xBD},
    {XKB_KEY_period, 0xBE},
    {XKB_KEY_slash, 0xBF},
    {XKB_KEY_grave, 0xC0},
    {XKB_KEY_bracketleft, 0xDB},
    {XKB_KEY_backslash, 0xDC},
    {XKB_KEY_bracketright, 0xDD},
    {XKB_KEY_apostrophe, 0xDE},
}};

// Several keysyms share a virtual key: left and right modifiers are merged, and keypad navigation
// keys count as the ordinary ones. ISO_Left_Tab is what Shift+Tab usually sends.
constexpr std::array<std::pair<Keysym, int>, 39> namedKeys{{
    {XKB_KEY_BackSpace, VK_BACK},   {XKB_KEY_Tab, VK_TAB},         {XKB_KEY_ISO_Left_Tab, VK_TAB}, {XKB_KEY_Return, VK_RETURN},
    {XKB_KEY_KP_Enter, VK_RETURN},  {XKB_KEY_Escape, VK_ESCAPE},   {XKB_KEY_space, VK_SPACE},      {XKB_KEY_Delete, VK_DELETE},
    {XKB_KEY_KP_Delete, VK_DELETE}, {XKB_KEY_Insert, VK_INSERT},   {XKB_KEY_KP_Insert, VK_INSERT}, {XKB_KEY_Home, VK_HOME},
    {XKB_KEY_KP_Home, VK_HOME},     {XKB_KEY_End, VK_END},         {XKB_KEY_KP_End, VK_END},       {XKB_KEY_Prior, VK_PRIOR},
    {XKB_KEY_KP_Prior, VK_PRIOR},   {XKB_KEY_Next, VK_NEXT},       {XKB_KEY_KP_Next, VK_NEXT},     {XKB_KEY_Left, VK_LEFT},
    {XKB_KEY_KP_Left, VK_LEFT},     {XKB_KEY_Right, VK_RIGHT},     {XKB_KEY_KP_Right, VK_RIGHT},   {XKB_KEY_Up, VK_UP},
    {XKB_KEY_KP_Up, VK_UP},         {XKB_KEY_Down, VK_DOWN},       {XKB_KEY_KP_Down, VK_DOWN},     {XKB_KEY_Shift_L, VK_SHIFT},
    {XKB_KEY_Shift_R, VK_SHIFT},    {XKB_KEY_Control_L, VK_CONTROL}, {XKB_KEY_Control_R, VK_CONTROL}, {XKB_KEY_Alt_L, VK_MENU},
    {XKB_KEY_Alt_R, VK_MENU},       {XKB_KEY_Meta_L, VK_MENU},     {XKB_KEY_Meta_R, VK_MENU},      {XKB_KEY_Caps_Lock, VK_CAPITAL},
    {XKB_KEY_Num_Lock, VK_NUMLOCK}, {XKB_KEY_Pause, VK_PAUSE},     {XKB_KEY_Print, VK_SNAPSHOT},
}};

// KP_Begin is the keypad's 5 with Num Lock off, hence VK_CLEAR.
constexpr std::array<std::pair<Keysym, int>, 7> keypadOperators{{
    {XKB_KEY_KP_Multiply, VK_MULTIPLY},
    {XKB_KEY_KP_Add, VK_ADD},
    {XKB_KEY_KP_Separator, VK_SEPARATOR},
    {XKB_KEY_KP_Subtract, VK_SUBTRACT},
    {XKB_KEY_KP_Decimal, VK_DECIMAL},
    {XKB_KEY_KP_Divide, VK_DIVIDE},
    {XKB_KEY_KP_Begin, VK_CLEAR},
}};

// 0 can mean "not found" because no table entry has a virtual key of 0.
template <std::size_t N>
int lookUp(const std::array<std::pair<Keysym, int>, N> &table, Keysym k)
{
    for (const auto &[sym, vk] : table)
        if (sym == k) return vk;
    return 0;
}

// Keysyms of the Latin-2 and other legacy sets that Windows-1252 also holds.
constexpr std::array<std::pair<Keysym, uint16_t>, 8> legacyKeysyms{{
    {XKB_KEY_EuroSign, 0x20AC},
    {XKB_KEY_Scaron, 0x0160},
    {XKB_KEY_scaron, 0x0161},
    {XKB_KEY_Zcaron, 0x017D},
    {XKB_KEY_zcaron, 0x017E},
    {XKB_KEY_OE, 0x0152},
    {XKB_KEY_oe, 0x0153},
    {XKB_KEY_Ydiaeresis, 0x0178},
}};

} // namespace

// Virtual keys of letters and digits equal their upper-case ASCII codes, so both cases of a letter
// give one key. Function and keypad digits are consecutive in both sets, which makes an offset
// enough: KP_3 gives VK_NUMPAD0 + 3. No keysym is in two of the tables, so their order does not
// matter.
int keyOfKeysym(Keysym k)
{
    if (k >= XKB_KEY_a && k <= XKB_KEY_z) return int(k - XKB_KEY_a + 'A');
    if (k >= XKB_KEY_A && k <= XKB_KEY_Z) return int(k);
    if (k >= XKB_KEY_0 && k <= XKB_KEY_9) return int(k);
    if (k >= XKB_KEY_F1 && k <= XKB_KEY_F12) return int(VK_F1 + (k - XKB_KEY_F1));
    if (k >= XKB_KEY_KP_0 && k <= XKB_KEY_KP_9) return int(VK_NUMPAD0 + (k - XKB_KEY_KP_0));
    if (int vk = lookUp(namedKeys, k)) return vk;
    if (int vk = lookUp(keypadOperators, k)) return vk;
    return lookUp(punctuation, k);
}

// Takes the keysyms of the key without and with Shift. An ampersand with 1 above it gives '1',
// while a plain a..z keeps its letter key whatever is above it.
int virtualKeyFor(Keysym plain, Keysym shifted)
{
    // Layouts with the digits on the shifted level (French) still have digit keys.
    if (!(plain >= XKB_KEY_a && plain <= XKB_KEY_z) && shifted >= XKB_KEY_0 && shifted <= XKB_KEY_9) return int(shifted);
    if (int vk = keyOfKeysym(plain)) return vk;
    // Reached by keys such as é, which no table lists but which still type a character.
    if (ansiCharacterFor(plain)) return otherCharacterKey;
    return 0;
}

// Finds the code point first, then its ANSI byte: keysym 0x10020AC gives 0x20AC and so byte 0x80.
// Characters outside the code page give 0.
char ansiCharacterFor(Keysym k)
{
    uint32_t code = 0;
    if ((k >= 0x20 && k <= 0x7E) || (k >= 0xA0 && k <= 0xFF))
        code = uint32_t(k); // Latin-1 keysyms are their own code points
    else if (k >= 0x1000000 && k <= 0x110FFFF)
        code = uint32_t(k - 0x1000000); // Unicode keysyms
    else
        for (const auto &[sym, point] : legacyKeysyms)
            if (sym == k) code = point;
    // Unicode keysyms can also name control codes, such as 0x1000009 for a tab; these are turned
    // away here, as is an unknown keysym, whose code is still 0.
    return code >= 0x20 && code != 0x7F ? ansiOfCodePoint(code) : 0;
}

} // namespace platform

// Key events of a real server's keymap turned into the platform's key input.
#include <gtest/gtest.h>

#include <windows.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <string>

#include "backend/keysyms.h"
#include "backend/x11/keyboard.h"
#include "x_harness.h"

using namespace platform;
using namespace platform::x11;
using namespace x11test;

namespace {

// The server is needed only for its keymap: the events are built by hand and passed straight to
// the translator, never sent.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        server_ = std::make_unique<XvfbServer>(640, 480);
        if (!server_->ok()) GTEST_SKIP() << server_->failure();
    }

    // The keysym selects the physical key, and state decides what that key types: XK_a with
    // ShiftMask is the A key typing 'A'. The keycode is 0 when the keymap has no such key, and
    // fields not set here stay zero.
    XEvent key(int type, KeySym sym, unsigned state, Time time)
    {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = server_->display();
        e.xkey.keycode = XKeysymToKeycode(server_->display(), sym);
        e.xkey.state = state;
        e.xkey.time = time;
        return e;
    }

    std::unique_ptr<XvfbServer> server_;
};

} // namespace

TEST_F(KeyboardTest, VirtualKeysAndCharacters)
{
    // The virtual key belongs to the key and ignores the modifiers, while the character follows
    // them: XK_1 gives '1' both times, but types '1' or, with Shift, '!'. Control turns 'a' (0x61)
    // into 0x01, its low five bits. A character of 0 means that the key types nothing.
    struct Case {
        KeySym sym;
        unsigned state;
        int virtualKey;
        char character;
    } cases[] = {
        {XK_a, 0, 'A', 'a'},
        {XK_a, ShiftMask, 'A', 'A'},
        {XK_z, LockMask, 'Z', 'Z'},
        {XK_a, ControlMask, 'A', '\x01'},
        {XK_a, Mod1Mask, 'A', 'a'}, // Alt+A types 'a' as a system character
        {XK_1, 0, '1', '1'},
        {XK_1, ShiftMask, '1', '!'},
        {XK_9, ShiftMask, '9', '('},
        {XK_space, 0, VK_SPACE, ' '},
        {XK_Return, 0, VK_RETURN, '\r'},
        {XK_KP_Enter, 0, VK_RETURN, '\r'},
        {XK_Escape, 0, VK_ESCAPE, '\x1B'},
        {XK_BackSpace, 0, VK_BACK, '\b'},
        {XK_Tab, 0, VK_TAB, '\t'},
        {XK_Delete, 0, VK_DELETE, 0},
        {XK_Home, 0, VK_HOME, 0},
        {XK_End, 0, VK_END, 0},
        {XK_Left, 0, VK_LEFT, 0},
        {XK_Up, 0, VK_UP, 0},
        {XK_F1, 0, VK_F1, 0},
        {XK_F12, 0, VK_F12, 0},
        {XK_Shift_L, 0, VK_SHIFT, 0},
        {XK_Shift_R, 0, VK_SHIFT, 0},
        {XK_Control_L, 0, VK_CONTROL, 0},
        {XK_Control_R, 0, VK_CONTROL, 0},
        {XK_Alt_L, 0, VK_MENU, 0},
        {XK_minus, 0, 0xBD, '-'},
        {XK_minus, ShiftMask, 0xBD, '_'},
        {XK_equal, ShiftMask, 0xBB, '+'},
        {XK_comma, 0, 0xBC, ','},
        {XK_period, ShiftMask, 0xBE, '>'},
        {XK_slash, ShiftMask, 0xBF, '?'},
        {XK_semicolon, ShiftMask, 0xBA, ':'},
        {XK_apostrophe, ShiftMask, 0xDE, '"'},
        {XK_bracketleft, 0, 0xDB, '['},
        {XK_backslash, ShiftMask, 0xDC, '|'},
        {XK_bracketright, 0, 0xDD, ']'},
        {XK_grave, ShiftMask, 0xC0, '~'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(XKeysymToString(c.sym) + std::string(" state ") + std::to_string(c.state));
        // A new translator for each case, so that no key remembered as down can turn the next
        // press into a repeat.
        KeyTranslator t;
        XEvent e = key(KeyPress, c.sym, c.state, 1000);
        // Without this a key missing from the keymap would show up as a wrong translation.
        ASSERT_NE(e.xkey.keycode, 0u) << "no such key on the test server";
        auto in = t.translate(e.xkey, nullptr);
        ASSERT_TRUE(in);
        EXPECT_EQ(in->kind, InputEvent::Kind::KeyDown);
        EXPECT_EQ(in->virtualKey, c.virtualKey);
        EXPECT_EQ(in->character, c.character);
        EXPECT_FALSE(in->repeat);
        // No event follows this release, so it has to be reported as a real one.
        XEvent up = key(KeyRelease, c.sym, c.state, 1100);
        auto released = t.translate(up.xkey, nullptr);
        ASSERT_TRUE(released);
        EXPECT_EQ(released->kind, InputEvent::Kind::KeyUp);
        EXPECT_EQ(released->virtualKey, c.virtualKey);
    }
}

TEST_F(KeyboardTest, AutoRepeatPairsBecomeRepeatedKeyDowns)
{
    // One translator for the whole test, since whether a press is a repeat depends on the events
    // before it. The steps must therefore stay in this order.
    KeyTranslator t;
    XEvent press = key(KeyPress, XK_b, 0, 100);
    XEvent release = key(KeyRelease, XK_b, 0, 600);
    XEvent again = key(KeyPress, XK_b, 0, 600); // the server's repeat: same time
    XEvent otherKey = key(KeyPress, XK_c, 0, 600);

    auto first = t.translate(press.xkey, nullptr);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->repeat);
    // A release followed by a press of the same key at the same time is no release.
    EXPECT_FALSE(t.translate(release.xkey, &again));
    // The release before it was swallowed, so the key still counts as down and this press is a
    // repeat. It carries its character all the same, as a held key goes on typing.
    auto repeated = t.translate(again.xkey, nullptr);
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->kind, InputEvent::Kind::KeyDown);
    EXPECT_TRUE(repeated->repeat);
    EXPECT_EQ(repeated->character, 'b');

    // A real release: another key follows, or the same key later.
    XEvent realRelease = key(KeyRelease, XK_b, 0, 700);
    auto up = t.translate(realRelease.xkey, &otherKey);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->kind, InputEvent::Kind::KeyUp);
    // The key went up at 700, so this press at 900 starts anew and is no repeat.
    XEvent pressLater = key(KeyPress, XK_b, 0, 900);
    auto fresh = t.translate(pressLater.xkey, nullptr);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->repeat);
}

// These rules are plain functions of keysyms, so the test needs no server and no fixture.
TEST(KeyboardRules, KeysymsOfOtherLayouts)
{
    // The key's keysyms without and with Shift. Both matter: the French key types an ampersand
    // plainly, and only its shifted 1 shows that it is the '1' key. NoSymbol means that there is
    // no shifted keysym, and an expected 0 that the key has no virtual key.
    struct Case {
        KeySym plain, shifted;
        int virtualKey;
    } cases[] = {
        {XK_ampersand, XK_1, '1'},           // French digit row
        {XK_eacute, XK_2, '2'},
        {XK_udiaeresis, XK_Udiaeresis, 0xDF}, // a letter the US layout lacks still is a key
        {XK_ISO_Level3_Shift, NoSymbol, 0},   // AltGr only changes what other keys type
        {XK_Super_L, NoSymbol, 0},
        {XK_q, XK_Q, 'Q'},
    };
    for (const Case &c : cases) EXPECT_EQ(virtualKeyFor(c.plain, c.shifted), c.virtualKey) << XKeysymToString(c.plain);
    // Characters are expected in the Windows-1252 code page, where the euro sign is 0x80. A keysym
    // from 0x1000100 up is 0x1000000 plus a Unicode code point, so 0x1000153 is U+0153, found at
    // 0x9C. Whatever the code page lacks, like the Cyrillic letter, gives 0, and so does a key
    // that is no character.
    struct Character {
        KeySym sym;
        char ansi;
    } characters[] = {{XK_EuroSign, '\x80'}, {XK_eacute, '\xE9'}, {0x1000153, '\x9C'}, {0x1002603, 0},
                      {XK_Cyrillic_a, 0},   {XK_Delete, 0}};
    for (const Character &c : characters) EXPECT_EQ(ansiCharacterFor(c.sym), c.ansi) << std::hex << c.sym;
}

// Sequences as the locale's compose table has them (the C locale's is the
// one of en_US.UTF-8).
TEST(ComposeSequences, DeadKeysAndTheKeysThatBreakThem)
{
    const char *was = std::getenv("LC_ALL");
    // Copied at once, because the setenv below may invalidate the pointer. Afterwards was serves
    // only to tell whether the variable was set.
    const std::string before = was ? was : "";
    // LC_ALL overrides the other locale variables, so the result does not depend on the user's
    // settings. It has to be set before the first Composer is made.
    setenv("LC_ALL", "C", 1);
    using Result = Composer::Result;
    // The composed keysym is compared only when the result is Composed, so the other steps leave
    // it out.
    struct Step {
        KeySym key;
        Result result;
        KeySym composed = NoSymbol;
    };
    // Shift in the middle of a sequence does not break it, or a capital could never take an
    // accent. A key that fits no sequence is used up in cancelling it: the first q gives
    // Cancelled, and only the second passes.
    const std::vector<std::vector<Step>> cases = {
        {{XK_dead_acute, Result::Composing}, {XK_e, Result::Composed, XK_eacute}},
        {{XK_dead_diaeresis, Result::Composing}, {XK_Shift_L, Result::Composing}, {XK_U, Result::Composed, XK_Udiaeresis}},
        {{XK_dead_acute, Result::Composing}, {XK_q, Result::Cancelled}, {XK_q, Result::Pass}},
        {{XK_e, Result::Pass}, {XK_Shift_L, Result::Pass}},
    };
    for (const auto &steps : cases) {
        SCOPED_TRACE(XKeysymToString(steps.front().key));
        // A new one for each case, so an unfinished sequence cannot leak into the next.
        Composer composer;
        for (const Step &s : steps) {
            Keysym composed = 0;
            EXPECT_EQ(composer.feed(s.key, composed), s.result) << XKeysymToString(s.key);
            if (s.result == Result::Composed) {
                EXPECT_EQ(composed, s.composed);
            }
        }
    }
    // The environment is shared by the whole process, so later tests must find it as it was. A
    // variable that was not set is removed, since setting it to an empty string would not be the
    // same.
    if (was)
        setenv("LC_ALL", before.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

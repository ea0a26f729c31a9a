// The saver window's input held while it waits for the keyboard grab.
#include <gtest/gtest.h>

#include <vector>

#include "backend/x11/held_input.h"

using platform::InputEvent;
using platform::Point;
using platform::x11::HeldInput;

namespace {

// Only the kind and the key are set, so the tests tell events apart by virtualKey alone.
InputEvent key(int virtualKey)
{
    InputEvent in;
    in.kind = InputEvent::Kind::KeyDown;
    in.virtualKey = virtualKey;
    return in;
}

// Events that are no keys appear too, with the virtualKey they were built with: the mouse move
// below shows as 0.
std::vector<int> keysOf(const std::vector<InputEvent> &events)
{
    std::vector<int> keys;
    for (const InputEvent &e : events) keys.push_back(e.virtualKey);
    return keys;
}

} // namespace

TEST(HeldInput, WaitsForTheGrabThenGoesInOrderOnce)
{
    HeldInput held;
    held.hold(key('A'));
    held.hold(InputEvent{InputEvent::Kind::MouseMove, Point{3, 4}});
    held.hold(key('B'));
    // An event is already there, to show that release appends to the list and leaves its contents
    // alone.
    std::vector<InputEvent> out{key('0')};
    held.release(true, false, out);
    EXPECT_EQ(keysOf(out), (std::vector<int>{'0'})) << "handed over without the keyboard";
    EXPECT_EQ(held.size(), 3u);

    held.release(true, true, out);
    EXPECT_EQ(keysOf(out), (std::vector<int>{'0', 'A', 0, 'B'})) << "after what was there, in the order it came";
    EXPECT_EQ(out[2].position, (Point{3, 4}));
    EXPECT_TRUE(held.empty());
    held.release(true, true, out);
    EXPECT_EQ(out.size(), 4u) << "handed over twice";
}

TEST(HeldInput, DroppedWhenTheWindowGoesWithoutTheGrab)
{
    // Once the window is no longer shown, the grab makes no difference: either way the input is
    // dropped, not kept for later.
    for (bool grabbed : {false, true}) {
        SCOPED_TRACE(grabbed ? "grabbed" : "not grabbed");
        HeldInput held;
        held.hold(key('P'));
        std::vector<InputEvent> out;
        held.release(false, grabbed, out);
        EXPECT_TRUE(out.empty()) << "input of a window no longer shown was handed over";
        EXPECT_TRUE(held.empty());
    }
}

TEST(HeldInput, KeepsTheLatest)
{
    HeldInput held;
    const int extra = 5;
    // Keys 0 to most + 4 go in, five more than fit. The oldest five, 0 to 4, are pushed out, so 5
    // comes first and most + 4 last.
    for (int i = 0; i < int(HeldInput::most) + extra; ++i) held.hold(key(i));
    EXPECT_EQ(held.size(), HeldInput::most);
    std::vector<InputEvent> out;
    held.release(true, true, out);
    ASSERT_EQ(out.size(), HeldInput::most);
    EXPECT_EQ(out.front().virtualKey, extra);
    EXPECT_EQ(out.back().virtualKey, int(HeldInput::most) + extra - 1);
}

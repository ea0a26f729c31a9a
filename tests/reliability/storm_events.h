// Random event scripts for the input storm: keys with every mix of Alt, Ctrl
// and Shift, function keys, typed text, pointer moves (small and large, on and
// off the screen), clicks and move-click drags, clicks on dialog controls,
// deactivation and activation, and waits, from a fixed seed.
#pragma once

#include <cstdint>
#include <string>

namespace storm {

struct StormSpec {
    uint32_t seed = 1;
    int events = 1000;
    int screenWidth = 640;
    int screenHeight = 480;
    // Letters that never occur, neither as a key (with any modifier) nor in
    // typed text, in either case: a password holding one of them can never be
    // typed by the storm.
    std::string excludedLetters;
    // Control ids that "click #id" events aim at, in the active window.
    std::string controlIds = "1 2 101 104 105 106 107 109 112 113";
    // One event in this many is a key that usually ends a dialog (Enter, Esc,
    // Alt+F4); 0 for the same chance as any other key.
    int closingKeyEvery = 0;
    // Every markEvery events (0: never) a snapshot to markPrefix + N + ".png",
    // N counting from 1: the files that exist afterwards tell how far the
    // program got through the script.  Marks are not counted as events.
    int markEvery = 0;
    std::string markPrefix;
};

struct StormScript {
    std::string text;     // the event script, one event a line
    int events = 0;       // events written (waits included)
    uint64_t waitMs = 0;  // the sum of its waits: the script's virtual length, input aside
    int marks = 0;        // snapshots written as marks
};

StormScript makeStorm(const StormSpec &);

} // namespace storm

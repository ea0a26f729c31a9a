// How many display pixels one screen pixel takes: the rule every driver that
// scales the screen up to its display follows.
#pragma once

namespace platform {

// The largest whole scale at which a display of this size still gives a
// screen of at least 640x480; 1 for smaller displays.
int automaticScale(int displayWidth, int displayHeight);

// The scale asked for (0: automatic), kept so that the screen is at least
// one pixel each way.
int chooseScale(int requested, int displayWidth, int displayHeight);

} // namespace platform

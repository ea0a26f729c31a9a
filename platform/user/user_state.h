// USER's small pieces of system-wide state: registered messages, the message
// filter chain, the cursor and the system colours.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

struct UserState {
    std::vector<std::string> registeredMessages; // number 0xC000 + index
    std::vector<HOOKPROC> hookProcs;             // every filter ever installed; HHOOK is index + 1
    std::vector<HHOOK> messageFilters;           // the installed WH_MSGFILTER chain, newest first
    HCURSOR cursor = 0;                          // the current cursor; 0 hides it
    HCURSOR arrowCursor = 0;
    int cursorShowCount = 0;
};

UserState &userState();

} // namespace platform

// Menus as the system menu needs them: items with texts, command ids and
// grey states, the per-window system menus, and the popup that shows one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/handles.h"

namespace platform::controls {

struct MenuItem {
    UINT id = 0;
    std::string text; // "&Close\tAlt+F4": a label, and after a tab its key
    UINT state = 0;   // MF_GRAYED, MF_DISABLED
    bool separator = false;

    bool usable() const { return !separator && !(state & (MF_GRAYED | MF_DISABLED)); }
};

class Menu : public Object {
public:
    Menu() : Object(ObjectKind::Menu) {}
    std::vector<MenuItem> items;
};

Menu *menuOf(HMENU);

// The system menu of a top-level window, made from the default on first use.
HMENU systemMenuOf(HWND);

// Shows the window's system menu under its system-menu box and runs it until
// an item is chosen (its WM_SYSCOMMAND is then posted to the window) or the
// menu is dismissed.  byMouse: opened by a click on the box, at this screen point.
void trackSystemMenu(HWND, bool byMouse, POINT where);

// The move loop of SC_MOVE: an outline follows the mouse (a caption drag) or
// the arrow keys, and the window moves there when it ends.
void trackMove(HWND, bool byMouse);

void registerMenuClass();

} // namespace platform::controls

// The menu window (class "#32768"): one hidden top-level window of the
// platform's own that shows whichever popup menu is open, and that keeps the
// windows' system menus, which belong to no window procedure.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "menu.h"
#include "user/window.h"

namespace platform::controls {

class MenuWindow : public WindowExtension {
public:
    struct SystemMenu {
        HWND window = 0;
        const Window *identity = nullptr; // tells a window from a later one with the same handle
        HMENU menu = 0;
    };
    std::vector<SystemMenu> systemMenus;

    static constexpr int shadowWidth = 2; // right and below the menu

    // The popup being shown.
    HMENU menu = 0;
    HWND owner = 0;
    int highlight = -1;       // index of the highlighted item, -1 for none
    std::vector<int> tops;    // each item's top, in client coordinates
    int width = 0, height = 0; // of the menu without its shadow
    std::vector<uint32_t> under; // the screen beneath (0x00RRGGBB), for the corners beside the shadow
    Point origin;                // where `under` was taken
    uint32_t underAt(int x, int y) const
    {
        const std::size_t i = std::size_t(y) * std::size_t(width + shadowWidth) + std::size_t(x);
        return i < under.size() ? under[i] : 0xFFFFFF;
    }
};

// The menu window, made on first use.
HWND menuWindow();
MenuWindow *menuWindowState();
void paintMenuWindow(HWND, HDC);

} // namespace platform::controls

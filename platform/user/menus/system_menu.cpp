// The system menu: GetSystemMenu's per-window copies of the default menu and
// EnableMenuItem.
#include <windows.h>

#include <algorithm>
#include <memory>

#include "core/context.h"
#include "menu_window.h"
#include "user/controls/control_common.h"
#include "user/frame_metrics.h"

namespace platform::controls {

namespace {

// The grey states follow from the styles the window has at this moment. With only WS_THICKFRAME,
// Move and Size are usable, while Restore, Minimize and Maximize are grey.
std::vector<MenuItem> defaultItems(const Window &w)
{
    auto item = [](UINT id, const char *text, bool grey = false) {
        MenuItem i;
        i.id = id;
        i.text = text;
        i.state = grey ? MF_GRAYED : 0;
        return i;
    };
    MenuItem separator;
    separator.separator = true;
    if (hasModalFrame(w.style, w.exStyle))
        return {item(SC_MOVE, "&Move"), separator, item(SC_CLOSE, "&Close\tAlt+F4")};
    const bool sizable = w.style & WS_THICKFRAME;
    // Minimized or maximized: only then is there something to restore, and then Size is grey.
    const bool sized = w.style & (WS_MINIMIZE | WS_MAXIMIZE);
    return {item(SC_RESTORE, "&Restore", !sized),
            item(SC_MOVE, "&Move", (w.style & WS_MAXIMIZE) != 0),
            item(SC_SIZE, "&Size", !sizable || sized),
            item(SC_MINIMIZE, "Mi&nimize", !(w.style & WS_MINIMIZEBOX) || (w.style & WS_MINIMIZE)),
            item(SC_MAXIMIZE, "Ma&ximize", !(w.style & WS_MAXIMIZEBOX) || (w.style & WS_MAXIMIZE)),
            separator,
            item(SC_CLOSE, "&Close\tAlt+F4"),
            separator,
            item(SC_TASKLIST, "S&witch To...\tCtrl+Esc")};
}

LRESULT CALLBACK menuWindowProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state is attached before anything else can need it, and creation fails without it. It is
    // also how menuWindow() knows this window again.
    if (message == WM_NCCREATE) return attachState<MenuWindow>(h) ? TRUE : FALSE;
    // A click on the menu must not take the activation from the window it belongs to.
    if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    if (message == WM_NCDESTROY) {
        // The menus go with the window that keeps them (at the end of the
        // program the handle table takes them all anyway).
        if (MenuWindow *s = stateOf<MenuWindow>(h))
            for (const MenuWindow::SystemMenu &m : s->systemMenus) context().handles.remove(m.menu);
    }
    // Says the background is done, as paintMenu covers the menu and its shadow itself.
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        paintMenuWindow(h, dc);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, message, wParam, lParam);
}

} // namespace

Menu *menuOf(HMENU h)
{
    return context().handles.getAs<Menu>(h, ObjectKind::Menu);
}

// Found by its state among the top-level windows, so no handle is kept that could go stale. It is
// made without WS_VISIBLE and with no size; trackSystemMenu places and shows it.
// registerMenuClass() must have run before.
HWND menuWindow()
{
    for (HWND t : windows().topLevelWindows())
        if (stateOf<MenuWindow>(t)) return t;
    return CreateWindowEx(WS_EX_TOPMOST, "#32768", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
}

MenuWindow *menuWindowState()
{
    return stateOf<MenuWindow>(menuWindow());
}

HMENU systemMenuOf(HWND h)
{
    Window *w = windows().get(h);
    MenuWindow *state = w ? menuWindowState() : nullptr;
    if (!state) return 0;
    auto &list = state->systemMenus;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->window != h) continue;
        // The handle alone is not enough, since a new window can get an old one's. The entry is
        // used again only if the window object is the same and the menu still exists.
        if (it->identity == w && menuOf(it->menu)) return it->menu;
        context().handles.remove(it->menu); // left by a window that has gone
        list.erase(it);
        // The erase has made the iterator invalid, so the loop must end here.
        break;
    }
    auto menu = std::make_unique<Menu>();
    menu->items = defaultItems(*w);
    // The handle table owns the menu from here on; the list keeps just the handle. If it cannot be
    // added, nothing is listed and the next call tries again.
    HMENU m = context().handles.add(std::move(menu));
    if (m) list.push_back({h, w, m});
    return m;
}

void registerMenuClass()
{
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = menuWindowProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "#32768";
    windows().registerClass(wc, true);
}

} // namespace platform::controls

using namespace platform::controls;

extern "C" {

HMENU WINAPI GetSystemMenu(HWND h, BOOL revert)
{
    if (!platform::windows().get(h)) return 0;
    if (!revert) return systemMenuOf(h);
    // Back to the default: the next GetSystemMenu makes a fresh copy.
    if (MenuWindow *state = menuWindowState()) {
        auto &list = state->systemMenus;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->window == h) {
                // A handle the program got earlier goes with the menu; EnableMenuItem then answers
                // -1 for it.
                platform::context().handles.remove(it->menu);
                list.erase(it);
                break;
            }
    }
    return 0;
}

// Returns the grey and disabled bits as they were before, or -1 when the menu or the item is not
// found.
BOOL WINAPI EnableMenuItem(HMENU menu, UINT id, UINT flags)
{
    Menu *m = menuOf(menu);
    if (!m) return -1;
    MenuItem *item = nullptr;
    if (flags & MF_BYPOSITION) {
        // Positions count the separators too, while the search by command passes over them because
        // their id is 0.
        if (id < m->items.size()) item = &m->items[id];
    } else {
        for (MenuItem &i : m->items)
            if (!i.separator && i.id == id) item = &i;
    }
    if (!item) return -1;
    const UINT previous = item->state & (MF_GRAYED | MF_DISABLED);
    // Just these two bits are replaced. For a grey item, flags of 0 make it usable again and the
    // call returns MF_GRAYED.
    item->state = (item->state & ~UINT(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return BOOL(previous);
}

} // extern "C"

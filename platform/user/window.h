// Window classes and windows.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/handles.h"
#include "core/region.h"

namespace platform {

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0; // a brush handle, or a system colour index + 1
    bool system = false;   // built into the platform (controls, dialogs)
};

// Per-window state that a built-in control or the dialog manager keeps.
class WindowExtension {
public:
    virtual ~WindowExtension() = default;
};

// A change to where a window is or how much of it shows (rect, exStyle, the
// window styles of style, a children list) is told to
// WindowManager::layoutChanged(): window DCs keep their clip until then.
// WS_DISABLED and a control's own styles (the low word) change no clip.
class Window : public Object {
public:
    Window() : Object(ObjectKind::Window) {}

    const WindowClass *windowClass = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    Rect rect; // window rectangle, screen coordinates
    HWND parent = 0;
    HWND owner = 0;
    WORD id = 0; // child id (the menu argument of a child)
    HINSTANCE instance = 0;
    std::vector<HWND> children; // z-order, top first
    std::vector<uint8_t> extra; // window extra bytes

    Region update;            // client area awaiting WM_PAINT, screen coordinates
    bool eraseBackground = false;
    bool nonClientDirty = false;
    bool destroying = false;
    bool creating = false;

    std::unique_ptr<WindowExtension> extension;
    std::string traceName; // how the trace names this window; the class name when empty

    bool isChild() const { return (style & WS_CHILD) != 0; }
    bool visibleFlag() const { return (style & WS_VISIBLE) != 0; }
    bool enabledFlag() const { return (style & WS_DISABLED) == 0; }
    bool topmost() const { return (exStyle & WS_EX_TOPMOST) != 0; }
};

} // namespace platform

// USER's window manager: classes, the window tree and z-order, visibility and
// clipping, invalidation, activation and focus.  One class, its members kept
// by concern: window_class.cpp, window_tree.cpp (and telling the backend),
// window_position.cpp (geometry, showing, z-order, hit testing, visibility),
// painting.cpp, focus.cpp (activation, focus, enabling) and dispatch.cpp
// (sending, dispatching and tracing).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/backend.h"
#include "core/region.h"
#include "window.h"

namespace platform {

struct Context;

class WindowManager {
public:
    explicit WindowManager(Context &context);
    ~WindowManager();

    // Classes
    bool registerClass(const WNDCLASS &wc, bool system = false);
    bool unregisterClass(LPCSTR name, HINSTANCE instance);
    const WindowClass *findClass(LPCSTR name) const;

    // Windows
    Window *get(HWND) const;
    HWND create(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                HWND parent, HMENU menu, HINSTANCE instance, void *params);
    bool destroy(HWND);
    LRESULT send(HWND, UINT, WPARAM, LPARAM);
    LRESULT dispatch(const MSG &);
    LRESULT callProc(WNDPROC proc, char how, HWND, UINT, WPARAM, LPARAM);
    bool concernsPasswordField(HWND, UINT, LPARAM) const;
    std::string traceName(HWND) const;

    // Geometry, in screen coordinates
    Rect clientRect(HWND) const;
    HWND topLevelOf(HWND) const;
    bool isVisible(HWND) const; // the window and all its ancestors
    bool isEnabled(HWND) const;
    void setWindowRect(HWND, const Rect &);
    bool show(HWND, int command);
    void setZOrder(HWND, HWND insertAfter);
    HWND windowFromPoint(Point) const;
    HWND childFromPoint(HWND parent, Point) const;
    Region visibleRegion(HWND, bool clientOnly) const;
    // Counts the changes that may move or reshape any window's visible part
    // (its place, styles, z-order, the windows there are), so that a window
    // DC works its clip out again only after one (see Window).
    const uint64_t &layoutVersion() const { return layoutVersion_; }
    void layoutChanged() { ++layoutVersion_; }
    const std::vector<HWND> &topLevelWindows() const { return topLevel_; }

    // Painting
    void invalidate(HWND, const Rect *screenRect, bool erase);
    void validate(HWND, const Rect *screenRect);
    void exposeScreenArea(const Rect &screenRect); // something that covered it went away
    // The display's screen changed size: a new screen, windows that covered
    // the old one resized to cover it (WM_SIZE), the others kept on it, all
    // shown afresh.
    void resizeScreen(int width, int height);
    HWND windowNeedingPaint() const;
    uint32_t desktopColour() const { return desktopColour_; }
    void setDesktopColour(uint32_t rgb) { desktopColour_ = rgb; }

    // Activation and focus
    HWND activeWindow() const { return active_; }
    HWND focusWindow() const { return focus_; }
    HWND captureWindow() const { return capture_; }
    void setCapture(HWND h) { capture_ = h; }
    // Makes a top-level window active.  A deactivation the old window refuses
    // (WM_NCACTIVATE answered 0) stops the change unless forced.
    bool activate(HWND, bool forced, WORD how = WA_ACTIVE);
    HWND setFocus(HWND);
    // The program as a whole lost or regained the input (another program took it).
    void applicationDeactivated();
    void applicationActivated();
    bool applicationActive() const { return appActive_; }
    void enable(HWND, bool);
    // Tells the backend about the visible top-level windows when they changed.
    void notifyBackend();

private:
    void link(Window &);
    void unlink(Window &);
    void destroyTree(HWND);
    void paintDesktop(const Region &);
    HWND firstNeedingPaint(const std::vector<HWND> &siblings) const;
    std::vector<HWND> &siblingsOf(const Window &);
    HWND nextActivationCandidate(HWND excluding) const;
    void invalidateChildren(Window &, const Rect &screenRect, bool erase);

    Context &context_;
    std::vector<std::unique_ptr<WindowClass>> classes_;
    std::vector<HWND> topLevel_; // top first; topmost windows ahead of the others
    HWND active_ = 0;
    HWND focus_ = 0;
    HWND capture_ = 0;
    bool appActive_ = true;
    HWND lastActive_ = 0;
    std::vector<TopLevelWindow> lastNotified_;
    uint32_t desktopColour_ = 0x008080; // teal (0x00RRGGBB)
    uint64_t layoutVersion_ = 0;
};

WindowManager &windows();

// The state a window of one kind keeps (its extension), or null when the
// window has none of that kind.
template <typename T> T *stateOf(HWND h)
{
    Window *w = windows().get(h);
    return w ? dynamic_cast<T *>(w->extension.get()) : nullptr;
}

} // namespace platform

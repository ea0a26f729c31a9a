// Window classes: registering, unregistering and finding them by name (an
// atom's number stands for its name as "#number").
#include "window_manager.h"

#include <algorithm>
#include <string>

#include "core/context.h"
#include "kernel/ansi.h"

namespace platform {

namespace {

bool sameName(const std::string &a, LPCSTR b)
{
    return b && ansiEqualNoCase(a, b);
}

// A name may be an atom, a small number passed in place of a pointer: 0xC001 becomes "#49153".
// Null passes the same test and becomes "#0", so the result is a real string in either case.
std::string classNameArgument(LPCSTR name)
{
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(uintptr_t(name));
    return name;
}

} // namespace

bool WindowManager::registerClass(const WNDCLASS &wc, bool system)
{
    if (!wc.lpszClassName || !wc.lpfnWndProc) return false;
    if (context_.faults.shouldFail("RegisterClass")) return false;
    std::string name = classNameArgument(wc.lpszClassName);
    // Names are unique without regard to case, system classes included, so a program can't
    // register a second class under a built-in name.
    if (findClass(name.c_str())) return false;
    auto c = std::make_unique<WindowClass>();
    c->name = name;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->classExtra = wc.cbClsExtra;
    // create() converts this to an unsigned size for the window's extra bytes, so a negative count
    // has to become 0 here.
    c->windowExtra = std::max(0, wc.cbWndExtra);
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    c->system = system;
    classes_.push_back(std::move(c));
    return true;
}

bool WindowManager::unregisterClass(LPCSTR name, HINSTANCE)
{
    std::string n = classNameArgument(name);
    for (auto it = classes_.begin(); it != classes_.end(); ++it) {
        if (sameName((*it)->name, n.c_str()) && !(*it)->system) {
            for (HWND h : topLevel_)
                if (get(h) && get(h)->windowClass == it->get()) return false;
            classes_.erase(it);
            return true;
        }
    }
    return false;
}

// The pointer returned stays good while more classes are registered, since classes_ holds each one
// through its own allocation.
const WindowClass *WindowManager::findClass(LPCSTR name) const
{
    std::string n = classNameArgument(name);
    for (const auto &c : classes_)
        if (sameName(c->name, n.c_str())) return c.get();
    return nullptr;
}

} // namespace platform

/*
 * Decides whether the program draws into a window that someone else owns, and which one. The
 * option is tried first, then the environment, then the root window. The first source that is set
 * settles the result even if it is faulty, so a bad id gives an error and not a fall to the next
 * source.
 */
#include "host_window.h"

#include <charconv>
#include <string_view>

namespace platform::x11 {

namespace {

std::optional<unsigned long> windowNumber(std::string_view text)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    unsigned long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text has to be the number: "12ab" stops at the a and is refused, as are 0 and
    // overflow. "0x" alone is too short for the prefix test, so it is read as decimal, stops at
    // the x and fails here.
    if (ec != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

} // namespace

std::variant<std::monostate, HostTarget, HostTargetError> hostTargetFor(const Options &options,
                                                                       const char *environmentWindow)
{
    if (options.windowId) {
        if (*options.windowId == 0) return HostTargetError{"-window-id: 0 is no window"};
        return HostTarget{false, *options.windowId};
    }
    // The variable is set only in the environment of a program xscreensaver starts.
    if (environmentWindow && *environmentWindow) {
        if (auto id = windowNumber(environmentWindow)) return HostTarget{false, *id};
        return HostTargetError{"XSCREENSAVER_WINDOW is not a window id (decimal or 0x hex): '" +
                               std::string(environmentWindow) + "'"};
    }
    if (options.root) return HostTarget{true, 0};
    return std::monostate{};
}

} // namespace platform::x11

// The kinds of input event the page sends, by the numbers page_input.js
// writes: those of InputEvent::Kind that a page can report.  A number the
// page should not send names no kind, and its event is dropped.
#pragma once

#include <optional>

#include "core/backend.h"

namespace platform::web {

inline std::optional<InputEvent::Kind> kindFromPage(int number)
{
    using Kind = InputEvent::Kind;
    // Close and ScreenSize come from a desktop (its window manager, its
    // display), never from the page.
    for (Kind k : {Kind::MouseMove, Kind::ButtonDown, Kind::ButtonUp, Kind::KeyDown, Kind::KeyUp, Kind::Character,
                   Kind::Activate, Kind::Deactivate})
        if (number == int(k)) return k;
    return std::nullopt;
}

} // namespace platform::web

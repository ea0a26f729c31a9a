// The scroll-bar functions.  Only scroll-bar controls (SB_CTL) have scroll
// bars here; windows' own bars (SB_HORZ, SB_VERT) are not drawn by this
// platform, so the calls on them do nothing and report 0.
#include <windows.h>

#include "scrollbar.h"

using platform::controls::ScrollBar;
using platform::controls::scrollBarOf;

namespace {

ScrollBar *control(HWND h, int bar)
{
    return bar == SB_CTL ? scrollBarOf(h) : nullptr;
}

} // namespace

extern "C" {

void WINAPI SetScrollRange(HWND h, int bar, int minimum, int maximum, BOOL redraw)
{
    if (ScrollBar *s = control(h, bar)) s->setRange(h, minimum, maximum, redraw);
}

int WINAPI SetScrollPos(HWND h, int bar, int position, BOOL redraw)
{
    ScrollBar *s = control(h, bar);
    if (!s) return 0;
    const int old = s->position;
    s->setPosition(h, position, redraw);
    return old;
}

int WINAPI GetScrollPos(HWND h, int bar)
{
    ScrollBar *s = control(h, bar);
    return s ? s->position : 0;
}

void WINAPI GetScrollRange(HWND h, int bar, int *minimum, int *maximum)
{
    ScrollBar *s = control(h, bar);
    if (minimum) *minimum = s ? s->minimum : 0;
    if (maximum) *maximum = s ? s->maximum : 0;
}

} // extern "C"

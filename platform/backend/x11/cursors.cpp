#include "cursors.h"

#include <X11/cursorfont.h>

#include <cstdint>

namespace platform::x11 {

Cursors::Cursors(Connection &connection) : connection_(connection)
{
    // Asked of the server directly: Xlib's own calls for a bitmap and a
    // cursor would load the cursor theme library first, to look for a
    // themed form of an empty shape.
    xcb_connection_t *c = connection.xcb();
    const xcb_pixmap_t blank = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, blank, connection.root(), 1, 1);
    const xcb_gcontext_t clear = xcb_generate_id(c);
    const uint32_t zero = 0;
    xcb_create_gc(c, clear, blank, XCB_GC_FOREGROUND, &zero);
    const xcb_rectangle_t pixel{0, 0, 1, 1};
    xcb_poly_fill_rectangle(c, blank, clear, 1, &pixel);
    xcb_free_gc(c, clear);
    invisible_ = xcb_generate_id(c);
    xcb_create_cursor(c, uint32_t(invisible_), blank, blank, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_pixmap(c, blank);
}

Cursors::~Cursors()
{
    Display *d = connection_.display();
    if (invisible_) XFreeCursor(d, invisible_);
    if (arrow_) XFreeCursor(d, arrow_);
}

::Cursor Cursors::arrow() const
{
    if (!arrow_) arrow_ = XCreateFontCursor(connection_.display(), XC_left_ptr);
    return arrow_;
}

} // namespace platform::x11

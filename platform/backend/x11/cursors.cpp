/*
 * Creates both cursors on the server once and frees them with the object, so the connection must
 * outlive it.
 */
#include "cursors.h"

#include <X11/cursorfont.h>

namespace platform::x11 {

Cursors::Cursors(Connection &connection) : connection_(connection)
{
    Display *d = connection.display();
    const char empty = 0;
    Pixmap blank = XCreateBitmapFromData(d, connection.root(), &empty, 1, 1);
    XColor black{};
    invisible_ = XCreatePixmapCursor(d, blank, blank, &black, &black, 0, 0);
    // The server lets a pixmap be freed as soon as the cursor made from it exists.
    XFreePixmap(d, blank);
    arrow_ = XCreateFontCursor(d, XC_left_ptr);
}

Cursors::~Cursors()
{
    Display *d = connection_.display();
    if (invisible_) XFreeCursor(d, invisible_);
    if (arrow_) XFreeCursor(d, arrow_);
}

} // namespace platform::x11

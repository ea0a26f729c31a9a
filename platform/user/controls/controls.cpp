#include "controls.h"

#include "controls_internal.h"
#include "gdi/font.h"
#include "gdi/gdi_state.h"
#include "user/menus/menu.h"

namespace platform {

void registerControlClasses()
{
    // Controls and the dialogs that hold them draw in the stock fonts.
    addStockFonts(gdiState());
    controls::registerButtonClass();
    controls::registerStaticClass();
    controls::registerScrollBarClass();
    controls::registerEditClass();
    controls::registerMenuClass();
}

} // namespace platform

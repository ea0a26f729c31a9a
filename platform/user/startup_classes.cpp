#include "startup_classes.h"

#include "dialog_manager.h"
#include "help/help_window.h"

#if __has_include("controls/controls.h")
#include "controls/controls.h"
#define FRIMA_HAVE_CONTROLS 1
#endif

namespace platform {

void registerSystemClasses()
{
    registerDialogClass();
    registerHelpClass();
#ifdef FRIMA_HAVE_CONTROLS
    registerControlClasses();
#endif
}

} // namespace platform

/*
 * Runs the dialog, help and control class registrations, in that order, from one call.
 */
#include "system_classes.h"

#include "user/dialog_class.h"
#include "winhelp/help_window.h"

#include "user/controls/controls.h"

namespace platform {

void registerSystemClasses()
{
    registerDialogClass();
    registerHelpClass();
    registerControlClasses();
}

} // namespace platform

/*
 * Registers the platform's dialog, help and control window classes through one entry point.
 */
#include "startup_classes.h"

#include "dialog_manager.h"
#include "help/help_window.h"

#include "controls/controls.h"

namespace platform {

void registerSystemClasses()
{
    registerDialogClass();
    registerHelpClass();
    registerControlClasses();
}

} // namespace platform

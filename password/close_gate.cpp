/* The close gate. */
#include "frame/frima.h"

char saverName[40];

BOOL ConfirmSaverClose(HWND window)
{
    (void)window;
    return TRUE;
}

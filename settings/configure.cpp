/* The configuration dialog. */
#include "frame/frima.h"

WORD flakeCount;
WORD passwordProtected;
char numberText[26];

int RunConfigureDialog(HINSTANCE instance, BOOL useActiveOwner)
{
    FARPROC thunk;
    HWND owner;

    thunk = MakeProcInstance((FARPROC)SCREENSAVERCONFIGUREDIALOG, instance);
    if (!thunk) return 0;
    owner = useActiveOwner ? GetActiveWindow() : 0;
    saverWindow = 0;
    DialogBox(instance, MAKEINTRESOURCE(DLG_CONFIGURE), owner, (DLGPROC)thunk);
    FreeProcInstance(thunk);
    return 1;
}

BOOL CALLBACK SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)dialog;
    (void)message;
    (void)wParam;
    (void)lParam;
    return FALSE;
}

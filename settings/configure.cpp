/* The configuration dialog: the number of flakes and password protection. */
#include "password/password.h"
#include "settings/settings.h"

// Runs the modal settings dialog and keeps its state in the globals flakeCount and
// passwordProtected. Opening the dialog fills both from the ini file, and scrolling or clicking
// the check box then changes the globals and controls but not the file. OK writes both keys and
// closes the dialog only if that worked, while Cancel closes it without writing. The password
// button opens a second modal dialog on top of this one.
#define ID_COUNT_SCROLL 101
#define ID_COUNT_TEXT 103
#define ID_SET_PASSWORD 112
#define ID_PROTECTED 113

WORD flakeCount;
WORD passwordProtected;
char numberText[26];

BOOL PrepareConfigureDialog(HINSTANCE instance)
{
    (void)instance;
    return TRUE;
}

// Returns 0 only when the thunk or the dialog cannot be made. OK and Cancel both give 1, so the
// caller cannot tell them apart.
int RunConfigureDialog(HINSTANCE instance, BOOL useActiveOwner)
{
    FARPROC thunk;
    HWND owner;
    int result = 1;

    thunk = MakeProcInstance((FARPROC)SCREENSAVERCONFIGUREDIALOG, instance);
    if (!thunk) return 0;
    owner = useActiveOwner ? GetActiveWindow() : 0;
    if (PrepareConfigureDialog(instance)) {
        saverWindow = 0;
        /* A dialog that cannot be made ends the program as one that never started. */
        if (DialogBox(instance, MAKEINTRESOURCE(DLG_CONFIGURE), owner, (DLGPROC)thunk) == -1) result = 0;
    }
    // DialogBox returns only after the dialog has closed, so nothing calls through the thunk any
    // more.
    FreeProcInstance(thunk);
    return result;
}

static void InitConfigureDialog(HWND dialog)
{
    LoadSaverStrings();
    flakeCount = ReadFlakeCount();
    passwordProtected = (WORD)GetPrivateProfileInt(appName, protectedKeyName, 0, iniFileName);
    CheckDlgButton(dialog, ID_PROTECTED, passwordProtected);
    EnableWindow(GetDlgItem(dialog, ID_SET_PASSWORD), passwordProtected);
    // The upper limit matches MAX_FLAKES in the snow scene, whose flake array is indexed up to
    // flakeCount. Raising it here alone would overrun that array.
    SetScrollRange(GetDlgItem(dialog, ID_COUNT_SCROLL), SB_CTL, 1, 30, FALSE);
    SetScrollPos(GetDlgItem(dialog, ID_COUNT_SCROLL), SB_CTL, flakeCount, TRUE);
    SetDlgItemInt(dialog, ID_COUNT_TEXT, flakeCount, FALSE);
}

// Codes without a case, such as SB_ENDSCROLL, leave the count alone and merely show it again.
static void ScrollFlakeCount(HWND dialog, WORD code, WORD thumb)
{
    switch (code) {
    case SB_LINELEFT:
        if (flakeCount > 1) flakeCount--;
        break;
    case SB_LINERIGHT:
        if (flakeCount < 30) flakeCount++;
        break;
    case SB_PAGELEFT:
        // A page left from 6 gives 1, while from 5 or less it does nothing, so the unsigned count
        // cannot wrap below zero.
        if (flakeCount > 5) flakeCount -= 5;
        break;
    case SB_PAGERIGHT:
        if (flakeCount < 16) flakeCount += 5;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The position comes with the message only for the two thumb codes, and the range set at
        // start keeps it within 1 to 30.
        flakeCount = thumb;
        break;
    }
    SetDlgItemInt(dialog, ID_COUNT_TEXT, flakeCount, FALSE);
    // A scroll bar control does not move its own thumb, so without this call it would spring back
    // after a drag.
    SetScrollPos(GetDlgItem(dialog, ID_COUNT_SCROLL), SB_CTL, flakeCount, TRUE);
}

/* Writes both settings or neither: when the second write fails, the first
 * key gets back the value it had.  Returns FALSE when nothing was saved. */
static BOOL SaveSettings(HWND dialog)
{
    char oldFlag[26];
    BOOL hadFlag;

    // A missing key and an empty one both give length 0 and count as no earlier value.
    hadFlag = GetPrivateProfileString(appName, protectedKeyName, "", oldFlag, sizeof oldFlag, iniFileName) > 0;
    wsprintf(numberText, "%i", passwordProtected);
    if (!WritePrivateProfileString(appName, protectedKeyName, numberText, iniFileName)) return FALSE;
    flakeCount = (WORD)GetDlgItemInt(dialog, ID_COUNT_TEXT, NULL, FALSE);
    wsprintf(numberText, "%i", flakeCount);
    if (WritePrivateProfileString(appName, "Max_Snow", numberText, iniFileName)) return TRUE;
    // Passing NULL deletes the key, which undoes the first write when there was no value before.
    WritePrivateProfileString(appName, protectedKeyName, hadFlag ? oldFlag : NULL, iniFileName);
    return FALSE;
}

static void RunChangePassword(HWND dialog)
{
    FARPROC thunk = MakeProcInstance((FARPROC)DLGCHANGEPASSWORD, moduleInstance);
    if (!thunk) return;
    DialogBox(moduleInstance, MAKEINTRESOURCE(DLG_CHANGE_PASSWORD), dialog, (DLGPROC)thunk);
    FreeProcInstance(thunk);
}

INT_PTR CALLBACK SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        InitConfigureDialog(dialog);
        return TRUE;

    case WM_HSCROLL:
        ScrollFlakeCount(dialog, GET_WM_HSCROLL_CODE(wParam, lParam), GET_WM_HSCROLL_POS(wParam, lParam));
        return TRUE;

    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wParam, lParam)) {
        case ID_PROTECTED:
            /* Any nonzero flag means on, so a click switches to plain 0 or 1. */
            passwordProtected = passwordProtected ? 0 : 1;
            CheckDlgButton(dialog, ID_PROTECTED, passwordProtected);
            EnableWindow(GetDlgItem(dialog, ID_SET_PASSWORD), passwordProtected);
            return FALSE;
        case IDOK:
            /* A failed write is reported; the dialog stays for another try or Cancel. */
            if (!SaveSettings(dialog)) {
                MessageBox(dialog, settingsNotSavedText, saverName, MB_ICONHAND);
                return TRUE;
            }
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case ID_SET_PASSWORD:
            RunChangePassword(dialog);
            return FALSE;
        }
        return FALSE;
    }
    return FALSE;
}

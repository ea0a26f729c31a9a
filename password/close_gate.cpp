/* The close gate: when the saver is protected, the password prompt runs over
 * the saver window before it may close; a wrong password shows the notice. */
#include "password/password.h"
#include "settings/settings.h"

#define ID_PROMPT_PASSWORD 107
#define ID_DIALOG_ICON 108

/* The saver's name as the desktop settings list it (its module description
 * after "SCRNSAVE :"), the caption of the password dialogs. */
char saverName[40] = "Orvel-Glimmets";

// Nonzero while the wrong-password notice is open over the prompt. DLGGETPASSWORD reads it to
// decide whether the activation may leave.
static WORD invalidNoticeUp;
// Set once the notice has been answered, so that DLGINVALIDPASSWORD stops holding on to the
// activation.
static WORD noticeDismissed;

/* Wipes a password buffer so that no copy outlives the procedure using it. */
void ClearPassword(LPSTR text, int size)
{
    // Writing through a volatile pointer keeps the compiler from dropping the stores to a buffer
    // that is not read again.
    volatile char *p = text;
    while (size-- > 0) *p++ = 0;
}

// Returns TRUE when the window may close. The prompt is modal, so the call returns only after the
// user has answered it.
BOOL ConfirmSaverClose(HWND window)
{
    HINSTANCE instance = GetWindowInstance(window);
    FARPROC thunk;
    int result;

    // A missing key reads as 0, which counts as unprotected and skips the prompt.
    if (GetPrivateProfileInt(appName, protectedKeyName, 0, iniFileName) == 0) return TRUE;
    thunk = MakeProcInstance((FARPROC)DLGGETPASSWORD, instance);
    if (!thunk) return FALSE;
    result = DialogBox(instance, MAKEINTRESOURCE(DLG_GET_PASSWORD), window, (DLGPROC)thunk);
    FreeProcInstance(thunk);
    // Only the 1 from a matching password lets the window close; Cancel, a wrong password and a
    // dialog that could not be created all give another value.
    return result == 1;
}

static void InitPasswordPrompt(HWND hDlg)
{
    RECT r;
    int x, y;

    SendDlgItemMessage(hDlg, ID_DIALOG_ICON, STM_SETICON, (WPARAM)LoadIcon(0, IDI_EXCLAMATION), 0);
    SetWindowText(hDlg, saverName);
    GetWindowRect(hDlg, &r);
    // Centres the prompt: half the screen plus half the negated window size. On a 640-pixel screen
    // a dialog 200 wide gets x = 320 + (-100) = 220.
    x = (short)(GetSystemMetrics(SM_CXSCREEN) / 2) + (short)(r.left - r.right) / 2;
    y = (short)(GetSystemMetrics(SM_CYSCREEN) / 2) + (short)(r.top - r.bottom) / 2;
    MoveWindow(hDlg, x, y, r.right - r.left, r.bottom - r.top, FALSE);
    // The limit of 20 matches the 21-byte buffers in CheckPassword.
    PostMessage(GetDlgItem(hDlg, ID_PROMPT_PASSWORD), EM_LIMITTEXT, 20, 0);
    ShowWindow(hDlg, SW_SHOWNORMAL);
    EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
}

// Gives one attempt per prompt: right or wrong, the dialog ends, and its result tells
// ConfirmSaverClose which it was.
static BOOL CheckPassword(HWND hDlg, HINSTANCE instance)
{
    char typed[21];
    char stored[21];
    FARPROC thunk;
    BOOL right;
    int storedLength;

    GetDlgItemText(hDlg, ID_PROMPT_PASSWORD, typed, sizeof typed);
    storedLength = GetPrivateProfileString(sharedSectionName, passwordKeyName, "", stored, sizeof stored,
                                           iniFileName);
    EncodePassword(typed);
    /* Settings that cannot be read let no password through. */
    right = storedLength >= 0 && lstrcmpi(stored, typed) == 0;
    // Both buffers are wiped before the notice opens, as its modal loop may run for a long time.
    ClearPassword(typed, sizeof typed);
    ClearPassword(stored, sizeof stored);
    if (right) {
        EndDialog(hDlg, 1);
        return TRUE;
    }

    // Must be set before DialogBox, or the prompt would refuse to give up the activation that the
    // notice needs.
    invalidNoticeUp = 1;
    thunk = MakeProcInstance((FARPROC)DLGINVALIDPASSWORD, instance);
    if (thunk) {
        DialogBox(instance, MAKEINTRESOURCE(DLG_INVALID_PASSWORD), hDlg, (DLGPROC)thunk);
        FreeProcInstance(thunk);
    }
    invalidNoticeUp = 0;
    // Passing TRUE restores the standard system menu, undoing the greyed Close item from
    // InitPasswordPrompt.
    GetSystemMenu(hDlg, TRUE);
    EndDialog(hDlg, 0);
    return FALSE;
}

INT_PTR CALLBACK DLGGETPASSWORD(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    HINSTANCE instance = GetWindowInstance(hDlg);
    WORD command;

    (void)lParam;
    switch (message) {
    // A wParam of 0 means that the dialog is losing the activation; returning TRUE keeps the
    // default handling from running.
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        /* Holds on to the activation, unless the notice is taking it. */
        return wParam == 0 && !invalidNoticeUp;

    case WM_INITDIALOG:
        InitPasswordPrompt(hDlg);
        return TRUE;

    case WM_COMMAND:
        if (GET_WM_COMMAND_ID(wParam, lParam) == IDOK) return CheckPassword(hDlg, instance);
        if (GET_WM_COMMAND_ID(wParam, lParam) == IDCANCEL) {
            GetSystemMenu(hDlg, TRUE);
            EndDialog(hDlg, 0);
        }
        return FALSE;

    case WM_SYSCOMMAND:
        command = GET_WM_SYSCOMMAND_CMD(wParam, lParam);
        // TRUE swallows the command. Window switching is let through while the notice is up;
        // closing, the task list and the hot key are swallowed in either case.
        if (command == SC_NEXTWINDOW || command == SC_PREVWINDOW) return !invalidNoticeUp;
        if (command == SC_CLOSE || command == SC_TASKLIST || command == SC_HOTKEY) return TRUE;
        return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK DLGINVALIDPASSWORD(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    WORD command;

    (void)lParam;
    switch (message) {
    case WM_NCACTIVATE:
        return wParam == 0 && !noticeDismissed;

    case WM_INITDIALOG:
        // The flag is static and still set from an earlier notice, so each opening has to clear
        // it.
        noticeDismissed = 0;
        SendDlgItemMessage(hDlg, ID_DIALOG_ICON, STM_SETICON, (WPARAM)LoadIcon(0, IDI_HAND), 0);
        ShowWindow(hDlg, SW_SHOWNORMAL);
        SetWindowText(hDlg, saverName);
        return TRUE;

    case WM_COMMAND:
        // Any command dismisses the notice. The flag goes first, because ending the dialog
        // deactivates it and WM_NCACTIVATE would otherwise hold on.
        noticeDismissed = 1;
        EndDialog(hDlg, 1);
        return TRUE;

    case WM_SYSCOMMAND:
        command = GET_WM_SYSCOMMAND_CMD(wParam, lParam);
        if (command == SC_NEXTWINDOW || command == SC_PREVWINDOW) return TRUE;
        if (command == SC_TASKLIST || command == SC_HOTKEY) return TRUE;
        return FALSE;
    }
    return FALSE;
}

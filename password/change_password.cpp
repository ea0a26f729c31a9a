/* The change-password dialog: sets, changes or removes the password shared
 * in the "ScreenSaver" section, and opens the help topic. */
#include "password/password.h"
#include "settings/settings.h"

#define ID_OLD_LABEL 100
#define ID_NEW_LABEL 101
#define ID_RETYPE_LABEL 102
#define ID_OLD_FIELD 104
#define ID_NEW_FIELD 105
#define ID_RETYPE_FIELD 106
#define ID_HELP 109
#define HELP_TOPIC 9000

// InitChangePassword fills these handles, and the other functions rely on them, so the dialog runs
// as one instance at a time.
static HWND oldField, newField, retypeField, okButton, oldLabel, newLabel, retypeLabel;
// Holds the encoded form as read from the ini file, at most 20 characters and a terminator. An
// empty string means no password is set, and the functions below branch on that.
static char storedPassword[21];
// Result of the latest WinHelp request; both ways of ending the dialog send HELP_QUIT only when it
// is set.
static BOOL helpStarted;

static void EnableNewFields(BOOL enable)
{
    EnableWindow(newField, enable);
    EnableWindow(newLabel, enable);
    EnableWindow(retypeField, enable);
    EnableWindow(retypeLabel, enable);
}

// Chooses between two starting states. With a stored password only the old field is open, and the
// new ones wait for text in it. Without one the old field is grayed and OK stays off until a new
// password is typed.
static void InitChangePassword(HWND hDlg)
{
    oldField = GetDlgItem(hDlg, ID_OLD_FIELD);
    newField = GetDlgItem(hDlg, ID_NEW_FIELD);
    retypeField = GetDlgItem(hDlg, ID_RETYPE_FIELD);
    okButton = GetDlgItem(hDlg, IDOK);
    oldLabel = GetDlgItem(hDlg, ID_OLD_LABEL);
    newLabel = GetDlgItem(hDlg, ID_NEW_LABEL);
    retypeLabel = GetDlgItem(hDlg, ID_RETYPE_LABEL);
    // 20 characters and the terminator exactly fill the 21-byte buffers the texts are read into.
    PostMessage(oldField, EM_LIMITTEXT, 20, 0);
    PostMessage(newField, EM_LIMITTEXT, 20, 0);
    PostMessage(retypeField, EM_LIMITTEXT, 20, 0);
    GetPrivateProfileString(sharedSectionName, passwordKeyName, "", storedPassword, sizeof storedPassword,
                            iniFileName);
    if (storedPassword[0]) {
        EnableNewFields(FALSE);
        SetFocus(oldField);
    } else {
        EnableWindow(oldField, FALSE);
        EnableWindow(oldLabel, FALSE);
        // While OK is disabled, Enter has to go to Cancel; NewFieldChanged moves the default back.
        SendMessage(hDlg, DM_SETDEFID, IDCANCEL, 0);
        EnableWindow(okButton, FALSE);
        SetFocus(newField);
    }
}

// Any text opens the new fields and emptying the field grays them again. Whether the password is
// right is checked only in AcceptChange.
static void OldFieldChanged(HWND hDlg)
{
    char text[21];
    GetDlgItemText(hDlg, ID_OLD_FIELD, text, sizeof text);
    EnableNewFields(text[0] != 0);
    ClearPassword(text, sizeof text);
}

static void NewFieldChanged(HWND hDlg)
{
    char text[21];
    GetDlgItemText(hDlg, ID_NEW_FIELD, text, sizeof text);
    // With a password stored, an empty new text is a valid choice: it encodes to an empty form,
    // which the next InitChangePassword reads as no password.
    if (storedPassword[0]) {
        EnableWindow(okButton, TRUE);
    } else {
        SendMessage(hDlg, DM_SETDEFID, text[0] ? IDOK : IDCANCEL, 0);
        EnableWindow(okButton, text[0] != 0);
    }
    ClearPassword(text, sizeof text);
}

static void RequestHelp(HWND hDlg)
{
    helpStarted = WinHelp(hDlg, helpFileName, HELP_CONTEXT, HELP_TOPIC);
    if (!helpStarted) MessageBox(hDlg, noHelpMemoryText, saverName, MB_OK);
}

/* Writes the stored form of the new password.  A form that begins and ends
 * with a double quote goes inside one more pair: every reader of control.ini
 * drops one pair of quotes around a value, and gets the form back whole. */
static BOOL WriteStoredPassword(LPCSTR stored)
{
    // Room for 20 characters, two added quotes and the terminator.
    char text[23];
    int length = lstrlen(stored);
    BOOL written;

    // The length test keeps a lone quote from counting as both ends. A form "AB" with its quotes,
    // 4 characters, is written with 6.
    if (length >= 2 && stored[0] == '"' && stored[length - 1] == '"') {
        text[0] = '"';
        lstrcpy(text + 1, stored);
        lstrcat(text, "\"");
    } else {
        lstrcpy(text, stored);
    }
    written = WritePrivateProfileString(sharedSectionName, passwordKeyName, text, iniFileName);
    ClearPassword(text, sizeof text);
    return written;
}

/* Returns TRUE when the new password was written; the dialog then ends. */
static BOOL AcceptChange(HWND hDlg)
{
    char oldText[21], newText[21], retypeText[21];
    BOOL accepted = FALSE;

    GetDlgItemText(hDlg, ID_OLD_FIELD, oldText, sizeof oldText);
    // The stored form cannot be decoded, so the typed text is encoded before the two are compared.
    EncodePassword(oldText);
    GetDlgItemText(hDlg, ID_NEW_FIELD, newText, sizeof newText);
    GetDlgItemText(hDlg, ID_RETYPE_FIELD, retypeText, sizeof retypeText);

    if (storedPassword[0] && lstrcmpi(oldText, storedPassword) != 0) {
        MessageBox(hDlg, wrongOldText, changeCaption, MB_ICONHAND);
        SetDlgItemText(hDlg, ID_NEW_FIELD, "");
        SetDlgItemText(hDlg, ID_RETYPE_FIELD, "");
        // Emptying this field sends a WM_COMMAND, through which OldFieldChanged grays the new
        // fields again.
        SetDlgItemText(hDlg, ID_OLD_FIELD, "");
        SetFocus(oldField);
    } else if (lstrcmpi(newText, retypeText) != 0) {
        // Case is ignored because encoding upper-cases the text: "Abc" and "ABC" would be stored
        // alike. The old password stays in its field, so only the new one is retyped.
        MessageBox(hDlg, mismatchText, changeCaption, MB_ICONHAND);
        SetDlgItemText(hDlg, ID_NEW_FIELD, "");
        SetDlgItemText(hDlg, ID_RETYPE_FIELD, "");
        SetFocus(newField);
    } else {
        // Encodes in place, so it must follow the comparison with the retyped text.
        EncodePassword(newText);
        if (WriteStoredPassword(newText)) {
            EndDialog(hDlg, 1);
            if (helpStarted) WinHelp(hDlg, helpFileName, HELP_QUIT, 0);
            accepted = TRUE;
        } else {
            /* Not saved: said so, and the dialog stays for another try or Cancel. */
            MessageBox(hDlg, passwordNotSavedText, changeCaption, MB_ICONHAND);
        }
    }
    ClearPassword(oldText, sizeof oldText);
    ClearPassword(newText, sizeof newText);
    ClearPassword(retypeText, sizeof retypeText);
    // After a refused or failed change the dialog stays open and still needs the stored form for
    // the next try.
    if (accepted) ClearPassword(storedPassword, sizeof storedPassword);
    return accepted;
}

INT_PTR CALLBACK DLGCHANGEPASSWORD(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    // Tested ahead of the switch because a variable cannot be a case label; the zero check keeps
    // an unset helpMessage from matching WM_NULL.
    if (helpMessage && message == helpMessage) {
        RequestHelp(hDlg);
        return FALSE;
    }
    switch (message) {
    case WM_INITDIALOG:
        InitChangePassword(hDlg);
        // FALSE keeps the focus where InitChangePassword put it; TRUE would let the dialog manager
        // move it.
        return FALSE;

    case WM_COMMAND:
        switch (GET_WM_COMMAND_ID(wParam, lParam)) {
        case ID_HELP:
            RequestHelp(hDlg);
            return FALSE;
        case IDOK:
            return AcceptChange(hDlg);
        case IDCANCEL:
            EndDialog(hDlg, 0);
            if (helpStarted) WinHelp(hDlg, helpFileName, HELP_QUIT, 0);
            ClearPassword(storedPassword, sizeof storedPassword);
            return FALSE;
        case ID_OLD_FIELD:
            OldFieldChanged(hDlg);
            return FALSE;
        case ID_NEW_FIELD:
            NewFieldChanged(hDlg);
            return FALSE;
        }
        return FALSE;
    }
    return FALSE;
}

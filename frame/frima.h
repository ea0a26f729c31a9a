/* FRIMA's shared declarations: the module-level values that several parts of
 * the program use, and the procedures they call in each other. */
#ifndef FRIMA_H
#define FRIMA_H

#include <windows.h>
#ifdef _WIN32
#include "win32/port.h"
#endif

/* Resource ids */
#define IDI_SAVER 100
#define IDS_PROTECTED_KEY 1000
#define IDS_INI_FILE 1001
#define IDS_SHARED_SECTION 1002
#define IDS_PASSWORD_KEY 1003
#define IDS_MISMATCH 1004
#define IDS_CHANGE_CAPTION 1005
#define IDS_WRONG_OLD 1006
#define IDS_APP_NAME 1007
#define IDS_NO_HELP_MEMORY 1008
#define IDS_HELP_FILE 1009
#define IDS_SETTINGS_NOT_SAVED 1010
#define IDS_PASSWORD_NOT_SAVED 1011
#define DLG_CHANGE_PASSWORD 2000
#define DLG_GET_PASSWORD 2001
#define DLG_INVALID_PASSWORD 2002
#define DLG_CONFIGURE 2003

/* Program entry and the saver window (frame) */
extern HINSTANCE moduleInstance;
extern char appName[40];
extern UINT helpMessage;
extern HHOOK previousHook;
extern HWND saverWindow;

BOOL CreateSaverWindow(HINSTANCE instance, HINSTANCE previousInstance);
LRESULT SaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HelpKeyFilter(int code, WPARAM wParam, LPARAM lParam);

/* Snow scene */
LRESULT CALLBACK SCREENSAVERPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/* Settings and configuration */
extern char protectedKeyName[22];
extern char iniFileName[13];
extern char sharedSectionName[22];
extern char passwordKeyName[16];
extern char mismatchText[255];
extern char changeCaption[30];
extern char wrongOldText[255];
extern char noHelpMemoryText[255];
extern char helpFileName[13];
extern char settingsNotSavedText[255];
extern char passwordNotSavedText[255];
extern WORD flakeCount;
extern WORD passwordProtected;
extern char numberText[26];

void LoadSaverStrings(void);
WORD ReadFlakeCount(void);
int RunConfigureDialog(HINSTANCE instance, BOOL useActiveOwner);
BOOL PrepareConfigureDialog(HINSTANCE instance);
INT_PTR CALLBACK SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

/* Password protection */
extern char saverName[40];
BOOL ConfirmSaverClose(HWND window);
INT_PTR CALLBACK DLGCHANGEPASSWORD(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DLGGETPASSWORD(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DLGINVALIDPASSWORD(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

#endif

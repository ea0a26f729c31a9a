/* FRIMA's frame: the program's resource ids, the module-level values of the
 * program entry and the saver window, and the frame's procedures. */
#ifndef FRIMA_H
#define FRIMA_H

#include <windows.h>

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

#endif

/* The saver's settings: the texts loaded from the string table, the values
 * read from control.ini, and the configuration dialog. */
#ifndef SETTINGS_H
#define SETTINGS_H

#include "frame/frima.h"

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

#endif

/* Password protection: the prompt that guards closing the saver, the dialog
 * that changes the password, and the password's stored form, shared with the
 * Control Panel and the other savers through control.ini. */
#ifndef PASSWORD_H
#define PASSWORD_H

#include "frame/frima.h"

extern char saverName[40];
BOOL ConfirmSaverClose(HWND window);
INT_PTR CALLBACK DLGCHANGEPASSWORD(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DLGGETPASSWORD(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DLGINVALIDPASSWORD(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

void EncodePassword(LPSTR text);
void ScramblePassword(LPSTR text);
BOOL TryXorChar(BYTE *c, WORD key);
void ClearPassword(LPSTR text, int size);

#endif

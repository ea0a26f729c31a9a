// The dialog manager: dialog boxes made from templates, their per-window
// state, their modal loop, and what a control of theirs is.
#pragma once

#include <windows.h>

#include <string>

#include "dialog_template.h"
#include "window.h"

namespace platform {

// Dialog units of the dialog font: 4 horizontal units are 6 pixels, 8 vertical ones 13.
constexpr int dialogBaseX = 6;
constexpr int dialogBaseY = 13;
inline int dialogUnitsToPixelsX(int x) { return (x * dialogBaseX + (x >= 0 ? 2 : -2)) / 4; }
inline int dialogUnitsToPixelsY(int y) { return (y * dialogBaseY + (y >= 0 ? 4 : -4)) / 8; }

class DialogState : public WindowExtension {
public:
    DLGPROC proc = nullptr;
    LPARAM msgResult = 0; // DWL_MSGRESULT
    WORD defaultId = IDOK;
    HWND savedFocus = 0;
    HFONT font = 0;
    bool ended = false;
    int result = 0;
};

DialogState *dialogState(HWND);

// Makes the dialog (with its controls, WM_INITDIALOG sent) and runs it modally
// over owner; returns the EndDialog value, -1 when it cannot be made.
int runModalDialog(const DialogTemplate &, HINSTANCE, HWND owner, DLGPROC, LPARAM, const std::string &traceName = {});

// What a control is, from its class name (without regard to case) and style.
bool hasClass(HWND, const char *className);
bool isPushButton(HWND);

// A push button with the focus shows itself as the default one; when the
// focus is elsewhere the dialog's default button does.
void showDefaultButton(HWND dialog);

} // namespace platform

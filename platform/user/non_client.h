// Window frames, captions and the system commands behind them.
#pragma once

#include <windows.h>

namespace platform {

// Draws the frame and caption of a window, in active or inactive colours.
void paintNonClient(HWND, bool active);
// DefWindowProc's WM_SYSCOMMAND; command is wParam with its low four bits cleared.
LRESULT defaultSystemCommand(HWND, WORD command, WPARAM wParam, LPARAM lParam);

} // namespace platform

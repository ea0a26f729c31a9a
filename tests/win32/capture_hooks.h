/* Included first in every source of the test build: the saver's tick count
 * comes from capture.cpp, fixed at the value the test asks for, so that the
 * snow starts from the same seed as a run on our platform; and the window
 * device contexts come from there too, so that a preview's picture can be
 * kept (see capture.cpp). */
#ifndef CAPTURE_HOOKS_H
#define CAPTURE_HOOKS_H

#include <windows.h>

DWORD CaptureTickCount(void);
#define GetTickCount() CaptureTickCount()
HDC CaptureGetDC(HWND window);
int CaptureReleaseDC(HWND window, HDC dc);
#define GetDC(window) CaptureGetDC(window)
#define ReleaseDC(window, dc) CaptureReleaseDC(window, dc)

#endif

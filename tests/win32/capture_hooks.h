/* Included first in every source of the test build: the saver's tick count
 * comes from capture.cpp, fixed at the value the test asks for, so that the
 * snow starts from the same seed as a run on our platform. */
#ifndef CAPTURE_HOOKS_H
#define CAPTURE_HOOKS_H

#include <windows.h>

DWORD CaptureTickCount(void);
#define GetTickCount() CaptureTickCount()

#endif

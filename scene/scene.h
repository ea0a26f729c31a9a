/* The snow scene: its window procedure, and what its two halves share: the
 * field's pictures and the screen size (set up by the flake field), and the
 * plow's sweep rectangle. */
#ifndef SCENE_H
#define SCENE_H

#include "frame/frima.h"

LRESULT CALLBACK SCREENSAVERPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

extern HBITMAP plowBitmap;
extern short plowWidth, plowHeight;
extern short screenWidth, screenHeight;
extern RECT sweepRect;

void StartPlowIfDue(void);
void AdvancePlow(HDC screenDC, HDC imageDC);
void ResetPlow(void);

#endif

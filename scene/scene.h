/* What the two halves of the snow scene share: the field's pictures and the
 * screen size (set up by the flake field), and the plow's sweep rectangle. */
#ifndef SCENE_H
#define SCENE_H

#include "frame/frima.h"

extern HBITMAP plowBitmap;
extern short plowWidth, plowHeight;
extern short screenWidth, screenHeight;
extern RECT sweepRect;

void StartPlowIfDue(void);
void AdvancePlow(HDC screenDC, HDC imageDC);

#endif

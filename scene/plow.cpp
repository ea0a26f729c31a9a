/* The snow plow: every 1,501 ticks (the first on the 501st) it drives along
 * the bottom edge, 4 pixels a tick, and blackens the band behind it. */
#include "scene/scene.h"

RECT sweepRect;

static short tickCounter;
static WORD plowActive;
static short plowX;
static short plowY;

void StartPlowIfDue(void)
{
    short previous = tickCounter;
    tickCounter = (short)(previous + 1);
    if (previous >= 500) {
        plowActive = 1;
        plowX = (short)-plowWidth;
        plowY = (short)(screenHeight - plowHeight);
        tickCounter = -1000;
        sweepRect.top = plowY;
        sweepRect.bottom = screenHeight;
    }
}

void ResetPlow(void)
{
    tickCounter = 0;
    plowActive = 0;
    sweepRect.left = sweepRect.top = sweepRect.right = sweepRect.bottom = 0;
}

void AdvancePlow(HDC screenDC, HDC imageDC)
{
    if (!plowActive) return;
    SelectObject(imageDC, plowBitmap);
    sweepRect.left = plowX;
    sweepRect.right = (short)(plowX + plowWidth + 4);
    plowX = (short)(plowX + 4);
    BitBlt(screenDC, plowX, plowY, plowWidth, plowHeight, imageDC, 0, 0, SRCCOPY);
    /* The strip the picture has just left. */
    PatBlt(screenDC, plowX, plowY, -4, plowHeight, BLACKNESS);
    if (plowX >= screenWidth) plowActive = 0;
}

/* The saver window's own procedure and the flake field it animates: flakes
 * fall, drift, are drawn by XOR and come to rest along the bottom edge. */
#include "scene/scene.h"
#include "settings/settings.h"

typedef struct tagFlake {
    BITMAP info;
    short x;
    short y;
    HBITMAP bitmap;
    short fallStep;
} Flake;

#define MAX_FLAKES 30
#define SNOW_TIMER 200

static Flake flakes[MAX_FLAKES];
static HBITMAP flakeBitmaps[4];
HBITMAP plowBitmap;
short plowWidth, plowHeight;
static HBITMAP scratchBitmap;
static short scratchWidth, scratchHeight;
short screenWidth, screenHeight;
static WORD timerId;
static short driftX;

/* The run time's random source: a 32-bit linear congruential generator whose
 * draws are bits 16 to 30 of the state. */
static DWORD randomState = 1;

static void SeedRandom(WORD seed)
{
    randomState = seed;
}

static short DrawRandom(void)
{
    randomState = randomState * 214013u + 2531011u;
    return (short)((randomState >> 16) & 0x7FFF);
}

static void RespawnFlake(WORD index)
{
    Flake *f = &flakes[index];
    short width, height, room;

    f->bitmap = flakeBitmaps[DrawRandom() % 4];
    if (!f->bitmap || !GetObject(f->bitmap, sizeof(BITMAP), &f->info)) {
        /* A picture that did not load draws nothing and takes no room. */
        f->info.bmWidth = 0;
        f->info.bmHeight = 0;
    }
    width = (short)f->info.bmWidth;
    height = (short)f->info.bmHeight;

    /* On a screen no wider than the flake the column has no room to vary. */
    room = (short)(screenWidth - width);
    if (room > 0)
        f->x = (short)((WORD)DrawRandom() % (WORD)room + 3);
    else {
        DrawRandom();
        f->x = 3;
    }
    if (height > 0)
        f->y = (short)(DrawRandom() % height - 2 * (height + 3));
    else {
        DrawRandom();
        f->y = -6;
    }
    f->fallStep = (short)(DrawRandom() % 4 + 1);
}

/* Lets at most one pending message through: one for another window of the
 * program, or the saver's own timer message that came due during the tick,
 * which is dropped. */
static void PumpPendingMessages(HWND window)
{
    MSG msg;

    if (!PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE)) return;
    if (msg.hwnd == window && msg.message != WM_TIMER) return;
    if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) return;
    if (msg.hwnd == window) return;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
}

static void StepFlake(HWND window, WORD index, HDC screenDC, HDC imageDC, HDC scratchDC)
{
    Flake *f;
    short width, height, left, oldColumn, newColumn, drift;
    POINT corner;
    BOOL swept;

    PumpPendingMessages(window);
    f = &flakes[index];
    driftX = (short)(DrawRandom() % 5 - 2);
    SelectObject(imageDC, f->bitmap);

    height = (short)f->info.bmHeight;
    if ((short)(f->y + f->fallStep) > (short)(screenHeight - height)) {
        /* It rests where it is; its record starts a new flake above the screen,
         * whose first step still uses the old image, wholly out of sight. */
        RespawnFlake(index);
    }
    width = (short)f->info.bmWidth;
    height = (short)f->info.bmHeight;
    if ((short)(f->x + driftX) <= 3) driftX = 0;

    corner.x = (short)(f->x + width);
    corner.y = (short)(f->y + height);
    SelectObject(scratchDC, scratchBitmap);

    if (driftX >= 0) {
        left = f->x;
        oldColumn = 0;
        newColumn = driftX;
        drift = driftX;
    } else {
        left = (short)(f->x + driftX);
        oldColumn = (short)-driftX;
        newColumn = 0;
        drift = (short)-driftX;
    }

    BitBlt(scratchDC, 0, 0, scratchWidth, scratchHeight, screenDC, left, f->y, SRCCOPY);
    BitBlt(scratchDC, oldColumn, 0, width, height, imageDC, 0, 0, SRCINVERT);
    swept = PtInRect(&sweepRect, corner);
    if (!swept) BitBlt(scratchDC, newColumn, f->fallStep, width, height, imageDC, 0, 0, SRCINVERT);
    BitBlt(screenDC, left, f->y, width + drift, height + f->fallStep, scratchDC, 0, 0, SRCCOPY);
    if (swept) f->y = (short)(screenHeight + 1);

    f->x = (short)(f->x + driftX);
    f->y = (short)(f->y + f->fallStep);
}

static void SnowTick(HWND window)
{
    HDC screenDC, imageDC, scratchDC;
    WORD index;

    StartPlowIfDue();
    /* Each tick has device contexts of its own: a tick that runs inside a
     * dialog opened between two flakes must not disturb the outer one's. */
    screenDC = GetDC(window);
    imageDC = CreateCompatibleDC(screenDC);
    scratchDC = CreateCompatibleDC(screenDC);
    AdvancePlow(screenDC, imageDC);
    for (index = 0; index < flakeCount; index++) StepFlake(window, index, screenDC, imageDC, scratchDC);
    DeleteDC(imageDC);
    DeleteDC(scratchDC);
    ReleaseDC(window, screenDC);
}

static void CreateScene(HWND window)
{
    static const char *const flakeNames[4] = {"FLAKE1", "FLAKE2", "FLAKE3", "FLAKE4"};
    BITMAP largest, plow, scratch;
    WORD i;

    LoadSaverStrings();
    flakeCount = ReadFlakeCount();
    screenWidth = (short)GetSystemMetrics(SM_CXSCREEN);
    screenHeight = (short)GetSystemMetrics(SM_CYSCREEN);
    SeedRandom((WORD)GetTickCount());

    for (i = 0; i < 4; i++) flakeBitmaps[i] = LoadBitmap(moduleInstance, flakeNames[i]);
    plowBitmap = LoadBitmap(moduleInstance, "PLOW");
    largest.bmWidth = largest.bmHeight = 0;
    plow.bmWidth = plow.bmHeight = 0;
    GetObject(flakeBitmaps[0], sizeof(BITMAP), &largest);
    GetObject(plowBitmap, sizeof(BITMAP), &plow);
    plowWidth = (short)plow.bmWidth;
    plowHeight = (short)plow.bmHeight;

    for (i = 0; i < flakeCount; i++) RespawnFlake(i);

    scratchBitmap = CreateBitmap(largest.bmWidth + 3, largest.bmHeight + 6, 1, 1, NULL);
    scratch.bmWidth = scratch.bmHeight = 0;
    GetObject(scratchBitmap, sizeof(BITMAP), &scratch);
    scratchWidth = (short)scratch.bmWidth;
    scratchHeight = (short)scratch.bmHeight;

    timerId = (WORD)SetTimer(window, SNOW_TIMER, 60, NULL);
}

static void DestroyScene(HWND window)
{
    int i;

    if (timerId) KillTimer(window, SNOW_TIMER);
    for (i = 0; i < 4; i++)
        if (flakeBitmaps[i]) DeleteObject(flakeBitmaps[i]);
    if (scratchBitmap) DeleteObject(scratchBitmap);
    if (plowBitmap) DeleteObject(plowBitmap);
}

LRESULT CALLBACK SCREENSAVERPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateScene(window);
        break;
    case WM_TIMER:
        SnowTick(window);
        break;
    case WM_SIZE:
        /* The display changed size under the saver: the field starts afresh,
         * its snow to pile along the new bottom edge. */
        if ((short)LOWORD(lParam) != screenWidth || (short)HIWORD(lParam) != screenHeight) {
            DestroyScene(window);
            ResetPlow();
            CreateScene(window);
        }
        break;
    case WM_DESTROY:
        DestroyScene(window);
        break;
    }
    return SaverDefaultProc(window, message, wParam, lParam);
}

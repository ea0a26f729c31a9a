/* The test build of the Windows saver. FRIMA_CAPTURE="CLOCK TICKS FILE" fixes
 * the tick count at CLOCK, runs the saver's timer as fast as the system lets
 * it (the picture depends on the number of ticks, not on their pace), and
 * after TICKS ticks writes the saver window's picture to FILE as a 24-bit BMP
 * and closes the saver. A preview goes on until its host goes away: Wine
 * shows nothing that a process paints into a child window of another
 * process's, so the preview paints into a bitmap of its own size instead,
 * which is what FILE gets. Without the variable the saver runs as shipped. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

namespace {

#define SNOW_TIMER 200 /* the scene's timer */

DWORD fixedClock;
long ticksWanted;
long ticksSeen;
char pictureFile[MAX_PATH];
WNDPROC saverProc;
HHOOK creationHook;
HWND previewWindow;
HDC previewDC;

bool WritePicture(HWND window, const char *path)
{
    RECT area;
    GetClientRect(window, &area);
    const int width = area.right, height = area.bottom, stride = (width * 3 + 3) & ~3;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; /* bottom-up, as a BMP file stores it */
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!picture) return false;
    HDC screen = GetDC(window), memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();

    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + (DWORD)stride * height;
    FILE *out = fopen(path, "wb");
    bool written = out && fwrite(&file, sizeof file, 1, out) == 1 &&
                   fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
                   fwrite(bits, (size_t)stride * height, 1, out) == 1;
    if (out && fclose(out) != 0) written = false;

    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    DeleteObject(picture);
    return written;
}

LRESULT CALLBACK CaptureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = CallWindowProc(saverProc, window, message, wParam, lParam);
    if (message == WM_CREATE) SetTimer(window, SNOW_TIMER, USER_TIMER_MINIMUM, nullptr);
    if (message == WM_TIMER && wParam == SNOW_TIMER && ++ticksSeen == ticksWanted) {
        if (!WritePicture(window, pictureFile)) ExitProcess(3);
        if (window != previewWindow) PostMessage(window, WM_CLOSE, 0, 0);
    }
    return result;
}

/* Puts CaptureProc in front of the saver window's procedure as it is created. */
LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    char className[64];
    HWND window = (HWND)wParam;
    if (code == HCBT_CREATEWND && GetClassName(window, className, sizeof className)) {
        if (strcmp(className, "FrimaPreviewClass") == 0) previewWindow = window;
        if (window == previewWindow || strcmp(className, "WindowsScreenSaverClass") == 0)
            saverProc = (WNDPROC)SetWindowLongPtr(window, GWLP_WNDPROC, (LONG_PTR)CaptureProc);
    }
    return CallNextHookEx(creationHook, code, wParam, lParam);
}

struct CaptureSetUp {
    CaptureSetUp()
    {
        const char *request = getenv("FRIMA_CAPTURE");
        unsigned long clock;
        if (!request || sscanf(request, "%lu %ld %259s", &clock, &ticksWanted, pictureFile) != 3) return;
        fixedClock = (DWORD)clock;
        creationHook = SetWindowsHookEx(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
    }
} captureSetUp;

} // namespace

HDC CaptureGetDC(HWND window)
{
    if (!window || window != previewWindow) return (GetDC)(window);
    if (!previewDC) {
        RECT area;
        HDC screen = (GetDC)(nullptr);
        GetClientRect(window, &area);
        previewDC = CreateCompatibleDC(screen);
        SelectObject(previewDC, CreateCompatibleBitmap(screen, area.right, area.bottom));
        PatBlt(previewDC, 0, 0, area.right, area.bottom, BLACKNESS);
        (ReleaseDC)(nullptr, screen);
    }
    return previewDC;
}

int CaptureReleaseDC(HWND window, HDC dc)
{
    return dc == previewDC && dc ? 1 : (ReleaseDC)(window, dc);
}

DWORD CaptureTickCount(void)
{
    return creationHook ? fixedClock : (GetTickCount)();
}

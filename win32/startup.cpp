/* The start-up code of the Windows build: Win32's screen-saver switches around
 * the saver's own (the owner handle of "/c:HWND", the preview "/p HWND", the
 * password change "/a HWND"), and a named mutex in place of Win16's previous
 * instance. Every other command line goes to WinMain unchanged. */
#include <stdlib.h>
#include <string.h>

#include "frame/frima.h"
#include "password/password.h"
#include "scene/scene.h"
#include "settings/settings.h"

int PASCAL WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

#define PREVIEW_CLASS "FrimaPreviewClass"

/* The window the system handed over with "/c:HWND" (what Win16 found active),
 * and the host's preview window while a preview runs. */
static HWND handedOwner;
static HWND previewHost;
static RECT previewArea;
static char configureSwitch[] = "/c";

int SaverSystemMetrics(int index)
{
    if (previewHost && index == SM_CXSCREEN) return previewArea.right;
    if (previewHost && index == SM_CYSCREEN) return previewArea.bottom;
    return (GetSystemMetrics)(index);
}

HWND SaverActiveWindow(void)
{
    return handedOwner ? handedOwner : (GetActiveWindow)();
}

/* The arguments after the program's own name, as Win16 handed them over. */
static LPSTR ArgumentsOf(LPSTR line)
{
    if (*line == '"') {
        line++;
        while (*line && *line != '"') line++;
        if (*line) line++;
    } else {
        while (*line && *line != ' ' && *line != '\t') line++;
    }
    while (*line == ' ' || *line == '\t') line++;
    return line;
}

/* "/x HWND", "/x:HWND", "-x HWND": the switch letter, in lower case, and the
 * handle; 0 when the line is not of that form. */
static char WindowSwitch(LPCSTR line, HWND *window)
{
    char letter;
    char *end;
    unsigned long long value;

    if (*line != '/' && *line != '-') return 0;
    letter = (char)(line[1] | 0x20);
    if (!line[1] || (line[2] != ':' && line[2] != ' ')) return 0;
    line += 3;
    while (*line == ' ') line++;
    if (*line < '0' || *line > '9') return 0;
    value = strtoull(line, &end, 10);
    while (*end == ' ') end++;
    if (*end) return 0;
    *window = (HWND)(UINT_PTR)value;
    return letter;
}

/* "/s", "-s" or "s", the whole line in any case, as WinMain reads it. */
static BOOL StartsSaverMode(LPCSTR line)
{
    return lstrcmpi(line, "/s") == 0 || lstrcmpi(line, "-s") == 0 || lstrcmpi(line, "s") == 0;
}

/* What the saver's procedures need before they run outside WinMain. */
static void PrepareSaverTexts(HINSTANCE instance)
{
    moduleInstance = instance;
    LoadString(instance, IDS_APP_NAME, appName, sizeof appName);
    LoadSaverStrings();
}

/* The preview shows the scene and nothing else: input is the host's. */
static LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
    case WM_TIMER:
    case WM_DESTROY:
        return SCREENSAVERPROC(window, message, wParam, lParam);
    }
    return DefWindowProc(window, message, wParam, lParam);
}

static int RunPreview(HINSTANCE instance, HWND host)
{
    WNDCLASS wc;
    MSG msg;
    HWND window;

    PrepareSaverTexts(instance);
    memset(&wc, 0, sizeof wc);
    wc.style = CS_VREDRAW | CS_HREDRAW;
    wc.lpfnWndProc = PreviewProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = PREVIEW_CLASS;
    if (!RegisterClass(&wc)) return 0;

    /* The scene takes the host's client area for its screen. */
    GetClientRect(host, &previewArea);
    previewHost = host;
    window = CreateWindowEx(0, PREVIEW_CLASS, "", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, previewArea.right,
                            previewArea.bottom, host, 0, instance, NULL);
    if (!window) return 0;
    /* The host's end normally destroys the preview with it, which posts the
     * quit message; a thread timer looks after a host that vanished without
     * taking the preview along. */
    SetTimer(0, 0, 500, NULL);
    while (GetMessage(&msg, 0, 0, 0)) {
        if (!msg.hwnd && msg.message == WM_TIMER && !IsWindow(previewHost)) {
            if (!IsWindow(window)) return 0;
            DestroyWindow(window);
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (int)msg.wParam;
}

static int RunChangePassword(HINSTANCE instance, HWND owner)
{
    HHOOK hook = 0;

    PrepareSaverTexts(instance);
    /* F1 in the dialog asks for help as it does under the configuration dialog. */
    helpMessage = RegisterWindowMessage(appName);
    if (helpMessage) hook = previousHook = SetWindowsHookEx(WH_MSGFILTER, HelpKeyFilter, 0, GetCurrentThreadId());
    DialogBox(instance, MAKEINTRESOURCE(DLG_CHANGE_PASSWORD), owner, DLGCHANGEPASSWORD);
    if (hook) UnhookWindowsHookEx(hook);
    return 1;
}

int main(void)
{
    HINSTANCE instance = GetModuleHandle(NULL);
    LPSTR arguments = ArgumentsOf(GetCommandLine());
    HWND window = 0;
    char windowSwitch = WindowSwitch(arguments, &window);
    HANDLE running;
    HINSTANCE previousInstance;
    int exitCode;

    /* A preview belongs to its host, not to a copy of the saver: it takes no mutex. */
    if (windowSwitch == 'p') return IsWindow(window) ? RunPreview(instance, window) : 0;
    if (!IsWindow(window)) window = 0;
    if (windowSwitch == 'c') {
        handedOwner = window;
        arguments = configureSwitch;
    }

    /* Any saver that already runs holds the mutex; Win16 told WinMain so by
     * handing it that copy's instance, which only has to be nonzero here.  A
     * configuration dialog left open takes none, so that it never keeps the
     * saver from covering the screen. */
    running = StartsSaverMode(arguments) ? CreateMutex(NULL, FALSE, "FRIMA Orvel-Glimmets") : NULL;
    previousInstance = (running && GetLastError() == ERROR_ALREADY_EXISTS) ? instance : 0;
    if (windowSwitch == 'a')
        exitCode = RunChangePassword(instance, window);
    else
        exitCode = WinMain(instance, previousInstance, arguments, SW_SHOWNORMAL);
    if (running) CloseHandle(running);
    return exitCode;
}

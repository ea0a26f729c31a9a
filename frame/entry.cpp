/* Program entry: the choice of mode, and the saver's full-screen window. */
#include "frame/frima.h"
#include "scene/scene.h"
#include "settings/settings.h"

// Starts the program, picks its mode from the command line and creates the full-screen saver
// window. The globals here are shared with the rest of the frame. WinMain sets the instance, name
// and help message before it enters a mode, and on the way out it undoes the pen registration and
// the hook.
HINSTANCE moduleInstance;
char appName[40];
UINT helpMessage;
HHOOK previousHook;
HWND saverWindow;

static FARPROC filterThunk;

typedef void(WINAPI *PENREGISTERPROC)(WORD flags, BOOL registerApp);

static const char *const saverSwitches[] = {"/s", "-s", "s"};
static const char *const configureSwitches[] = {"/c", "-c", "c"};

// The whole command line must equal a switch, ignoring case: "/S" matches "/s", but "/s " with a
// trailing blank does not.
static BOOL MatchesSwitch(LPCSTR commandLine, const char *const switches[3])
{
    int i;
    for (i = 0; i < 3; i++)
        if (lstrcmpi(commandLine, switches[i]) == 0) return TRUE;
    return FALSE;
}

int PASCAL WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand)
{
    PENREGISTERPROC registerPenApp;
    MSG msg;
    int exitCode;

    (void)showCommand;
    moduleInstance = instance;

    // SM_PENWINDOWS yields the pen library's module handle, or 0 where it is not installed, so the
    // entry point is looked up at run time.
    registerPenApp = (PENREGISTERPROC)GetProcAddress((HMODULE)(UINT_PTR)GetSystemMetrics(SM_PENWINDOWS), "RegisterPenApp");
    if (registerPenApp) registerPenApp(RPA_DEFAULT, TRUE);

    LoadString(instance, IDS_APP_NAME, appName, sizeof appName);
    // Needs appName already loaded, since that text is the name the message is registered under.
    helpMessage = RegisterWindowMessage(appName);
    if (helpMessage) {
        filterThunk = MakeProcInstance((FARPROC)HelpKeyFilter, instance);
        /* Without a thunk the program simply runs without the help key. */
        if (filterThunk) previousHook = SetWindowsHook(WH_MSGFILTER, (HOOKPROC)filterThunk);
    }

    if (MatchesSwitch(commandLine, saverSwitches)) {
        exitCode = 0;
        if (CreateSaverWindow(instance, previousInstance)) {
            while (GetMessage(&msg, 0, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            // WM_QUIT ends the loop and carries the exit code in wParam; if the window could not
            // be created, the code stays 0.
            exitCode = (int)msg.wParam;
        }
    } else if (MatchesSwitch(commandLine, configureSwitches)) {
        exitCode = RunConfigureDialog(instance, TRUE);
    } else {
        exitCode = RunConfigureDialog(instance, FALSE);
    }

    if (registerPenApp) registerPenApp(RPA_DEFAULT, FALSE);
    if (helpMessage && filterThunk) {
        // Unhook before freeing the thunk, or the hook would still point at released memory.
        UnhookWindowsHook(WH_MSGFILTER, (HOOKPROC)filterThunk);
        FreeProcInstance(filterThunk);
    }
    return exitCode;
}

BOOL CreateSaverWindow(HINSTANCE instance, HINSTANCE previousInstance)
{
    WNDCLASS wc;
    int width, height;

    // A second running instance gets no window, and WinMain then leaves with code 0.
    if (previousInstance) return FALSE;

    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = SCREENSAVERPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(IDI_SAVER));
    // Without a class cursor the system has none to restore when the mouse moves over the window.
    wc.hCursor = 0;
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = "WindowsScreenSaverClass";
    if (!RegisterClass(&wc)) return FALSE;

    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
    // Assigned when CreateWindowEx returns, so messages sent during the first creation still see 0
    // here.
    saverWindow = CreateWindowEx(WS_EX_TOPMOST, "WindowsScreenSaverClass", "", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                 height, 0, 0, instance, NULL);
    return saverWindow != 0;
}

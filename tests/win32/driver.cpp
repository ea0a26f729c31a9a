/* A Win32 program of the Wine tests that plays the system's part around the
 * screen saver and reports what it saw as key=value lines:
 *
 *   wine-driver preview SCR FILE   a host window of its own at (100, 100),
 *                                  160 x 120, runs "SCR /p HWND"; reports the
 *                                  preview window, says "ready" and waits for
 *                                  FILE to exist (the test looks at the screen
 *                                  meanwhile), clicks into the preview, then
 *                                  destroys the host and reports whether the
 *                                  saver ended
 *   wine-driver dialog SCR ARGS STEP...
 *                                  runs "SCR ARGS" ("%HOST%" in ARGS stands
 *                                  for a window of the driver's own) and
 *                                  plays the steps:
 *                                  "wait:CAPTION" (a window of the saver with
 *                                  that caption, which later steps act in;
 *                                  reports its owner: host, other or none),
 *                                  "class:NAME" (the same by window class;
 *                                  reports its rectangle),
 *                                  "second:ARGS" (runs another copy with ARGS
 *                                  and reports its exit code),
 *                                  "ID" or "ID:DX,DY" (a click at the centre
 *                                  of control ID, or DX, DY from its corner),
 *                                  "drag:ID:X1,Y1:X2,Y2" (a drag from one point
 *                                  of control ID to another, from its corner),
 *                                  "close" (asks the window to close),
 *                                  "text:ID" (reports the first 55 characters
 *                                  of control ID's text),
 *                                  "type:TEXT" (lower-case letters and digits),
 *                                  "chars:ID:HEX" (the bytes given in hex as
 *                                  characters to control ID, any ANSI ones);
 *                                  reports the saver's exit code
 *   wine-driver resources SCR      reports what the system reads of the file
 *                                  without running it: string 1, the version
 *                                  resource's texts, the manifest's
 *                                  execution level */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <windows.h>

namespace {

const int hostWidth = 160, hostHeight = 120;

/* Handles messages for the given time: the host's and, through them, the
 * cross-process calls of the saver's child window. */
void PumpFor(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < milliseconds) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
}

bool Start(const char *saver, const char *arguments, PROCESS_INFORMATION *process)
{
    char line[1024];
    STARTUPINFO startup = {};
    startup.cb = sizeof startup;
    snprintf(line, sizeof line, "\"%s\" %s", saver, arguments);
    return CreateProcess(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, process);
}

/* Waits for the saver to end, handling messages meanwhile; -1 when it does not. */
long ExitCodeOf(PROCESS_INFORMATION *process, DWORD milliseconds)
{
    DWORD start = GetTickCount(), code = 0;
    while (WaitForSingleObject(process->hProcess, 0) == WAIT_TIMEOUT) {
        if (GetTickCount() - start > milliseconds) {
            TerminateProcess(process->hProcess, 99);
            return -1;
        }
        PumpFor(20);
    }
    GetExitCodeProcess(process->hProcess, &code);
    return (long)code;
}

void ClickAt(int x, int y);

int Preview(const char *saver, const char *releaseFile)
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    wc.lpszClassName = "PreviewHost";
    RegisterClass(&wc);
    HWND host = CreateWindowEx(0, "PreviewHost", "Preview host", WS_POPUP | WS_VISIBLE, 100, 100, hostWidth,
                               hostHeight, nullptr, nullptr, wc.hInstance, nullptr);
    char arguments[64];
    snprintf(arguments, sizeof arguments, "/p %llu", (unsigned long long)(UINT_PTR)host);
    PROCESS_INFORMATION process;
    if (!host || !Start(saver, arguments, &process)) return 2;

    HWND preview = nullptr;
    for (int tries = 0; tries < 300 && !preview; tries++) {
        PumpFor(50);
        preview = GetWindow(host, GW_CHILD);
    }
    PumpFor(500);
    RECT area = {};
    if (preview) GetWindowRect(preview, &area);
    printf("preview=%d\n", preview != nullptr);
    printf("preview_rect=%ld,%ld,%ldx%ld\n", area.left, area.top, area.right - area.left, area.bottom - area.top);
    printf("ready\n");
    while (GetFileAttributes(releaseFile) == INVALID_FILE_ATTRIBUTES) PumpFor(50);

    ClickAt(100 + hostWidth / 2, 100 + hostHeight / 2);
    printf("running_after_click=%d\n", WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT);
    DestroyWindow(host);
    printf("exit=%ld\n", ExitCodeOf(&process, 5000));
    return 0;
}

/* A visible window of the process with the given class or caption (either
 * may be null), enabled too when asked, or 0 after a while. */
HWND WaitFor(DWORD processId, const char *className, const char *caption, BOOL enabled)
{
    for (int tries = 0; tries < 300; tries++) {
        for (HWND w = FindWindowEx(nullptr, nullptr, className, caption); w;
             w = FindWindowEx(nullptr, w, className, caption)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == processId && IsWindowVisible(w) && (!enabled || IsWindowEnabled(w))) return w;
        }
        PumpFor(50);
    }
    return nullptr;
}

void ClickAt(int x, int y)
{
    SetCursorPos(x, y);
    PumpFor(50);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    PumpFor(50);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    PumpFor(300);
}

void DragFromTo(int x1, int y1, int x2, int y2)
{
    SetCursorPos(x1, y1);
    PumpFor(50);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    PumpFor(100);
    for (int i = 1; i <= 8; i++) {
        SetCursorPos(x1 + (x2 - x1) * i / 8, y1 + (y2 - y1) * i / 8);
        PumpFor(50);
    }
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    PumpFor(300);
}

void Type(const char *text)
{
    for (; *text; text++) {
        BYTE key = (BYTE)((*text >= 'a' && *text <= 'z') ? *text - 'a' + 'A' : *text);
        keybd_event(key, 0, 0, 0);
        keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
        PumpFor(50);
    }
    PumpFor(200);
}

HWND CreateHost()
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    wc.lpszClassName = "DialogOwner";
    RegisterClass(&wc);
    return CreateWindowEx(0, "DialogOwner", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                          wc.hInstance, nullptr);
}

int Dialog(const char *saver, const char *arguments, int stepCount, char **steps)
{
    /* "%HOST%" in the arguments stands for a window of the driver's own. */
    char line[256];
    HWND host = nullptr;
    const char *mark = strstr(arguments, "%HOST%");
    if (mark) {
        host = CreateHost();
        snprintf(line, sizeof line, "%.*s%llu%s", (int)(mark - arguments), arguments,
                 (unsigned long long)(UINT_PTR)host, mark + 6);
        arguments = line;
    }
    PROCESS_INFORMATION process;
    if (!Start(saver, arguments, &process)) return 2;
    HWND dialog = nullptr;
    for (int i = 0; i < stepCount; i++) {
        const char *step = steps[i];
        if (strncmp(step, "wait:", 5) == 0) {
            dialog = WaitFor(process.dwProcessId, nullptr, step + 5, TRUE);
            printf("window %s=%d\n", step + 5, dialog != nullptr);
            if (!dialog) break;
            HWND owner = GetWindow(dialog, GW_OWNER);
            printf("owner %s=%s\n", step + 5, !owner ? "none" : owner == host ? "host" : "other");
        } else if (strncmp(step, "class:", 6) == 0) {
            dialog = WaitFor(process.dwProcessId, step + 6, nullptr, FALSE);
            for (int tries = 0; tries < 100 && dialog && GetForegroundWindow() != dialog; tries++) PumpFor(50);
            RECT r = {};
            if (dialog) GetWindowRect(dialog, &r);
            printf("window %s=%ld,%ld,%ldx%ld\n", step + 6, r.left, r.top, r.right - r.left, r.bottom - r.top);
            if (!dialog) break;
        } else if (strncmp(step, "second:", 7) == 0) {
            PROCESS_INFORMATION second;
            printf("second_exit=%ld\n", Start(saver, step + 7, &second) ? ExitCodeOf(&second, 10000) : -2);
        } else if (strcmp(step, "close") == 0) {
            if (dialog) PostMessage(dialog, WM_CLOSE, 0, 0);
            PumpFor(300);
        } else if (strncmp(step, "text:", 5) == 0) {
            char text[56] = "";
            if (dialog) GetDlgItemText(dialog, atoi(step + 5), text, sizeof text);
            printf("text %s=%s\n", step + 5, text);
        } else if (strncmp(step, "type:", 5) == 0) {
            Type(step + 5);
        } else if (strncmp(step, "chars:", 6) == 0) {
            char *hex = nullptr;
            HWND control = dialog ? GetDlgItem(dialog, (int)strtol(step + 6, &hex, 10)) : nullptr;
            if (!control || *hex != ':') break;
            for (hex++; hex[0] && hex[1]; hex += 2) {
                char byte[3] = {hex[0], hex[1], 0};
                PostMessageA(control, WM_CHAR, (WPARAM)strtoul(byte, nullptr, 16), 1);
                PumpFor(50);
            }
            PumpFor(200);
        } else if (strncmp(step, "drag:", 5) == 0) {
            int id = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            sscanf(step + 5, "%d:%d,%d:%d,%d", &id, &x1, &y1, &x2, &y2);
            HWND control = dialog ? GetDlgItem(dialog, id) : nullptr;
            printf("control %d=%d\n", id, control != nullptr);
            if (!control) break;
            RECT r;
            GetWindowRect(control, &r);
            DragFromTo(r.left + x1, r.top + y1, r.left + x2, r.top + y2);
        } else {
            int id = 0, dx = -1, dy = -1;
            sscanf(step, "%d:%d,%d", &id, &dx, &dy);
            HWND control = dialog ? GetDlgItem(dialog, id) : nullptr;
            printf("control %d=%d\n", id, control != nullptr);
            if (!control) break;
            RECT r;
            GetWindowRect(control, &r);
            if (dx < 0) ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            else ClickAt(r.left + dx, r.top + dy);
        }
    }
    printf("exit=%ld\n", ExitCodeOf(&process, 10000));
    if (host) DestroyWindow(host);
    return 0;
}

/* One text of the version resource's English (United States, Windows-1252) block. */
void ReportVersionText(const char *block, const char *name)
{
    char path[128];
    char *value = nullptr;
    UINT length = 0;
    snprintf(path, sizeof path, "\\StringFileInfo\\040904E4\\%s", name);
    if (VerQueryValueA(block, path, reinterpret_cast<void **>(&value), &length) && length)
        printf("version %s=%s\n", name, value);
}

int Resources(const char *saver)
{
    HMODULE module = LoadLibraryExA(saver, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return 1;
    char text[256] = "";
    LoadStringA(module, 1, text, sizeof text);
    printf("string 1=%s\n", text);
    if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
        const char *manifest = static_cast<const char *>(LockResource(LoadResource(module, found)));
        std::string xml(manifest, SizeofResource(module, found));
        const std::string key = "requestedExecutionLevel level=\"";
        size_t at = xml.find(key);
        if (at != std::string::npos)
            printf("manifest level=%s\n", xml.substr(at + key.size(), xml.find('"', at + key.size()) - at - key.size()).c_str());
    }
    FreeLibrary(module);

    DWORD ignored = 0, size = GetFileVersionInfoSizeA(saver, &ignored);
    std::string block(size, '\0');
    if (size && GetFileVersionInfoA(saver, 0, size, block.data())) {
        for (const char *name : {"FileDescription", "ProductName", "FileVersion", "OriginalFilename"})
            ReportVersionText(block.data(), name);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc == 4 && strcmp(argv[1], "preview") == 0) return Preview(argv[2], argv[3]);
    if (argc >= 4 && strcmp(argv[1], "dialog") == 0) return Dialog(argv[2], argv[3], argc - 4, argv + 4);
    if (argc == 3 && strcmp(argv[1], "resources") == 0) return Resources(argv[2]);
    fprintf(stderr, "usage: wine-driver preview SCR FILE | dialog SCR ARGS STEP... | resources SCR\n");
    return 2;
}

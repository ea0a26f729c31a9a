/* What the saver's Win16 sources need from a Win32 build: the names the Win16
 * interface has and Win32 lacks, and the porting macros for message parameters
 * that Win32 packs differently. The Windows build puts it in front of every
 * source (-include, win32/CMakeLists.txt), so the saver's own headers never
 * name their port. */
#ifndef WIN32_PORT_H
#define WIN32_PORT_H

#include <windows.h>

/* WM_COMMAND: the id and the notification share wParam, lParam is the control. */
#ifndef GET_WM_COMMAND_ID
#define GET_WM_COMMAND_ID(wp, lp) LOWORD(wp)
#define GET_WM_COMMAND_CMD(wp, lp) HIWORD(wp)
#define GET_WM_COMMAND_HWND(wp, lp) ((HWND)(lp))
#endif

/* WM_HSCROLL: the code and the thumb position share wParam, lParam is the scroll bar. */
#ifndef GET_WM_HSCROLL_CODE
#define GET_WM_HSCROLL_CODE(wp, lp) LOWORD(wp)
#define GET_WM_HSCROLL_POS(wp, lp) HIWORD(wp)
#define GET_WM_HSCROLL_HWND(wp, lp) ((HWND)(lp))
#endif

/* The system uses the low four bits of a system command for itself. */
#define GET_WM_SYSCOMMAND_CMD(wp, lp) ((WORD)((wp) & 0xFFF0))

/* Window words hold 16 bits; instances and windows need the whole pointer. */
#ifndef GetWindowInstance
#define GetWindowInstance(hwnd) ((HINSTANCE)GetWindowLongPtr((hwnd), GWLP_HINSTANCE))
#endif
#define GetWindowParent(hwnd) ((HWND)GetWindowLongPtr((hwnd), GWLP_HWNDPARENT))

/* Procedure-instance thunks are the procedures themselves. */
#undef FreeProcInstance
#define FreeProcInstance(p) ((void)(p))

/* In a preview the saver's screen is the host's window; and the window that
 * was active under Win16 when the desktop settings started the saver is the
 * one they now hand over with "/c:HWND" (startup.cpp). */
int SaverSystemMetrics(int index);
HWND SaverActiveWindow(void);
#define GetSystemMetrics(index) SaverSystemMetrics(index)
#define GetActiveWindow() SaverActiveWindow()

/* The system's help viewer does not read our help format (help.cpp). */
BOOL SaverWinHelp(HWND window, LPCSTR file, UINT command, ULONG_PTR data);
#undef WinHelp
#define WinHelp(window, file, command, data) SaverWinHelp(window, file, command, data)

/* Win16's wsprintf reads an argument without "l" as 16 bits (wsprintf.cpp). */
int SaverWsprintf(LPSTR buffer, LPCSTR format, ...);
#undef wsprintf
#define wsprintf SaverWsprintf

/* control.ini in the user's copy when the Windows folder cannot be written
 * (profile.cpp). */
UINT SaverGetProfileInt(LPCSTR section, LPCSTR key, INT fallback, LPCSTR file);
DWORD SaverGetProfileString(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size, LPCSTR file);
BOOL SaverWriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
#undef GetPrivateProfileInt
#undef GetPrivateProfileString
#undef WritePrivateProfileString
#define GetPrivateProfileInt SaverGetProfileInt
#define GetPrivateProfileString SaverGetProfileString
#define WritePrivateProfileString SaverWriteProfileString

/* RegisterPenApp's flags. */
#define RPA_DEFAULT 1

#endif

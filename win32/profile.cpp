/* Where control.ini lives.  The saver names it without a folder, which the
 * system takes as the Windows folder, and since Windows Vista a standard user
 * cannot write there.  Windows then gives programs of the saver's age (32-bit,
 * without a manifest) a copy of their own, %LOCALAPPDATA%\VirtualStore\Windows
 * \control.ini, made from the original at their first write and read in its
 * place from then on.  The saver's manifest asks for no such redirection (it
 * would not apply to the 64-bit build anyway), but it keeps its settings in
 * that same copy, so that the password stays the one the user's other savers
 * see:
 * - once the copy exists, every read and write goes to it;
 * - a write the Windows folder refuses makes the copy from the original, when
 *   there is one, and goes to it.
 * A profile name with a folder in it is left to the system. */
#include <string.h>

#include "frame/frima.h"

#undef GetPrivateProfileInt
#undef GetPrivateProfileString
#undef WritePrivateProfileString

static BOOL IsBareName(LPCSTR file)
{
    return file && *file && !strpbrk(file, "\\/:");
}

/* The file in the Windows folder, and the user's copy of it. */
static BOOL OriginalPath(LPCSTR file, char *path)
{
    char windows[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);

    if (n == 0 || n >= sizeof windows) return FALSE;
    if (lstrlenA(windows) + lstrlenA(file) + 2 > MAX_PATH) return FALSE;
    wsprintfA(path, "%s\\%s", windows, file);
    return TRUE;
}

static BOOL CopyPath(LPCSTR file, char *path)
{
    char windows[MAX_PATH], local[MAX_PATH];
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    const char *folder;

    if (n == 0 || n >= sizeof windows) return FALSE;
    n = GetEnvironmentVariableA("LOCALAPPDATA", local, sizeof local);
    if (n == 0 || n >= sizeof local) return FALSE;
    folder = windows[1] == ':' ? windows + 2 : windows; /* "\Windows", the drive left out */
    if (lstrlenA(local) + lstrlenA(folder) + lstrlenA(file) + 15 > MAX_PATH) return FALSE;
    wsprintfA(path, "%s\\VirtualStore%s\\%s", local, folder, file);
    return TRUE;
}

static BOOL Exists(LPCSTR path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

/* The file to read: the user's copy when there is one. */
static LPCSTR ReadPath(LPCSTR file, char *copy)
{
    return IsBareName(file) && CopyPath(file, copy) && Exists(copy) ? copy : file;
}

/* Creates the folders above a file, from the top. */
static void MakeFolders(LPCSTR path)
{
    char folder[MAX_PATH];
    char *p;

    lstrcpynA(folder, path, sizeof folder);
    for (p = folder; (p = strchr(p, '\\')) != NULL; p++) {
        if (p == folder || p[-1] == ':') continue;
        *p = 0;
        CreateDirectoryA(folder, NULL);
        *p = '\\';
    }
}

UINT SaverGetProfileInt(LPCSTR section, LPCSTR key, INT fallback, LPCSTR file)
{
    char copy[MAX_PATH];
    return GetPrivateProfileIntA(section, key, fallback, ReadPath(file, copy));
}

DWORD SaverGetProfileString(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size, LPCSTR file)
{
    char copy[MAX_PATH];
    return GetPrivateProfileStringA(section, key, fallback, buffer, size, ReadPath(file, copy));
}

BOOL SaverWriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    char copy[MAX_PATH], original[MAX_PATH];

    if (!IsBareName(file) || !CopyPath(file, copy)) return WritePrivateProfileStringA(section, key, value, file);
    if (Exists(copy)) return WritePrivateProfileStringA(section, key, value, copy);
    if (WritePrivateProfileStringA(section, key, value, file)) return TRUE;
    if (GetLastError() != ERROR_ACCESS_DENIED) return FALSE;
    MakeFolders(copy);
    if (OriginalPath(file, original)) CopyFileA(original, copy, TRUE);
    return WritePrivateProfileStringA(section, key, value, copy);
}

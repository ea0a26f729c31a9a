// KERNEL's profile functions and GetWindowsDirectory, over the context's
// ProfileStore and, where the run has one, its ProfileOverlay.  Without a
// store, reads behave as with a missing file and writes fail.
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>

#include "core/context.h"
#include "kernel/profile_overlay.h"
#include "kernel/profile_store.h"

extern "C" {

UINT WINAPI GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file)
{
    const platform::Context &ctx = platform::context();
    if (ctx.profileOverlay)
        if (const std::optional<unsigned> value = ctx.profileOverlay->intValue(file, section, key)) return *value;
    const platform::ProfileStore *store = ctx.profiles.get();
    if (!store) return static_cast<WORD>(defaultValue);
    return store->getInt(section, key, defaultValue, file);
}

int WINAPI GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, int size,
                                   LPCSTR file)
{
    const platform::ProfileStore *store = platform::context().profiles.get();
    if (store) return store->getString(section, key, defaultText, buffer, size, file);
    // As with a missing file: the default text for a key, an empty list otherwise.
    if (!buffer || size <= 0) return 0;
    if (!section || !key) {
        buffer[0] = '\0';
        if (size > 1) buffer[1] = '\0';
        return 0;
    }
    const std::size_t length = defaultText ? std::strlen(defaultText) : 0;
    const std::size_t n = length < static_cast<std::size_t>(size - 1) ? length : static_cast<std::size_t>(size - 1);
    if (n) std::memcpy(buffer, defaultText, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

BOOL WINAPI WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR file)
{
    platform::Context &ctx = platform::context();
    if (!ctx.profiles || (ctx.profileOverlay && ctx.profileOverlay->refusesWrites())) return FALSE;
    return ctx.profiles->writeString(section, key, text, file,
                                     [&ctx] { return ctx.faults.shouldFail("ProfileRename"); })
               ? TRUE
               : FALSE;
}

// The length of the path copied without its NUL; when the buffer is too small,
// nothing is copied and the result is the size needed, NUL included.  0 when
// there is no windows directory.
UINT WINAPI GetWindowsDirectory(LPSTR buffer, UINT size)
{
    const platform::ProfileStore *store = platform::context().profiles.get();
    if (!store || store->windowsDirectory().empty()) return 0;
    const std::string path = store->windowsDirectory().string();
    if (!buffer || size <= path.size()) return static_cast<UINT>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<UINT>(path.size());
}

} // extern "C"

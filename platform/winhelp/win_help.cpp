// WinHelp: opens the help window on a topic of a help file, or closes it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>

#include "core/context.h"
#include "kernel/ansi.h"
#include "kernel/profile_store.h"
#include "winhelp/help_file.h"
#include "winhelp/help_window.h"
#include "winhelp/win_help.h"

namespace fs = std::filesystem;

namespace platform {

bool validHelpFileName(std::string_view name)
{
    return !name.empty() && name.size() <= 255 && name.find_first_of("/\\") == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

std::vector<fs::path> helpSearchPath()
{
    std::vector<fs::path> folders;
    const Context &ctx = context();
    if (ctx.profiles && !ctx.profiles->windowsDirectory().empty()) folders.push_back(ctx.profiles->windowsDirectory());
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) {
        folders.push_back(exe.parent_path());
        // An installed tree moved elsewhere (or packaged for another prefix) keeps its data beside bin/.
        folders.push_back(exe.parent_path().parent_path() / "share" / "frima");
    }
#ifdef FRIMA_DATA_DIR
    folders.push_back(fs::path(FRIMA_DATA_DIR));
#endif
    return folders;
}

std::optional<fs::path> locateHelpFile(std::string_view name, const std::vector<fs::path> &folders)
{
    if (!validHelpFileName(name)) return std::nullopt;
    for (const fs::path &folder : folders) {
        std::error_code ec;
        fs::path exact = folder / std::string(name);
        if (fs::is_regular_file(exact, ec)) return exact;
        std::vector<fs::path> matches;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string candidate = it->path().filename().string();
            std::error_code typeError;
            if (ansiEqualNoCase(candidate, name) && fs::is_regular_file(it->path(), typeError))
                matches.push_back(it->path());
        }
        if (!matches.empty()) return *std::min_element(matches.begin(), matches.end());
    }
    return std::nullopt;
}

} // namespace platform

using namespace platform;

// The caller's window ties a help session to a program in Windows; here there
// is one help window for the one program, so it is not needed.
extern "C" BOOL WINAPI WinHelp(HWND, LPCSTR file, UINT command, DWORD data)
{
    if (context().faults.shouldFail("WinHelp")) return FALSE;
    switch (command) {
    case HELP_QUIT:
        closeHelpWindow();
        return TRUE;
    case HELP_CONTEXT:
    case HELP_CONTENTS: {
        if (!file) return FALSE;
        const std::string name(file);
        std::optional<fs::path> path = locateHelpFile(name, helpSearchPath());
        if (!path) return FALSE;
        std::string error;
        std::optional<HelpFile> help = HelpFile::load(*path, &error);
        if (!help) {
            // The program only learns that Help did not start; the author of the file needs the reason.
            std::fprintf(stderr, "frima: help file %s\n", error.c_str());
            return FALSE;
        }
        const uint32_t topic = command == HELP_CONTEXT ? uint32_t(data) : help->contents().context;
        if (!help->find(topic)) return FALSE;
        return showHelpTopic(name, std::move(*help), topic) != 0;
    }
    default:
        return FALSE;
    }
}

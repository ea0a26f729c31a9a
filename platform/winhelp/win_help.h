// Where WinHelp looks for a help file, given by name only.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// A help file name WinHelp accepts: not empty, at most 255 characters, no
// path separator ('/' or '\\') and no "..".
bool validHelpFileName(std::string_view name);

// The folders searched, in order: the windows directory, the folder of the
// running executable and, when the build names one, the installed data folder.
// Folders that are not known are left out.
std::vector<std::filesystem::path> helpSearchPath();

// The first folder's file whose name equals name without regard to case (an
// exact match first, then the first by name order); nullopt when no folder has
// one or the name is not valid.
std::optional<std::filesystem::path> locateHelpFile(std::string_view name,
                                                    const std::vector<std::filesystem::path> &folders);

} // namespace platform

// Puts the program into xscreensaver's list of display modes, or takes it out:
// the "programs:" resource of ~/.xscreensaver, edited line by line so that
// every other byte of the file stays as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The entry added, as the README gives it for the list.
inline constexpr std::string_view xscreensaverProgramsLine =
    R"(  "Orvel-Glimmets"  frima -root /s                                  \n\)";

// The file's text with the entry in the programs list (enabled, when it was
// there but switched off), or nullopt when nothing needs to change.  A file
// without a programs list gets the daemon's default list (the "*programs:"
// resource of defaults, its app-defaults file) with the entry at the end;
// without defaults too, error says so.
std::optional<std::string> withProgramsEntry(std::string_view file, std::string_view defaults, std::string &error);
// The file's text without any entry that runs frima, or nullopt when it has none.
std::optional<std::string> withoutProgramsEntry(std::string_view file);

struct XScreenSaverSetup {
    std::filesystem::path file;     // ~/.xscreensaver
    std::filesystem::path defaults; // the daemon's app-defaults file
};
// The files of this user and system ($HOME, /etc/X11/app-defaults).
XScreenSaverSetup xscreensaverSetup();

// Adds (or removes) the entry, replacing the file in one step; prints what
// was done on stdout and errors on stderr.  The exit status: 0, or 2.
int addToXScreenSaver(const XScreenSaverSetup &);
int removeFromXScreenSaver(const XScreenSaverSetup &);

} // namespace platform

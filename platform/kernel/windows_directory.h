// Where the program's windows directory (the home of "control.ini") lives.
#pragma once

#include <filesystem>
#include <functional>

#include "core/options.h"

namespace platform {

// The first of: --windir DIR (Options::windowsDirectory), $FRIMA_WINDIR,
// $XDG_CONFIG_HOME/frima, $HOME/.config/frima (the password database's home
// directory when HOME is unset).  Empty variables count as unset and a relative
// XDG_CONFIG_HOME is ignored, as the XDG base directory specification asks; a
// relative --windir or FRIMA_WINDIR is taken from the current directory.  The
// result is absolute, or empty when nothing gives a directory.  Nothing is
// created here: the profile store creates the directory on its first write.
std::filesystem::path resolveWindowsDirectory(const Options &options);

// The same with the environment read through getenv (tests).
using EnvironmentLookup = std::function<const char *(const char *name)>;
std::filesystem::path resolveWindowsDirectory(const Options &options, const EnvironmentLookup &getenv);

} // namespace platform

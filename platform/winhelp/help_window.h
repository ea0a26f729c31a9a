// The help window: the platform's stand-in for the Windows Help program.  A
// top-level window of its own, owned by no program window, so that it stays
// usable while a modal dialog box disables its owner.  A row of buttons at the
// top (Contents, Search, Back, History) and below it the topic page.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "winhelp/help_file.h"

namespace platform {

inline constexpr const char *helpWindowClass = "FrimaHelp";
inline constexpr const char *helpPageClass = "FrimaHelpPage";

// The children of the help window.
inline constexpr int helpContentsButton = 0x101;
inline constexpr int helpSearchButton = 0x102;
inline constexpr int helpBackButton = 0x103;
inline constexpr int helpHistoryButton = 0x104;
inline constexpr int helpPage = 0x110;
inline constexpr int helpScrollBar = 0x111; // a child of the page

// Registers the two window classes as system classes, unless they are there.
void registerHelpClass();

// The open help window, 0 when there is none.
HWND helpWindow();
// Shows the topic with this context number (it must be one of the file's) in
// the help window, which is opened when none is open and brought to the top
// otherwise.  fileName is the name the program asked for; it goes into the
// caption of a file without a title.  The window, or 0 when it cannot be made.
HWND showHelpTopic(const std::string &fileName, HelpFile file, uint32_t context);
// Closes the help window when one is open.
void closeHelpWindow();

// The caption of the help window for a file.
std::string helpCaption(const std::string &fileName, const HelpFile &);

} // namespace platform

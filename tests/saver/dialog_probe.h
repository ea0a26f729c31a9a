// Looks into the program's dialogs while their modal loops run: a message
// filter that, when the event script presses F12, records what the active
// dialog shows, and when it presses F11, carries out the next queued action
// on it (sending a message the script cannot produce, say).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace saver_test {

using DialogDescriber = std::function<std::string(HWND dialog)>;
using DialogAction = std::function<void(HWND dialog)>;

// Installs the filter; describe is asked at every F12, actions are used up one per F11.
void installDialogProbe(DialogDescriber describe, std::vector<DialogAction> actions = {});
const std::vector<std::string> &probeLog();

// What WinMain prepares before it creates the saver window, then the window;
// returns it (0 when it could not be made).
HWND startSaver();

// Runs the program's WinMain with this command line, as the start-up code does.
int runWinMain(const char *commandLine);

std::string readControlIni();

} // namespace saver_test

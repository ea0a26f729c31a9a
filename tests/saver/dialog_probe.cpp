/*
 * Starts the saver for tests and watches its dialogs through a message-filter hook. The hook
 * callback has no parameter for user data, so installer, filter and log reader share one static
 * Probe. Install the probe before runWinMain and read the log after it returns.
 */
#include "dialog_probe.h"

#include <fstream>
#include <sstream>

#include "core/context.h"
#include "frame/frima.h"
#include "kernel/profile_store.h"

namespace saver_test {

namespace {

struct Probe {
    DialogDescriber describe;
    std::vector<DialogAction> actions;
    std::size_t next = 0;
    std::vector<std::string> log;
    HHOOK previous = 0;
};

Probe &probe()
{
    static Probe p;
    return p;
}

LRESULT CALLBACK probeFilter(int code, WPARAM wParam, LPARAM lParam)
{
    Probe &p = probe();
    auto *msg = reinterpret_cast<MSG *>(lParam);
    if (code >= 0 && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_F12 || msg->wParam == VK_F11)) {
        HWND dialog = GetActiveWindow();
        // The index advances before the action runs, so an F11 arriving in a modal loop opened by
        // action 0 runs action 1.
        if (msg->wParam == VK_F12)
            p.log.push_back(p.describe ? p.describe(dialog) : "");
        else if (p.next < p.actions.size())
            p.actions[p.next++](dialog);
        // Nonzero marks the key as handled, keeping it from the dialog even when no action is
        // left.
        return 1;
    }
    return DefHookProc(code, wParam, lParam, &p.previous);
}

} // namespace

void installDialogProbe(DialogDescriber describe, std::vector<DialogAction> actions)
{
    Probe &p = probe();
    p.describe = std::move(describe);
    p.actions = std::move(actions);
    p.previous = SetWindowsHook(WH_MSGFILTER, probeFilter);
}

const std::vector<std::string> &probeLog()
{
    return probe().log;
}

HWND startSaver()
{
    moduleInstance = platform::context().instance;
    LoadString(moduleInstance, IDS_APP_NAME, appName, sizeof appName);
    if (!CreateSaverWindow(moduleInstance, 0)) return 0;
    return saverWindow;
}

int runWinMain(const char *commandLine)
{
    platform::Context &c = platform::context();
    std::string line = commandLine;
    return WinMain(c.instance, c.previousInstance, line.data(), SW_SHOWNORMAL);
}

std::string readControlIni()
{
    // Binary mode preserves CR LF pairs for byte-exact comparisons.
    std::ifstream in(platform::context().profiles->windowsDirectory() / "control.ini", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace saver_test

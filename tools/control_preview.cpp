// Draws the built-in controls on a white host window and saves the screen as
// PNG, 1:1 and enlarged, for looking at them closely.
//
// Build after the platform library (build-ctl here), from the top of the tree:
//   c++ -std=c++20 -Wall -Wextra -Iplatform -Iplatform/include -Itests/unit -Itests/support tools/control_preview.cpp
//       build-ctl/libfrima_platform.a build-ctl/resources/CMakeFiles/frima_resources.dir/embed.S.o -lpng -o /tmp/control_preview
//   /tmp/control_preview /tmp/controls.png 3 [x y w h]   (the enlarged picture shows only that part)
//   /tmp/control_preview dialog 2003 /tmp/dialog.png       (one of the program's dialog templates)
//   /tmp/control_preview msgbox 0x30 /tmp/box.png "Text" "Caption"
#include <cstdio>
#include <cstdlib>
#include <string>

#include <span>

#include "control_test_support.h"
#include "kernel/resource_module.h"

using platform::testing::ControlBench;

namespace {

std::string snapshotName;

void savePicture(HWND window)
{
    std::string error;
    const platform::Bitmap &screen = *platform::context().screen;
    platform::writePng(snapshotName, screen, error);
    RECT r;
    GetWindowRect(window, &r);
    InflateRect(&r, 4, 4);
    const int k = 3;
    platform::Bitmap big((r.right - r.left) * k, (r.bottom - r.top) * k, 24);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x) {
            int sx = r.left + x / k, sy = r.top + y / k;
            bool in = sx >= 0 && sy >= 0 && sx < screen.width() && sy < screen.height();
            big.setPixel(x, y, in ? screen.pixel(sx, sy) : 0x808080);
        }
    platform::writePng(snapshotName.substr(0, snapshotName.size() - 4) + "_3x.png", big, error);
}

// Sets a template's controls up the way the saver's dialogs do, and takes the
// picture once the dialog has painted.
INT_PTR CALLBACK previewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetScrollRange(GetDlgItem(dialog, 101), SB_CTL, 1, 30, FALSE);
        SetScrollPos(GetDlgItem(dialog, 101), SB_CTL, 12, TRUE);
        if (GetDlgItem(dialog, 103) && GetDlgItem(dialog, 101)) SetDlgItemInt(dialog, 103, 12, FALSE);
        if (GetDlgItem(dialog, 108)) SendDlgItemMessage(dialog, 108, STM_SETICON, LoadIcon(0, IDI_EXCLAMATION), 0);
        SetTimer(dialog, 1, 100, nullptr);
        return TRUE;
    case WM_TIMER:
        if (wParam == 1) {
            KillTimer(dialog, 1);
            savePicture(dialog);
            EndDialog(dialog, 1);
        }
        return TRUE;
    default: return FALSE;
    }
}

void CALLBACK snapshotBox(HWND timerWindow, UINT, UINT id, DWORD)
{
    KillTimer(timerWindow, id);
    savePicture(GetActiveWindow());
    platform::context().queue->pushInput({platform::InputEvent::Kind::KeyDown, {}, 0, VK_RETURN, '\r'});
    platform::context().queue->pushInput({platform::InputEvent::Kind::KeyUp, {}, 0, VK_RETURN, 0});
}

} // namespace

int main(int argc, char **argv)
{
    const std::string out = argc > 1 ? argv[1] : "/tmp/controls.png";
    const int scale = argc > 2 ? std::atoi(argv[2]) : 3;
    if (out == "dialog" && argc > 3) {
        // control_preview dialog ID OUT.png: one of the program's dialog templates.
        ControlBench bench(640, 480);
        bench.ctx.module = std::make_unique<platform::ResourceModule>(
            std::span<const uint8_t>(frima_res_start, std::size_t(frima_res_end - frima_res_start)));
        snapshotName = argv[3];
        return DialogBox(0x0A07, MAKEINTRESOURCE(std::atoi(argv[2])), 0, previewProc) == 1 ? 0 : 1;
    }
    if (out == "msgbox" && argc > 4) {
        // control_preview msgbox TYPE OUT.png TEXT [CAPTION]: a message box.
        ControlBench bench(640, 480);
        snapshotName = argv[3];
        SetTimer(bench.host, 1, 100, snapshotBox);
        MessageBox(0, argv[4], argc > 5 ? argv[5] : nullptr, UINT(std::strtoul(argv[2], nullptr, 0)));
        return 0;
    }
    ControlBench bench(240, 240);
    // Dialog units to pixels in the dialog font.
    auto px = [](int x) { return (x * 6 + 2) / 4; };
    auto py = [](int y) { return (y * 13 + 4) / 8; };
    bench.make("BUTTON", "Number of Glimmets", BS_GROUPBOX, px(10), py(9), px(101), py(32), 104);
    bench.make("STATIC", "30", SS_CENTER, px(82), py(26), px(22), py(8), 103);
    bench.make("STATIC", "", SS_BLACKRECT, px(12), py(41), px(101), py(3), 106);
    bench.make("STATIC", "", SS_BLACKRECT, px(111), py(17), px(2), py(27), 107);
    HWND ok = bench.make("BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, px(9), py(125), px(40), py(14), 1);
    bench.make("BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, px(70), py(125), px(40), py(14), 2);
    bench.make("BUTTON", "Password Options", BS_GROUPBOX, px(9), py(58), px(101), py(32), 105);
    bench.make("BUTTON", "Set Password...", BS_PUSHBUTTON | WS_DISABLED, px(43), py(70), px(59), py(14), 112);
    HWND on = bench.make("BUTTON", "On", BS_AUTOCHECKBOX | WS_TABSTOP, px(15), py(73), px(25), py(10), 113);
    bench.make("BUTTON", "&Help", BS_PUSHBUTTON, px(9), py(100), px(40), py(14), 109);
    HWND held = bench.make("BUTTON", "Held", BS_PUSHBUTTON, px(70), py(100), px(40), py(14), 110);
    HWND icon = bench.make("STATIC", "", SS_ICON, px(120), py(100), 0, 0, 108);
    bench.make("STATIC", "&Old Password:", SS_LEFT, px(120), py(130), px(80), py(14), 100);
    SendMessage(icon, STM_SETICON, LoadIcon(0, IDI_EXCLAMATION), 0);
    SendMessage(on, BM_SETCHECK, 1, 0);
    SendMessage(held, BM_SETSTATE, 1, 0);
    SetFocus(ok);
    SetFocus(on);
    bench.pump();

    if (!bench.save(out)) return 1;
    int cx = 0, cy = 0, cw = bench.ctx.screen->width(), ch = bench.ctx.screen->height();
    if (argc > 6) cx = std::atoi(argv[3]), cy = std::atoi(argv[4]), cw = std::atoi(argv[5]), ch = std::atoi(argv[6]);
    platform::Bitmap big(cw * scale, ch * scale, 24);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x) big.setPixel(x, y, bench.pixel(cx + x / scale, cy + y / scale));
    std::string error;
    std::string bigName = out.substr(0, out.size() - 4) + "_" + std::to_string(scale) + "x.png";
    if (!platform::writePng(bigName, big, error)) return 1;
    std::printf("%s %s\n", out.c_str(), bigName.c_str());
    return 0;
}

// The program's four dialogs as the dialog manager builds them from their
// templates: where each one's client area and frame lie, and that the text of
// every static stays inside what shows of its control.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "control_test_support.h"
#include "user/controls/controls.h"
#include "resource_fixture.h"
#include "user/dialog_template.h"

using platform::testing::ControlBench;

namespace {

const int kDialogIds[] = {2000, 2001, 2002, 2003};

// Runs dialog id over owner; look sees it as WM_INITDIALOG comes, then it ends.
void inspectDialog(int id, HWND owner, const std::function<void(HWND)> &look)
{
    static const std::function<void(HWND)> *current = nullptr;
    current = &look;
    const DLGPROC proc = [](HWND d, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG) return FALSE;
        (*current)(d);
        EndDialog(d, 1);
        return TRUE;
    };
    EXPECT_EQ(DialogBox(resource_test::kInstance, MAKEINTRESOURCE(id), owner, proc), 1) << id;
    current = nullptr;
}

// A dialog unit position in pixels, as the dialog maps it.
POINT unitsToPixels(HWND dialog, int x, int y)
{
    RECT r{x, y, 0, 0};
    MapDialogRect(dialog, &r);
    return {r.left, r.top};
}

class DialogLayout : public ::testing::Test {
protected:
    DialogLayout() { bench.ctx.module = std::make_unique<platform::ResourceModule>(resource_test::programImage()); }

    ControlBench bench{640, 480};
};

TEST_F(DialogLayout, TheTemplatePlacesTheClientAreaAndTheFrameLiesOutsideIt)
{
    MoveWindow(bench.host, 30, 20, 500, 400, TRUE);
    const int frameX = GetSystemMetrics(SM_CXDLGFRAME);
    // The caption and the frame share one line.
    const int frameTop =
        GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    for (int id : kDialogIds)
        for (HWND owner : {HWND(0), bench.host}) {
            SCOPED_TRACE(testing::Message() << "dialog " << id << (owner ? " owned" : " without owner"));
            auto t = platform::loadDialogTemplate(resource_test::kInstance, MAKEINTRESOURCE(id));
            ASSERT_TRUE(t);
            POINT base{0, 0};
            if (owner) ClientToScreen(owner, &base);
            inspectDialog(id, owner, [&](HWND d) {
                const POINT at = unitsToPixels(d, t->x, t->y);
                const POINT size = unitsToPixels(d, t->cx, t->cy);
                POINT client{0, 0};
                ClientToScreen(d, &client);
                EXPECT_EQ(client.x, base.x + at.x);
                EXPECT_EQ(client.y, base.y + at.y);
                RECT c, w;
                GetClientRect(d, &c);
                GetWindowRect(d, &w);
                EXPECT_EQ(c.right, size.x);
                EXPECT_EQ(c.bottom, size.y);
                EXPECT_EQ(w.left, client.x - frameX);
                EXPECT_EQ(w.top, client.y - frameTop);
                EXPECT_EQ(w.right, client.x + size.x + frameX);
                EXPECT_EQ(w.bottom, client.y + size.y + GetSystemMetrics(SM_CYDLGFRAME));
            });
        }
}

// What shows of a control: its client area within the dialog's client area,
// in the control's own coordinates.
RECT shownPart(HWND control)
{
    HWND dialog = GetParent(control);
    RECT c, d;
    GetClientRect(control, &c);
    GetClientRect(dialog, &d);
    POINT origin{0, 0};
    ClientToScreen(control, &origin);
    ScreenToClient(dialog, &origin);
    OffsetRect(&d, -origin.x, -origin.y);
    RECT shown;
    IntersectRect(&shown, &c, &d);
    return shown;
}

TEST_F(DialogLayout, EveryStaticTextStaysInsideWhatShowsOfItsControl)
{
    for (int id : kDialogIds) {
        inspectDialog(id, 0, [&](HWND d) {
            for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                char cls[16];
                GetClassName(c, cls, sizeof cls);
                const DWORD kind = DWORD(GetWindowLong(c, GWL_STYLE)) & 0x0F;
                if (lstrcmpi(cls, "STATIC") != 0 || kind > SS_RIGHT) continue;
                // Static 103 of the configuration dialog shows the count, never its template text.
                std::vector<std::string> texts;
                if (id == 2003 && GetDlgCtrlID(c) == 103)
                    for (int n = 1; n <= 30; ++n) texts.push_back(std::to_string(n));
                else {
                    char text[256];
                    GetWindowText(c, text, sizeof text);
                    texts.push_back(text);
                }
                const RECT shown = shownPart(c);
                for (const std::string &text : texts) {
                    SetWindowText(c, text.c_str());
                    const RECT e = platform::staticTextExtent(c);
                    SCOPED_TRACE(testing::Message() << "dialog " << id << ", static " << GetDlgCtrlID(c) << ": "
                                                    << text);
                    EXPECT_GT(e.right - e.left, 0);
                    EXPECT_GE(e.left, shown.left);
                    EXPECT_LE(e.right, shown.right);
                    EXPECT_GE(e.top, shown.top);
                    EXPECT_LE(e.bottom, shown.bottom);
                }
            }
        });
    }
}

} // namespace

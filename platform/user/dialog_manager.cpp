/*
 * Builds a dialog box from its template and runs it until it is marked as ended. runModalDialog
 * has createDialog make the window, its DialogState and its controls and send WM_INITDIALOG, then
 * pumps messages through IsDialogMessage. The state belongs to the window and dies with it, so it
 * is looked up again after calls that may destroy the dialog. EndDialog only sets a flag and a
 * result in the state; the loop notices, the owner is enabled, and the dialog is destroyed.
 */
#include "dialog_manager.h"

#include <memory>
#include <vector>

#include "core/context.h"
#include "core/tracer.h"
#include "frame_metrics.h"
#include "gdi/font.h"
#include "message_queue.h"
#include "window_manager.h"

namespace platform {

namespace {

HWND firstTabStop(HWND dialog)
{
    // With no control to start from, the search begins at the first child.
    return GetNextDlgTabItem(dialog, 0, FALSE);
}

HWND createDialog(const DialogTemplate &t, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM param,
                  const std::string &traceName)
{
    WindowManager &wm = windows();
    if (owner) owner = wm.topLevelOf(owner);
    // The dialog is created hidden and shown only after its controls exist and WM_INITDIALOG has
    // been handled.
    DWORD style = t.style & ~WS_VISIBLE;
    FrameInsets in = frameInsets(style, t.exStyle);
    // The template gives the client size, so the frame is added: a client area 200 pixels wide
    // with insets of 3 makes a window of 206.
    int width = dialogUnitsToPixelsX(t.cx) + in.left + in.right;
    int height = dialogUnitsToPixelsY(t.cy) + in.top + in.bottom;
    // The template places the client area; frame and caption lie outside it.
    int x = dialogUnitsToPixelsX(t.x) - in.left, y = dialogUnitsToPixelsY(t.y) - in.top;
    if (owner && !(t.style & DS_ABSALIGN)) {
        // Positions count from the owner's client area.
        Rect oc = wm.clientRect(owner);
        x += oc.left;
        y += oc.top;
    }
    const char *cls = t.className.empty() || t.className.isOrdinal() ? "#32770" : t.className.text.c_str();
    HWND dialog = CreateWindowEx(t.exStyle, cls, t.caption.c_str(), style, x, y, width, height, owner, 0, instance, 0);
    if (!dialog) return 0;
    Window *w = wm.get(dialog);
    w->traceName = traceName;
    auto state = std::make_unique<DialogState>();
    state->proc = proc;
    state->font = dialogFontHandle();
    // The handle is copied because the state is moved into the window on the next line and the
    // local pointer is then empty.
    HFONT font = state->font;
    w->extension = std::move(state);

    for (const DialogItemTemplate &item : t.items) {
        // An ordinal becomes text such as "#32", which is how an icon control gets the name of its
        // resource.
        std::string text = item.text.isOrdinal() ? "#" + std::to_string(*item.text.ordinal) : item.text.text;
        HWND control = CreateWindowEx(item.exStyle, item.className.c_str(), text.c_str(), item.style | WS_CHILD,
                                      dialogUnitsToPixelsX(item.x), dialogUnitsToPixelsY(item.y),
                                      dialogUnitsToPixelsX(item.cx), dialogUnitsToPixelsY(item.cy), dialog,
                                      HMENU(item.id), instance,
                                      item.creationData.empty() ? nullptr
                                                                : const_cast<uint8_t *>(item.creationData.data()));
        if (!control) {
            // One failed control gives up the whole dialog; destroying it takes the controls
            // already made along.
            DestroyWindow(dialog);
            return 0;
        }
        if (font) SendMessage(control, WM_SETFONT, font, FALSE);
    }
    // The first default push button of the template is the default button.
    for (const DialogItemTemplate &item : t.items)
        if (item.className == "BUTTON" && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            dialogState(dialog)->defaultId = item.id;
            break;
        }

    HWND focus = firstTabStop(dialog);
    // A result other than zero asks for the focus to be set here; zero means the procedure has
    // dealt with it. The tab stop is looked up anew, as the procedure may have disabled or hidden
    // the first one.
    if (SendMessage(dialog, WM_INITDIALOG, focus, param)) {
        focus = firstTabStop(dialog);
        if (focus) SetFocus(focus);
    }
    // The procedure may have destroyed the dialog while it handled WM_INITDIALOG.
    if (!IsWindow(dialog)) return 0;
    if (t.style & WS_VISIBLE) ShowWindow(dialog, SW_SHOWNORMAL);
    return dialog;
}

} // namespace

bool hasClass(HWND h, const char *className)
{
    // Room for 15 characters; a longer class name is cut off, which is enough to tell it from the
    // short names asked for. The comparison ignores case.
    char cls[16];
    return GetClassName(h, cls, sizeof cls) && lstrcmpi(cls, className) == 0;
}

bool isPushButton(HWND h)
{
    if (!hasClass(h, "BUTTON")) return false;
    DWORD type = DWORD(GetWindowLong(h, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

void showDefaultButton(HWND dialog)
{
    DialogState *s = dialogState(dialog);
    Window *w = windows().get(dialog);
    if (!s || !w) return;
    HWND focus = GetFocus();
    // A push button with the focus takes the default look from the button with the default id,
    // which gets it back when the focus moves elsewhere.
    HWND chosen = focus && IsChild(dialog, focus) && isPushButton(focus) ? focus : GetDlgItem(dialog, s->defaultId);
    // A copy of the list is walked, because the messages sent below run window procedures that may
    // change the children.
    for (HWND c : std::vector<HWND>(w->children)) {
        if (!isPushButton(c)) continue;
        DWORD want = c == chosen ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        // Buttons that already have the right style get no message, which spares them a redraw.
        if ((DWORD(GetWindowLong(c, GWL_STYLE)) & BS_TYPEMASK) != want) SendMessage(c, BM_SETSTYLE, WPARAM(want), TRUE);
    }
}

DialogState *dialogState(HWND h)
{
    Window *w = windows().get(h);
    // The cast gives null for a window with no extension or one of another type, so this also
    // tells whether a window is a dialog.
    return w ? dynamic_cast<DialogState *>(w->extension.get()) : nullptr;
}

int runModalDialog(const DialogTemplate &t, HINSTANCE instance, HWND owner, DLGPROC proc, LPARAM param,
                   const std::string &traceName)
{
    if (context().faults.shouldFail("DialogBox")) return -1;
    WindowManager &wm = windows();
    // A child cannot usefully be disabled on behalf of its window, so the top-level window above
    // it becomes the owner.
    if (owner) owner = wm.topLevelOf(owner);
    HWND dialog = createDialog(t, instance, owner, proc, param, traceName);
    if (!dialog) return -1;
    // An owner that was already disabled is left so at the end, as with a dialog opened from
    // another window's modal state.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    DialogState *state = dialogState(dialog);
    // EndDialog may have been called during WM_INITDIALOG. Then the owner is not disabled, the
    // loop body does not run, and the result is returned at once.
    if (!state->ended) {
        if (!IsWindowVisible(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
        if (ownerWasEnabled) EnableWindow(owner, FALSE);
        showDefaultButton(dialog);
    }
    MSG msg;
    bool quit = false;
    while (IsWindow(dialog) && !(state = dialogState(dialog))->ended) {
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            // The queue is empty, so the owner is told before the wait. Its handler may end or
            // destroy the dialog, which is why both are tested before GetMessage blocks.
            if (owner && !(t.style & DS_NOIDLEMSG)) SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, dialog);
            if (!IsWindow(dialog) || dialogState(dialog)->ended) break;
            if (!GetMessage(&msg, 0, 0, 0)) {
                quit = true;
                break;
            }
        } else if (msg.message == WM_QUIT) {
            quit = true;
            break;
        }
        // A message taken by a filter hook goes no further.
        if (CallMsgFilter(&msg, MSGF_DIALOGBOX)) continue;
        HWND focusBefore = GetFocus();
        // IsDialogMessage dispatches what belongs to the dialog; messages for the thread's other
        // windows are dispatched here.
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (GetFocus() != focusBefore && IsWindow(dialog)) showDefaultButton(dialog);
    }
    // Read before the window and its state are destroyed. A dialog destroyed without EndDialog
    // gives 0.
    int result = IsWindow(dialog) ? dialogState(dialog)->result : 0;
    // The owner comes back first, so that activation returns to it.
    if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    // WM_QUIT was taken off the queue by this loop, so it is posted again with its exit code for
    // the loop outside.
    if (quit) PostQuitMessage(int(msg.wParam));
    return result;
}

} // namespace platform

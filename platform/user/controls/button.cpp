// The BUTTON class: push buttons, check boxes, radio buttons and group boxes.
#include <windows.h>

#include <algorithm>

#include "control_common.h"
#include "controls_internal.h"

namespace platform::controls {

namespace {

constexpr int boxSize = 13;  // the square of a check box or radio button
constexpr int textGap = 4;   // from the box to its text
constexpr int groupIndent = 8; // where a group box's text starts
// Bits of the BM_GETSTATE answer; the two bits below them carry the check state.
constexpr LRESULT pushedState = 0x0004, focusState = 0x0008;

// A radio button's round mark, 12 x 12: '#' frame, '.' inside.
constexpr const char *radioArt[] = {
    "    ####    ", "  ##....##  ", " #........# ", " #........# ", "#..........#", "#..........#",
    "#..........#", "#..........#", " #........# ", " #........# ", "  ##....##  ", "    ####    ",
};

// Holds a button's state: handle() changes it and paint() draws from it. The kind of button is not
// stored but read from the window's style each time, so a BM_SETSTYLE takes effect at once. A
// press is held either by the mouse (tracking) or by the space bar (spaceDown), and release() ends
// both.
class Button : public Control {
public:
    // 0 is clear, 1 checked and BST_INDETERMINATE grey.
    WPARAM check = 0;
    bool pushed = false;   // drawn pressed in
    bool focused = false;
    bool tracking = false; // the mouse holds it
    bool spaceDown = false;

    LRESULT handle(HWND, UINT, WPARAM, LPARAM);

private:
    // The masked bits hold one number, not separate flags, so types are compared with == and not
    // tested bit by bit.
    DWORD type(HWND h) const { return styleOf(h) & BS_TYPEMASK; }
    bool isPush(HWND h) const { return type(h) == BS_PUSHBUTTON || type(h) == BS_DEFPUSHBUTTON; }
    bool isCheck(HWND h) const
    {
        DWORD t = type(h);
        return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
    }
    bool isRadio(HWND h) const { return type(h) == BS_RADIOBUTTON || type(h) == BS_AUTORADIOBUTTON; }
    bool isGroup(HWND h) const { return type(h) == BS_GROUPBOX; }

public:
    void paint(HWND, HDC); // called by the class's window procedure

private:
    void paintPush(HWND, HDC, const RECT &client, HBRUSH);
    void paintCheck(HWND, HDC, const RECT &client, HBRUSH);
    void paintGroup(HWND, HDC, const RECT &client, HBRUSH);
    void redraw(HWND h)
    {
        redrawNow(h, [&](HDC dc) { paint(h, dc); });
    }
    void setPushed(HWND h, bool on)
    {
        // Mouse moves and repeated key-downs call this again and again; only a real change
        // repaints.
        if (pushed == on) return;
        pushed = on;
        redraw(h);
    }
    void click(HWND);
    void release(HWND h)
    {
        // The capture is given up only if this button still has it, so another window's capture is
        // left alone.
        if (tracking && GetCapture() == h) ReleaseCapture();
        tracking = spaceDown = false;
        setPushed(h, false);
    }
};

// The label's box: centred for a push button, right of the mark for the others.
RECT labelRect(HDC dc, const RECT &client, bool push, const char *text, UINT format)
{
    // DT_CALCRECT only measures, shrinking or growing t to the text. In a client of 80 x 24, a
    // text of 30 x 16 gets left (80 - 30) / 2 = 25 and top (24 - 16) / 2 = 4 on a push button;
    // beside a check box left is 13 + 4 = 17.
    RECT t{0, 0, client.right, 0};
    DrawText(dc, text, -1, &t, format | DT_CALCRECT);
    const int tw = t.right - t.left, th = t.bottom - t.top;
    const int left = push ? (client.right - tw) / 2 : boxSize + textGap;
    const int top = (client.bottom - th) / 2;
    return RECT{left, top, left + tw, top + th};
}

void Button::paint(HWND h, HDC dc)
{
    // The methods called below read the window's text without a null test, so a handle with no
    // window has to stop here.
    if (!windows().get(h)) return;
    RECT client;
    GetClientRect(h, &client);
    FontSelection f(dc, font);
    HBRUSH background = askColours(h, dc, CTLCOLOR_BTN);
    SetBkMode(dc, TRANSPARENT);
    // Whatever is neither a group box nor a push button, unknown types included, is drawn as a
    // check box.
    if (isGroup(h))
        paintGroup(h, dc, client, background);
    else if (isPush(h))
        paintPush(h, dc, client, background);
    else
        paintCheck(h, dc, client, background);
}

void Button::paintPush(HWND h, HDC dc, const RECT &client, HBRUSH behind)
{
    const bool isDefault = type(h) == BS_DEFPUSHBUTTON;
    // The corners show what lies behind the button.
    const int w = client.right, hgt = client.bottom;
    for (POINT p : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, hgt - 1}, POINT{w - 1, hgt - 1}}) {
        RECT px{p.x, p.y, p.x + 1, p.y + 1};
        FillRect(dc, &px, behind);
    }
    roundedFrame(dc, client);
    RECT face{1, 1, w - 1, hgt - 1};
    // A default button gets a second frame inside the first, and the face shrinks once more so as
    // not to cover it: in an 80 x 24 client it goes from (1, 1, 79, 23) to (2, 2, 78, 22).
    if (isDefault) {
        HBRUSH black = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
        FrameRect(dc, &face, black);
        DeleteObject(black);
        InflateRect(&face, -1, -1);
    }
    buttonFace(dc, face, pushed);
    const char *text = windows().get(h)->text.c_str();
    RECT label = labelRect(dc, client, true, text, DT_SINGLELINE);
    // Done before the focus rectangle is derived from label, so text and rectangle shift together.
    if (pushed) OffsetRect(&label, 1, 1);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawText(dc, text, -1, &label, DT_SINGLELINE | DT_LEFT | DT_NOCLIP);
    if (focused && *text) {
        RECT fr = label;
        InflateRect(&fr, 2, 1);
        // Keeps the focus rectangle of a long label off the button's frame.
        IntersectRect(&fr, &fr, &face);
        DrawFocusRect(dc, &fr);
    }
}

void Button::paintCheck(HWND h, HDC dc, const RECT &client, HBRUSH background)
{
    FillRect(dc, &client, background);
    const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
    const int top = (client.bottom - boxSize) / 2;
    RECT box{0, top, boxSize, top + boxSize};
    if (isRadio(h)) {
        const COLORREF inside = GetSysColor(COLOR_WINDOW);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                char c = radioArt[y][x];
                if (c == '#') SetPixel(dc, x, top + y, black);
                if (c == '.') SetPixel(dc, x, top + y, inside);
            }
        // The mark's 12 pixels split into 4 + 4 + 4, so the dot covers pixels 4 to 7 each way.
        if (check) fillSolid(dc, RECT{4, top + 4, 8, top + 8}, black);
        if (pushed) {
            // Inside pixels that touch the ring by a side turn black, which thickens it while
            // pressed. Running from 1 to 10 keeps the neighbours' indices within the art.
            for (int y = 1; y < 11; ++y)
                for (int x = 1; x < 11; ++x)
                    if (radioArt[y][x] == '.' && (radioArt[y - 1][x] == '#' || radioArt[y][x - 1] == '#' ||
                                                  radioArt[y + 1][x] == '#' || radioArt[y][x + 1] == '#'))
                        SetPixel(dc, x, top + y, black);
        }
    } else {
        HBRUSH frame = CreateSolidBrush(black);
        FrameRect(dc, &box, frame);
        RECT inside = box;
        InflateRect(&inside, -1, -1);
        if (pushed) {
            FrameRect(dc, &inside, frame); // held down: the frame thickens
            InflateRect(&inside, -1, -1);
        }
        DeleteObject(frame);
        // A two-state box can still hold the grey value after BM_SETSTYLE changed its type; it
        // then shows the X.
        const bool grey = check == BST_INDETERMINATE && (type(h) == BS_3STATE || type(h) == BS_AUTO3STATE);
        fillSystem(dc, inside, grey ? COLOR_BTNFACE : COLOR_WINDOW);
        if (check && !grey) {
            // An X from corner to corner of the box's inside.
            for (int i = 0; i < boxSize - 2; ++i) {
                // With i from 0 to 10, one stroke runs from x = 1 to 11 and the other from 11 to
                // 1, both over rows top + 1 to top + 11.
                SetPixel(dc, 1 + i, top + 1 + i, black);
                SetPixel(dc, boxSize - 2 - i, top + 1 + i, black);
            }
        }
    }
    const char *text = windows().get(h)->text.c_str();
    RECT label = labelRect(dc, client, false, text, DT_SINGLELINE);
    if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text, -1, &label, DT_SINGLELINE | DT_LEFT);
    if (focused && *text) {
        RECT fr = label;
        InflateRect(&fr, 1, 1);
        IntersectRect(&fr, &fr, &client);
        DrawFocusRect(dc, &fr);
    }
}

void Button::paintGroup(HWND h, HDC dc, const RECT &client, HBRUSH background)
{
    const char *text = windows().get(h)->text.c_str();
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // The top edge runs through the middle of the text line: with a height of 16 it lies at y = 8.
    RECT frame{0, tm.tmHeight / 2, client.right, client.bottom};
    HBRUSH black = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &frame, black);
    DeleteObject(black);
    if (!*text) return;
    RECT label{groupIndent, 0, client.right - groupIndent, tm.tmHeight};
    RECT measured = label;
    DrawText(dc, text, -1, &measured, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
    // A long text is cut at the right indent. In a client 100 wide the label may span 8 to 92; a
    // text 30 wide ends it at 38, and the gap below covers 6 to 39.
    label.right = std::min(label.right, measured.right);
    // The text stands on the dialog's background, a little clear of the line.
    RECT gap{label.left - 2, 0, label.right + 1, tm.tmHeight};
    // Must follow FrameRect, since it wipes out the part of the line behind the text. The rest of
    // the group box's inside is not filled.
    FillRect(dc, &gap, background);
    if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text, -1, &label, DT_SINGLELINE | DT_LEFT);
}

// Only the automatic types change their own check; for the others the parent has to do it when
// notified. The notification comes last, so a parent that asks for the state then gets the new
// one.
void Button::click(HWND h)
{
    switch (type(h)) {
    case BS_AUTOCHECKBOX: check = check ? 0 : 1; redraw(h); break;
    case BS_AUTO3STATE: check = check == 0 ? 1 : check == 1 ? 2 : 0; redraw(h); break;
    case BS_AUTORADIOBUTTON: {
        check = 1;
        redraw(h);
        Window *w = windows().get(h);
        HWND dialog = w ? w->parent : 0;
        // The walk goes round the dialog group and ends on coming back to h or finding nothing.
        // Group members that do not report themselves as radio buttons are passed over.
        for (HWND other = GetNextDlgGroupItem(dialog, h, FALSE); other && other != h;
             other = GetNextDlgGroupItem(dialog, other, FALSE))
            if (SendMessage(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessage(other, BM_SETCHECK, 0, 0);
        break;
    }
    default: break;
    }
    notifyParent(h, BN_CLICKED);
}

LRESULT Button::handle(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    if (handleFontMessage(h, *this, message, wParam, lParam, r)) return r;
    switch (message) {
    case WM_NCHITTEST:
        // A group box lets clicks through to the controls it frames.
        if (isGroup(h)) return HTTRANSPARENT;
        return DefWindowProc(h, message, wParam, lParam);
    case WM_GETDLGCODE:
        if (isGroup(h)) return DLGC_STATIC;
        if (isRadio(h)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (isPush(h)) return DLGC_BUTTON | (type(h) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair can arrive as a double click; it counts as a normal press.
    case WM_LBUTTONDBLCLK:
        if (isGroup(h)) return 0;
        if (GetFocus() != h) SetFocus(h);
        SetCapture(h);
        tracking = true;
        setPushed(h, true);
        return 0;
    case WM_MOUSEMOVE:
        if (tracking) {
            RECT c;
            GetClientRect(h, &c);
            // Under capture the mouse may be left of or above the button, so the coordinates are
            // read as signed: 0xFFFB is -5. Dragging out raises the button and dragging back
            // presses it again.
            setPushed(h, PtInRect(&c, POINT{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))}));
        }
        return 0;
    case WM_LBUTTONUP:
        if (tracking) {
            // Saved first, because release() clears pushed. Letting go outside the button
            // therefore clicks nothing.
            const bool inside = pushed;
            release(h);
            if (inside) click(h);
        }
        return 0;
    case WM_KEYDOWN:
        // The space bar is ignored while the mouse holds the button, so one press cannot end in
        // two clicks.
        if (wParam == VK_SPACE && !isGroup(h) && !tracking) {
            spaceDown = true;
            setPushed(h, true);
        }
        return 0;
    case WM_KEYUP:
        // Without spaceDown, a key pressed in another window and let go here would click.
        if (wParam == VK_SPACE && spaceDown) {
            release(h);
            click(h);
        }
        return 0;
    case WM_SETFOCUS:
        focused = true;
        redraw(h);
        return 0;
    case WM_KILLFOCUS:
        focused = false;
        // Losing the focus drops a held press without a click. release() repaints only if the
        // button was pressed, so the redraw after it is needed to remove the focus rectangle.
        release(h);
        redraw(h);
        return 0;
    case WM_CANCELMODE: release(h); return 0;
    case WM_ENABLE: redraw(h); return 0;
    case WM_SETTEXT:
        // The default procedure stores the new text, so it has to run before the repaint.
        DefWindowProc(h, message, wParam, lParam);
        redraw(h);
        return TRUE;
    case BM_GETCHECK: return isPush(h) || isGroup(h) ? 0 : LRESULT(check);
    case BM_SETCHECK: {
        // A state beyond what the box can show is its highest: checked, or grey for three states.
        if (isPush(h) || isGroup(h)) return 0;
        const WPARAM highest = type(h) == BS_3STATE || type(h) == BS_AUTO3STATE ? BST_INDETERMINATE : 1;
        // Setting the state it already has repaints nothing. Setting a radio button here leaves
        // the others in its group alone; only click() clears them.
        if (std::min(wParam, highest) == check) return 0;
        check = std::min(wParam, highest);
        redraw(h);
        return 0;
    }
    case BM_GETSTATE:
        // A checked button that is pressed and has the focus answers 1 + 4 + 8 = 13.
        return (check == 0 ? 0 : check == BST_INDETERMINATE ? 2 : 1) | (pushed ? pushedState : 0) |
               (focused ? focusState : 0);
    // Changes the look alone: neither tracking nor spaceDown is set, so no click follows from it.
    case BM_SETSTATE: setPushed(h, wParam != 0); return 0;
    case BM_SETSTYLE:
        // Replaces the type bits and keeps the window's other style bits, whatever else wParam
        // carries.
        if (Window *w = windows().get(h)) w->style = (w->style & ~DWORD(BS_TYPEMASK)) | (wParam & BS_TYPEMASK);
        if (LOWORD(lParam)) redraw(h);
        return 0;
    default: return DefWindowProc(h, message, wParam, lParam);
    }
}


} // namespace

void registerButtonClass()
{
    registerControlClass("BUTTON", controlProc<Button>, IDC_ARROW);
}

} // namespace platform::controls

// The popup of the system menu and its modal loop.
#include <windows.h>

#include <algorithm>
#include <string>

#include "core/context.h"
#include "gdi/bitmap.h"
#include "gdi/font.h"
#include "kernel/ansi.h"
#include "menu_window.h"
#include "user/controls/control_common.h"
#include "user/frame_metrics.h"

namespace platform::controls {

namespace {

constexpr int shadowWidth = MenuWindow::shadowWidth;
constexpr int textIndent = 15;  // room for a check mark, as every popup keeps
constexpr int rightMargin = 14;
constexpr UINT sysMenuFlag = 0x2000, hiliteFlag = 0x0080; // WM_MENUSELECT flags

std::string labelOf(const MenuItem &i)
{
    return i.text.substr(0, i.text.find('\t'));
}

std::string keyOf(const MenuItem &i)
{
    std::size_t tab = i.text.find('\t');
    return tab == std::string::npos ? std::string() : i.text.substr(tab + 1);
}

// The upper-case letter after the first single '&' of the label, or 0 if there is none:
// "Mi&nimize" gives 'N'. A doubled "&&" stands for the character itself and is passed over.
char mnemonicOf(const MenuItem &i)
{
    const std::string l = labelOf(i);
    // Written as k + 1 < size because size() - 1 would wrap round for an empty label.
    for (std::size_t k = 0; k + 1 < l.size(); ++k)
        if (l[k] == '&') {
            if (l[k + 1] != '&') return ansiUpper(l[k + 1]);
            ++k;
        }
    return 0;
}

struct Metrics {
    int itemHeight = 0, separatorHeight = 0, keyColumn = 0, cx = 0;
};

// Lays the menu out in the font selected into dc, so the caller selects the system font first. The
// size leaves out the shadow. tops gets one entry more than there are items, the bottom of the
// last row, so row i runs from tops[i] to tops[i + 1].
Metrics measure(HDC dc, const Menu &m, int &width, int &height, std::vector<int> &tops)
{
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    Metrics k;
    k.cx = tm.tmAveCharWidth;
    k.itemHeight = tm.tmHeight + 3;
    k.separatorHeight = (tm.tmHeight + 3) / 2;
    int labels = 0, keys = 0;
    for (const MenuItem &i : m.items) {
        if (i.separator) continue;
        RECT r{0, 0, 0, 0};
        const std::string l = labelOf(i), key = keyOf(i);
        DrawText(dc, l.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
        labels = std::max(labels, int(r.right));
        keys = std::max(keys, int(LOWORD(GetTextExtent(dc, key.c_str(), int(key.size())))));
    }
    // With labels 60 wide, keys 50 and an average character of 7, the keys start at 15 + 60 + 14 =
    // 89 and the menu is 89 + 50 + 14 = 153 wide. Without keys the gap is left out.
    k.keyColumn = textIndent + labels + (keys ? 2 * k.cx : 0);
    width = k.keyColumn + keys + rightMargin;
    tops.clear();
    // One pixel is kept for the frame above and below. With a text height of 16, an item, a
    // separator and an item have their tops at 1, 20 and 29, end at 48 and make a height of 49.
    int y = 1;
    for (const MenuItem &i : m.items) {
        tops.push_back(y);
        y += i.separator ? k.separatorHeight : k.itemHeight;
    }
    tops.push_back(y);
    height = y + 1;
    return k;
}

void paintItem(HDC dc, const MenuWindow &s, const Menu &m, std::size_t index, const Metrics &k)
{
    const MenuItem &i = m.items[index];
    const RECT row{1, s.tops[index], s.width - 1, s.tops[index + 1]};
    const bool lit = int(index) == s.highlight && !i.separator;
    fillSystem(dc, row, lit ? COLOR_HIGHLIGHT : COLOR_MENU);
    if (i.separator) {
        const int y = (row.top + row.bottom) / 2;
        hLine(dc, 1, y, s.width - 2, GetSysColor(COLOR_MENUTEXT));
        return;
    }
    int colour = lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    // Grey wins over the highlight's text colour, so a grey item can be lit and still look grey.
    if (i.state & MF_GRAYED) colour = COLOR_GRAYTEXT;
    SetTextColor(dc, GetSysColor(colour));
    SetBkMode(dc, TRANSPARENT);
    const std::string l = labelOf(i), key = keyOf(i);
    RECT text{textIndent, row.top, s.width - 1, row.bottom};
    DrawText(dc, l.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    text.left = k.keyColumn;
    DrawText(dc, key.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}

void paintMenu(HWND h, HDC dc)
{
    MenuWindow *s = stateOf<MenuWindow>(h);
    Menu *m = s ? menuOf(s->menu) : nullptr;
    // Between menus s->menu is 0, and then there is nothing to paint.
    if (!m) return;
    FontSelection f(dc, systemFontHandle());
    int w = 0, ht = 0;
    std::vector<int> tops;
    // Measured again for the key column only; the rows come from s.tops, which was filled when the
    // menu opened.
    const Metrics k = measure(dc, *m, w, ht, tops);
    HBRUSH black = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    RECT frame{0, 0, s->width, s->height};
    FrameRect(dc, &frame, black);
    DeleteObject(black);
    for (std::size_t i = 0; i < m->items.size(); ++i) paintItem(dc, *s, *m, i, k);
    // The shadow, and beside its ends what the menu covers.
    fillSystem(dc, RECT{s->width, shadowWidth, s->width + shadowWidth, s->height + shadowWidth}, COLOR_BTNSHADOW);
    fillSystem(dc, RECT{shadowWidth, s->height, s->width, s->height + shadowWidth}, COLOR_BTNSHADOW);
    // The window is a full rectangle, but the shadow leaves a square free at the top right and the
    // bottom left; the saved screen pixels fill them.
    for (int y = 0; y < shadowWidth; ++y)
        for (int x = 0; x < shadowWidth; ++x) {
            SetPixel(dc, s->width + x, y, colorrefFromRgb(s->underAt(s->width + x, y)));
            SetPixel(dc, x, s->height + y, colorrefFromRgb(s->underAt(x, s->height + y)));
        }
}

// The modal loop of one open menu.
class Tracker {
public:
    // A click on the system-menu box opens the menu with the button still down, so mouseHeld_
    // starts as true and the release that follows is taken as the end of that press.
    Tracker(HWND owner, HWND popup, MenuWindow &s, Menu &m, bool byMouse)
        : owner_(owner), popup_(popup), s_(s), m_(m), mouseHeld_(byMouse)
    {
    }

    // The chosen command, 0 when the menu was dismissed.
    UINT run(LPARAM &where);
    void lightFirst() { step(1); }

private:
    void highlight(int index);
    int itemAt(Point client) const;
    void step(int direction);
    bool onSystemBox(Point screen) const;
    bool handle(const MSG &);

    HWND owner_, popup_;
    // References, so the menu window's state and the menu must outlive the tracker.
    MenuWindow &s_;
    Menu &m_;
    bool mouseHeld_;
    bool done_ = false;
    UINT chosen_ = 0;
    LPARAM where_ = 0;
};

// Repaints at once and tells the owner of the new item. Index -1 takes the highlight away without
// a WM_MENUSELECT.
void Tracker::highlight(int index)
{
    if (index == s_.highlight) return;
    s_.highlight = index;
    redrawNow(popup_, [&](HDC dc) { paintMenu(popup_, dc); });
    if (index >= 0) {
        const MenuItem &i = m_.items[std::size_t(index)];
        SendMessage(owner_, WM_MENUSELECT, i.id, MAKELPARAM(i.state | sysMenuFlag | hiliteFlag, s_.menu));
    }
}

// Gives -1 for the frame, the shadow and separators as well as for points outside.
int Tracker::itemAt(Point p) const
{
    if (p.x < 1 || p.x >= s_.width - 1) return -1;
    for (std::size_t i = 0; i < m_.items.size(); ++i)
        if (p.y >= s_.tops[i] && p.y < s_.tops[i + 1]) return m_.items[i].separator ? -1 : int(i);
    return -1;
}

void Tracker::step(int direction)
{
    const int n = int(m_.items.size());
    // With nothing highlighted, down starts before the first item and reaches 0, while up starts
    // at 0 and wraps to the last.
    int i = s_.highlight < 0 ? (direction > 0 ? -1 : 0) : s_.highlight;
    // At most n steps, so a menu of nothing but separators cannot loop for ever.
    for (int k = 0; k < n; ++k) {
        // The remainder can be negative in C++: with 3 items, going up from 0 gives -1, and adding
        // 3 makes it 2.
        i = ((i + direction) % n + n) % n;
        if (!m_.items[std::size_t(i)].separator) break;
    }
    highlight(i);
}

bool Tracker::onSystemBox(Point p) const
{
    return SendMessage(owner_, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) == HTSYSMENU;
}

// Takes one message of the loop; true when it was the menu's.
bool Tracker::handle(const MSG &msg)
{
    // The words are read as signed, because with the capture set a point left of or above the
    // popup arrives as a negative one. Only the mouse cases use this value.
    const Point client{int16_t(LOWORD(msg.lParam)), int16_t(HIWORD(msg.lParam))};
    const Point screen{msg.pt.x, msg.pt.y};
    // Ends the loop for a usable item only; for a grey one or a separator done_ stays false and
    // the menu stays open.
    auto choose = [&](int index) {
        if (index < 0 || !m_.items[std::size_t(index)].usable()) return; // a grey item does nothing
        chosen_ = m_.items[std::size_t(index)].id;
        done_ = true;
    };
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        switch (msg.wParam) {
        case VK_UP: step(-1); break;
        case VK_DOWN: step(1); break;
        case VK_RETURN: choose(s_.highlight); break;
        case VK_ESCAPE: done_ = true; break;
        case VK_MENU:
            // Bit 30 means the key was already down, so the repeats of an Alt that is still held
            // do not close the menu.
            if (!(msg.lParam & (1L << 30))) done_ = true; // Alt pressed again
            break;
        // Other keys turn into WM_CHAR or WM_SYSCHAR messages, which come back through this loop
        // to be matched with the mnemonics.
        default: TranslateMessage(&msg); break;
        }
        return true;
    case WM_CHAR:
    case WM_SYSCHAR:
        // The first item with the letter wins. A mnemonic of 0 is ruled out, or character 0 would
        // match an item that has none.
        for (std::size_t i = 0; i < m_.items.size(); ++i)
            if (mnemonicOf(m_.items[i]) && mnemonicOf(m_.items[i]) == ansiUpper(char(msg.wParam))) {
                highlight(int(i));
                choose(int(i));
                break;
            }
        return true;
    case WM_KEYUP:
    case WM_SYSKEYUP: return true;
    case WM_MOUSEMOVE:
        if (msg.hwnd != popup_) return true;
        // With the button held, leaving the items clears the highlight; without it the last item
        // stays lit, so the keyboard can go on from there.
        if (mouseHeld_ || itemAt(client) >= 0) highlight(itemAt(client));
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
        // The capture brings clicks from elsewhere to the popup too, so the position counts as
        // well as the window. A press on a separator or the frame falls in neither branch and
        // changes nothing.
        if (msg.hwnd == popup_ && itemAt(client) >= 0) {
            mouseHeld_ = true;
            highlight(itemAt(client));
        } else if (msg.hwnd != popup_ || client.x < 0 || client.y < 0 || client.x >= s_.width + shadowWidth ||
                   client.y >= s_.height + shadowWidth) {
            done_ = true; // a click elsewhere, the system-menu box included, closes it
        }
        return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // A release whose press the menu did not take is ignored.
        if (!mouseHeld_) return true;
        mouseHeld_ = false;
        if (msg.hwnd == popup_ && itemAt(client) >= 0) {
            // Set only for a choice by mouse; a choice by key leaves the position 0.
            where_ = MAKELPARAM(screen.x, screen.y);
            choose(itemAt(client));
        } else if (!onSystemBox(screen)) {
            done_ = true; // let go off the menu; on the box it stays open
        }
        return true;
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP: return true;
    default: return false;
    }
}

// Runs until an item is chosen, the menu is dismissed, the owner is destroyed or the popup is
// hidden. The capture is what makes clicks outside the popup reach handle().
UINT Tracker::run(LPARAM &where)
{
    SetCapture(popup_);
    MSG msg;
    while (!done_ && IsWindow(owner_) && IsWindowVisible(popup_)) {
        // The owner gets WM_ENTERIDLE only when the queue is empty, just before GetMessage waits.
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            SendMessage(owner_, WM_ENTERIDLE, MSGF_MENU, popup_);
            if (!GetMessage(&msg, 0, 0, 0)) {
                // WM_QUIT has been taken from the queue here, so it is posted again for the
                // program's own message loop to end on.
                PostQuitMessage(int(msg.wParam));
                break;
            }
        } else if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            break;
        }
        if (CallMsgFilter(&msg, MSGF_MENU)) continue;
        if (handle(msg)) continue;
        // What is not the menu's, such as painting and timers, goes on to its window, so the
        // program keeps running behind the menu.
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // A handler may have moved the capture to another window, and that one must keep it.
    if (GetCapture() == popup_) ReleaseCapture();
    where = where_;
    return chosen_;
}

} // namespace

void paintMenuWindow(HWND h, HDC dc)
{
    paintMenu(h, dc);
}

void trackSystemMenu(HWND owner, bool byMouse, POINT)
{
    Window *w = windows().get(owner);
    const HMENU menu = systemMenuOf(owner);
    const HWND popup = menuWindow();
    MenuWindow *s = stateOf<MenuWindow>(popup);
    // s->menu is set for as long as a menu is open, so a nested call from a message handler ends
    // here.
    if (!w || !menu || !s || s->menu) return; // one menu at a time
    SendMessage(owner, WM_INITMENU, menu, 0);
    SendMessage(owner, WM_INITMENUPOPUP, menu, MAKELPARAM(0, TRUE));
    // Looked up only after the two messages, whose handlers may change or drop the menu or destroy
    // the window.
    Menu *m = menuOf(menu);
    if (!m || m->items.empty() || !IsWindow(owner)) return;

    s->menu = menu;
    s->owner = owner;
    s->highlight = -1;
    HDC dc = GetDC(popup);
    {
        FontSelection f(dc, systemFontHandle());
        measure(dc, *m, s->width, s->height, s->tops);
    }
    ReleaseDC(popup, dc);

    // Under the system-menu box, its top line on the caption's bottom line.
    const FrameInsets in = frameInsets(w->style, w->exStyle);
    const Bitmap &screen = *context().screen;
    const int fullWidth = s->width + shadowWidth, fullHeight = s->height + shadowWidth;
    // For a sizing frame the insets are 4 at the left and 4 + 19 = 23 at the top, so a window at
    // top 100 gets its menu at y = 122.
    int x = w->rect.left + in.left, y = w->rect.top + in.top - 1;
    // The inner max keeps the upper bound from falling below 0 when the popup is wider than the
    // screen; std::clamp needs its bounds in order.
    x = std::clamp(x, 0, std::max(0, screen.width() - fullWidth));
    // Without room below, the menu goes above the caption. in.left is the frame without the
    // caption: with top 400, frame 4 and a full height of 200, y is 204 and the popup ends at 404,
    // where the caption begins.
    if (y + fullHeight > screen.height()) y = std::max(0, w->rect.top + in.left - fullHeight);
    s->origin = {x, y};
    // Must be taken before the popup is shown, or it would hold the menu itself. Points off the
    // screen stay 0.
    s->under.assign(std::size_t(fullWidth) * std::size_t(fullHeight), 0);
    for (int yy = 0; yy < fullHeight; ++yy)
        for (int xx = 0; xx < fullWidth; ++xx)
            if (x + xx < screen.width() && y + yy < screen.height())
                s->under[std::size_t(yy * fullWidth + xx)] = screen.rgb(x + xx, y + yy);

    SetWindowPos(popup, HWND_TOPMOST, x, y, fullWidth, fullHeight, SWP_NOACTIVATE);
    ShowWindow(popup, SW_SHOWNA);
    UpdateWindow(popup);
    Tracker tracker(owner, popup, *s, *m, byMouse);
    LPARAM where = 0;
    if (!byMouse) tracker.lightFirst(); // opened from the keyboard
    const UINT command = tracker.run(where);
    ShowWindow(popup, SW_HIDE);
    // Cleared before the owner hears of the end, so that its handlers can open a menu again.
    s->menu = 0;
    s->owner = 0;
    s->highlight = -1;
    if (IsWindow(owner)) {
        SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
        // Posted rather than sent, so the command runs after this function has returned.
        if (command) PostMessage(owner, WM_SYSCOMMAND, WPARAM(command), where);
    }
}

} // namespace platform::controls

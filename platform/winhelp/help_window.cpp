/*
 * Shows help topics in a window of their own: a frame with a row of buttons above a page that
 * draws the topic, scrolls it and follows its jumps. showHelpTopic finds or creates the frame,
 * hands it the file and calls showTopic, through which each change of topic passes and which
 * resets the page, lays the topic out and sets the Back button. The frame's state holds the file
 * and the history, the page's state the layout made from them. Both are attached to their windows
 * during WM_NCCREATE, so they exist before the later messages that use them.
 */
#include "winhelp/help_window.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "gdi/font.h"
#include "kernel/ansi.h"
#include "user/window_manager.h"
#include "winhelp/help_layout.h"

namespace platform {

namespace {

// The button bar: buttons of one size in a row, a black line below it.
constexpr int barPadding = 3;
constexpr int buttonWidth = 64;
constexpr int buttonHeight = 23;
constexpr int buttonGap = 2;
// Comes to 3 + 23 + 3 + 1 = 30: the line is drawn at y 29 and the page begins at y 30.
constexpr int barHeight = barPadding + buttonHeight + barPadding + 1; // the line included

constexpr COLORREF jumpColour = RGB(0, 128, 0); // jumps are green and underlined

// Bold text is the text face drawn twice, the second time one pixel to the
// right, so that it keeps the size of the text around it.
constexpr int boldOverstrike = 1;

struct ButtonInfo {
    int id;
    const char *text;
};
// The order here is the order from left to right. The ampersand marks the letter shown as the
// mnemonic, but frameProc compares the letters c and b itself, so a changed caption needs a change
// there too.
constexpr std::array<ButtonInfo, 4> buttons = {{
    {helpContentsButton, "&Contents"},
    {helpSearchButton, "&Search"},
    {helpBackButton, "&Back"},
    {helpHistoryButton, "&History"},
}};

// A brush of one colour for the life of the object.
class SolidBrush {
public:
    explicit SolidBrush(COLORREF colour) : brush_(CreateSolidBrush(colour)) {}
    ~SolidBrush()
    {
        if (brush_) DeleteObject(brush_);
    }
    // Copying is ruled out because two objects holding one brush would delete it twice.
    SolidBrush(const SolidBrush &) = delete;
    SolidBrush &operator=(const SolidBrush &) = delete;
    operator HBRUSH() const { return brush_; }

private:
    HBRUSH brush_;
};

// The DC of a window's client area, from GetDC or, while painting, from BeginPaint.
class ClientDc {
public:
    explicit ClientDc(HWND h) : window_(h), dc_(GetDC(h)) {}
    ~ClientDc()
    {
        if (dc_) ReleaseDC(window_, dc_);
    }
    ClientDc(const ClientDc &) = delete;
    ClientDc &operator=(const ClientDc &) = delete;
    operator HDC() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// Pairs BeginPaint with EndPaint on every way out of a paint handler. BeginPaint also validates
// the update region, without which WM_PAINT would keep coming, so the handlers create this object
// before any early return.
class PaintDc {
public:
    explicit PaintDc(HWND h) : window_(h), dc_(BeginPaint(h, &ps_)) {}
    ~PaintDc() { EndPaint(window_, &ps_); }
    PaintDc(const PaintDc &) = delete;
    PaintDc &operator=(const PaintDc &) = delete;
    operator HDC() const { return dc_; }
    const RECT &area() const { return ps_.rcPaint; }

private:
    HWND window_;
    // Must stay declared before dc_: members are initialised in this order, and BeginPaint fills
    // ps_ while dc_ is being initialised. The other way round, the empty initialiser would wipe
    // the paint area.
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// Selects the text face, and gives the DC back the font it had at the end.
class FontRestorer {
public:
    // Declare it after the DC object, so that it is destroyed first and still has a DC to put the
    // font back into.
    explicit FontRestorer(HDC dc) : dc_(dc), font_(SelectObject(dc, dialogFontHandle())) {}
    ~FontRestorer()
    {
        if (font_) SelectObject(dc_, font_);
    }
    FontRestorer(const FontRestorer &) = delete;
    FontRestorer &operator=(const FontRestorer &) = delete;

private:
    HDC dc_;
    HGDIOBJ font_;
};

// The help window's own state: the file, the topic shown and the way back.
class HelpFrame : public WindowExtension {
public:
    std::string fileName;
    std::optional<HelpFile> file;
    // A context number rather than a pointer, so it stays usable when the file object is replaced;
    // current looks it up afresh and gives null when there is no such topic.
    uint32_t topic = 0;
    // The numbers have meaning only within the current file, so the history is cleared when a
    // different one is shown.
    std::vector<uint32_t> history; // the topics Back returns to, last on top
    HWND page = 0;

    const HelpTopic *current() const { return file ? file->find(topic) : nullptr; }
};

// The topic page's state: the layout of the topic, how far it is scrolled and
// which jump has the keyboard's attention.
class HelpPage : public WindowExtension {
public:
    HelpLayout layout;
    // Kept between 0 and maxScroll. A line at page position y is drawn at y - scroll.
    int scroll = 0;  // pixels
    int step = 13;   // pixels of one scroll-bar unit: a line of text
    // An index into the layout's jumps, -1 for none; a new layout can make it too large, so layOut
    // limits it.
    int focusJump = -1;
    // The jump under the mouse when the button went down, -1 for none.
    int pressedJump = -1;
    // Stays 0 when the control could not be created, so its users test it first.
    HWND scrollBar = 0;
};

// Leaves the font selected in the DC; the caller's FontRestorer puts the earlier one back.
HelpFaceMetrics faceMetrics(HDC dc, HFONT font)
{
    SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    return HelpFaceMetrics{tm.tmHeight, tm.tmAscent};
}

HelpFrame *frameOf(HWND page)
{
    return stateOf<HelpFrame>(GetParent(page));
}

int pageHeight(HWND page)
{
    RECT r;
    GetClientRect(page, &r);
    return r.bottom - r.top;
}

// A layout 500 high on a page of 300 can scroll by 200; one that fits gives 0.
int maxScroll(HWND page, const HelpPage &state)
{
    return std::max(0, state.layout.height() - pageHeight(page));
}

// Scroll-bar units, a line each; the last one may be short.
int units(const HelpPage &state, int pixels)
{
    // Rounds up so that the end can be reached: with a step of 13, 200 pixels make 212 / 13 = 16
    // units. Going back, 16 units are 208 pixels, which scrollTo cuts to 200. The step must not be
    // 0, which layOut ensures.
    return (pixels + state.step - 1) / state.step;
}

// Out-of-range positions are clamped here, so callers can pass the plain result of their
// arithmetic. When nothing changes it returns early and spares a repaint.
void scrollTo(HWND page, HelpPage &state, int scroll)
{
    scroll = std::clamp(scroll, 0, maxScroll(page, state));
    if (scroll == state.scroll) return;
    state.scroll = scroll;
    if (state.scrollBar) SetScrollPos(state.scrollBar, SB_CTL, units(state, scroll), TRUE);
    InvalidateRect(page, nullptr, TRUE);
}

// Shows the scroll bar when the topic is longer than the page.  Its top, right
// and bottom edges lie outside the page, so that its border lines are those of
// the button bar and the window frame.
void placeScrollBar(HWND page, HelpPage &state, bool needed)
{
    if (!state.scrollBar) return;
    if (!needed) {
        ShowWindow(state.scrollBar, SW_HIDE);
        return;
    }
    RECT r;
    GetClientRect(page, &r);
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    // With a bar 16 wide and a page 300 by 200, the bar runs from x 285 to 301 and from y -1 to
    // 201. It therefore takes 15 columns of the page, the same amount layOut gives up.
    MoveWindow(state.scrollBar, r.right - width + 1, -1, width, r.bottom + 2, FALSE);
    SetScrollRange(state.scrollBar, SB_CTL, 0, units(state, maxScroll(page, state)), FALSE);
    SetScrollPos(state.scrollBar, SB_CTL, units(state, state.scroll), FALSE);
    ShowWindow(state.scrollBar, SW_SHOWNA);
    InvalidateRect(state.scrollBar, nullptr, TRUE);
}

// Lays the frame's current topic out for the page's width.
void layOut(HWND page)
{
    HelpPage *state = stateOf<HelpPage>(page);
    HelpFrame *frame = frameOf(page);
    if (!state || !frame) return;
    const HelpTopic *topic = frame->current();
    // This is the case for the page's first WM_SIZE, which comes during creation, before
    // showHelpTopic has given the frame its file.
    if (!topic) {
        state->layout = HelpLayout();
        placeScrollBar(page, *state, false);
        return;
    }
    RECT r;
    GetClientRect(page, &r);
    bool needBar = false;
    {
        // The braces end the DC's life, with its font restored, before the scroll bar is moved and
        // shown.
        ClientDc dc(page);
        FontRestorer restore(dc);
        const HFONT text = dialogFontHandle(), title = systemFontHandle();
        HelpLayoutStyle style;
        style.text = faceMetrics(dc, text);
        // Bold is the text face drawn twice, so its height and ascent are the same.
        style.bold = style.text;
        style.title = faceMetrics(dc, title);
        auto measure = [&dc, text, title](std::string_view s, HelpFace face) {
            SelectObject(dc, face == HelpFace::Title ? title : text);
            // GetTextExtent packs the width into the low word and the height into the high word.
            const int width = LOWORD(GetTextExtent(dc, s.data(), int(s.size())));
            return width + (face == HelpFace::Bold ? boldOverstrike : 0);
        };
        // units divides by the step, so it is at least 1 even if the font reports no height.
        state->step = std::max(1, style.text.height);
        state->layout = HelpLayout(*topic, r.right, measure, style);
        // A topic longer than the page leaves room for the scroll bar.
        needBar = state->scrollBar && state->layout.height() > r.bottom;
        // The need for a bar is judged at full width; only then is the topic laid out again,
        // narrower by the columns the bar covers.
        if (needBar) state->layout = HelpLayout(*topic, r.right - GetSystemMetrics(SM_CXVSCROLL) + 1, measure, style);
    }
    // The new layout may be shorter than the old one, after a resize for instance, so the position
    // is brought back into range before placeScrollBar reads it.
    state->scroll = std::clamp(state->scroll, 0, maxScroll(page, *state));
    // With no jumps the limit is 0 - 1 = -1, which means that none is selected.
    state->focusJump = std::min(state->focusJump, int(state->layout.jumps().size()) - 1);
    placeScrollBar(page, *state, needBar);
}

void paintPage(HWND page)
{
    PaintDc dc(page);
    HelpPage *state = stateOf<HelpPage>(page);
    if (!dc || !state) return;
    FontRestorer restore(dc);
    const HFONT textFont = dialogFontHandle(), titleFont = systemFontHandle();
    SetBkMode(dc, TRANSPARENT);
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const SolidBrush jumpBrush(jumpColour), highlightBrush(GetSysColor(COLOR_HIGHLIGHT)),
        highlightTextBrush(highlightText);

    for (const HelpLayout::Line &line : state->layout.lines()) {
        const int top = line.top - state->scroll;
        // Stopping here relies on the lines being in order from top to bottom; lines that end
        // above the area are merely skipped.
        if (top >= dc.area().bottom) break;
        if (top + line.height <= dc.area().top) continue;
        for (const HelpLayout::Piece &piece : line.pieces) {
            const bool isJump = piece.jump >= 0;
            // The jump that Tab selected shows in the selection colours.
            const bool selected = isJump && piece.jump == state->focusJump;
            if (selected) {
                // The highlight takes the full height of the line, not just the piece's own cell,
                // so pieces in different faces on one line would get equal bars.
                RECT r{piece.x, top, piece.x + piece.width, top + line.height};
                FillRect(dc, &r, highlightBrush);
            }
            SelectObject(dc, piece.face == HelpFace::Title ? titleFont : textFont);
            SetTextColor(dc, selected ? highlightText : isJump ? jumpColour : text);
            const int y = piece.y - state->scroll, length = int(piece.text.size());
            TextOut(dc, piece.x, y, piece.text.data(), length);
            if (piece.face == HelpFace::Bold) TextOut(dc, piece.x + boldOverstrike, y, piece.text.data(), length);
            if (isJump) {
                // The underline is one pixel high and sits just below the baseline, so it lines up
                // across the pieces of a line.
                const int under = line.baseline - state->scroll + 1;
                RECT underline{piece.x, under, piece.x + piece.width, under + 1};
                FillRect(dc, &underline, selected ? highlightTextBrush : jumpBrush);
            }
        }
    }
}

// Shows a topic of the frame's file; the topic shown before goes onto the
// history when remember is set.
void showTopic(HWND frameWindow, uint32_t context, bool remember)
{
    // A context number the file does not have is ignored, and the topic shown before stays.
    HelpFrame *frame = stateOf<HelpFrame>(frameWindow);
    if (!frame || !frame->file || !frame->file->find(context)) return;
    // Nothing is pushed on the first showing or when the same topic is asked for again. Going from
    // topic 3 to topic 7 leaves 3 on the history, and Back then shows 3 without pushing 7.
    if (remember && frame->current() && frame->topic != context) frame->history.push_back(frame->topic);
    frame->topic = context;
    if (HelpPage *page = stateOf<HelpPage>(frame->page)) {
        // Reset before layOut, which sets the scroll bar from this position.
        page->scroll = 0;
        page->focusJump = -1;
        page->pressedJump = -1;
    }
    layOut(frame->page);
    InvalidateRect(frame->page, nullptr, TRUE);
    EnableWindow(GetDlgItem(frameWindow, helpBackButton), !frame->history.empty());
}

void goBack(HWND frameWindow)
{
    HelpFrame *frame = stateOf<HelpFrame>(frameWindow);
    if (!frame || frame->history.empty()) return;
    // The entry is popped before showTopic runs, because showTopic enables or disables the Back
    // button by what remains.
    uint32_t previous = frame->history.back();
    frame->history.pop_back();
    showTopic(frameWindow, previous, false);
}

void showContents(HWND frameWindow)
{
    HelpFrame *frame = stateOf<HelpFrame>(frameWindow);
    // Goes onto the history like a jump, so Back returns to the topic left.
    if (frame && frame->file) showTopic(frameWindow, frame->file->contents().context, true);
}

// Scrolls the page so that the jump's first piece can be seen.
void revealJump(HWND page, HelpPage &state, int jump)
{
    // The index must be valid. The areas are in page coordinates, as is scroll, so they compare
    // directly: on a page 200 high with scroll 0, a jump ending at 260 scrolls to 60, just enough
    // to show it at the bottom.
    const auto &areas = state.layout.jumps()[std::size_t(jump)].areas;
    if (areas.empty()) return;
    const Rect &r = areas.front();
    const int height = pageHeight(page);
    if (r.top < state.scroll)
        scrollTo(page, state, r.top);
    else if (r.bottom > state.scroll + height)
        scrollTo(page, state, r.bottom - height);
}

void followJump(HWND page, int jump)
{
    HelpPage *state = stateOf<HelpPage>(page);
    // Guards against an index that no longer fits the current layout, and against -1.
    if (!state || jump < 0 || jump >= int(state->layout.jumps().size())) return;
    showTopic(GetParent(page), state->layout.jumps()[std::size_t(jump)].target, true);
}

// Serves both the scroll bar and the keyboard, which passes the same codes. The position, in
// scroll-bar units, matters only for the thumb codes.
void pageScroll(HWND page, HelpPage &state, WPARAM code, int position)
{
    const int height = pageHeight(page);
    switch (code) {
    case SB_LINEUP:
        scrollTo(page, state, state.scroll - state.step);
        break;
    case SB_LINEDOWN:
        scrollTo(page, state, state.scroll + state.step);
        break;
    case SB_PAGEUP:
        // One line of the old view stays visible: a page 200 high with a step of 13 moves by 187.
        // A very low page still moves by a whole line, so 20 high gives 13 rather than 7.
        scrollTo(page, state, state.scroll - std::max(state.step, height - state.step));
        break;
    case SB_PAGEDOWN:
        scrollTo(page, state, state.scroll + std::max(state.step, height - state.step));
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        scrollTo(page, state, position * state.step);
        break;
    case SB_TOP:
        scrollTo(page, state, 0);
        break;
    case SB_BOTTOM:
        scrollTo(page, state, maxScroll(page, state));
        break;
    case SB_ENDSCROLL:
        // The keys belong to the page, not to the scroll bar.
        if (GetFocus() != page) SetFocus(page);
        break;
    default:
        break;
    }
}

// Returns true when the key is used up; false lets pageProc pass it to DefWindowProc.
bool pageKey(HWND page, HelpPage &state, WPARAM key)
{
    switch (key) {
    case VK_ESCAPE:
        // Posted rather than sent, so the window is closed only after this key message has been
        // handled and the page's state is no longer in use.
        PostMessage(GetParent(page), WM_CLOSE, 0, 0);
        return true;
    case VK_UP:
        pageScroll(page, state, SB_LINEUP, 0);
        return true;
    case VK_DOWN:
        pageScroll(page, state, SB_LINEDOWN, 0);
        return true;
    case VK_PRIOR:
        pageScroll(page, state, SB_PAGEUP, 0);
        return true;
    case VK_NEXT:
        pageScroll(page, state, SB_PAGEDOWN, 0);
        return true;
    case VK_HOME:
        pageScroll(page, state, SB_TOP, 0);
        return true;
    case VK_END:
        pageScroll(page, state, SB_BOTTOM, 0);
        return true;
    case VK_TAB: {
        const int count = int(state.layout.jumps().size());
        if (count == 0) return true;
        const bool back = GetKeyState(VK_SHIFT) < 0;
        // With nothing selected, Tab starts at the first jump and Shift+Tab at the last. Stepping
        // back adds count - 1 instead of subtracting 1, which keeps the remainder from going
        // negative: of three jumps, 0 goes back to (0 + 2) % 3 = 2.
        if (state.focusJump < 0)
            state.focusJump = back ? count - 1 : 0;
        else
            state.focusJump = (state.focusJump + (back ? count - 1 : 1)) % count;
        revealJump(page, state, state.focusJump);
        InvalidateRect(page, nullptr, TRUE);
        return true;
    }
    case VK_RETURN:
        if (state.focusJump >= 0) followJump(page, state.focusJump);
        return true;
    default:
        return false;
    }
}

// Turns mouse coordinates into page coordinates. The words are read as signed, so 0xFFFF is -1 and
// not 65535, and the scroll position is added to y because the layout's areas count from the top
// of the topic.
Point pagePoint(LPARAM lParam, const HelpPage &state)
{
    return Point{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam)) + state.scroll};
}

LRESULT CALLBACK pageProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        // WM_NCCREATE is the first message create sends, so attaching the state here has it ready
        // for WM_CREATE and WM_SIZE. The message still goes on to DefWindowProc, whose answer
        // decides whether creation continues.
        if (Window *w = windows().get(h)) {
            w->traceName = "help-page";
            w->extension = std::make_unique<HelpPage>();
        }
        break;
    case WM_CREATE:
        // The bar starts hidden and without size; placeScrollBar positions and shows it once a
        // topic turns out to be too long.
        if (HelpPage *state = stateOf<HelpPage>(h)) {
            auto *cs = reinterpret_cast<const CREATESTRUCT *>(lParam);
            // Without the control classes the page still scrolls from the keyboard.
            state->scrollBar = CreateWindowEx(0, "SCROLLBAR", "", WS_CHILD | SBS_VERT, 0, 0, 0, 0, h,
                                              HMENU(helpScrollBar), cs ? cs->hInstance : 0, nullptr);
        }
        return 0;
    case WM_SIZE:
        layOut(h);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        paintPage(h);
        return 0;
    case WM_VSCROLL:
        // The code is the whole of wParam and the thumb position is the low word of lParam.
        if (HelpPage *state = stateOf<HelpPage>(h)) pageScroll(h, *state, wParam, LOWORD(lParam));
        return 0;
    case WM_KEYDOWN:
        if (HelpPage *state = stateOf<HelpPage>(h); state && pageKey(h, *state, wParam)) return 0;
        break;
    case WM_SYSCHAR:
        // The button mnemonics (Alt+C, Alt+B) belong to the help window itself.
        return SendMessage(GetParent(h), message, wParam, lParam);
    case WM_LBUTTONDOWN:
        SetFocus(h);
        if (HelpPage *state = stateOf<HelpPage>(h))
            state->pressedJump = state->layout.jumpAt(pagePoint(lParam, *state));
        return 0;
    case WM_LBUTTONUP:
        if (HelpPage *state = stateOf<HelpPage>(h)) {
            // A jump is followed only when press and release hit the same one, so dragging off it
            // before letting go cancels the click. The pressed index is cleared either way.
            int jump = state->layout.jumpAt(pagePoint(lParam, *state));
            int pressed = state->pressedJump;
            state->pressedJump = -1;
            if (jump >= 0 && jump == pressed) followJump(h, jump);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProc(h, message, wParam, lParam);
}

void placeChildren(HWND h, int width, int height)
{
    // Each button starts 64 + 2 = 66 pixels after the one before, at x 3, 69, 135 and 201. The
    // page gets the rest below the bar, with height 0 when the window is lower than the bar.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        MoveWindow(GetDlgItem(h, buttons[i].id), barPadding + int(i) * (buttonWidth + buttonGap), barPadding,
                   buttonWidth, buttonHeight, TRUE);
    MoveWindow(GetDlgItem(h, helpPage), 0, barHeight, width, std::max(0, height - barHeight), TRUE);
}

bool createChildren(HWND h, HINSTANCE instance)
{
    HFONT font = dialogFontHandle();
    for (const ButtonInfo &b : buttons) {
        DWORD style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
        // Search and History have nothing to work on; Back waits for a topic to return to.
        if (b.id != helpContentsButton) style |= WS_DISABLED;
        HWND button = CreateWindowEx(0, "BUTTON", b.text, style, 0, 0, buttonWidth, buttonHeight, h, HMENU(b.id),
                                     instance, nullptr);
        // Without the control classes the page still works from the keyboard.
        if (button && font) SendMessage(button, WM_SETFONT, font, FALSE);
    }
    // WS_CLIPCHILDREN keeps the page's background and text from being drawn over the scroll bar.
    HWND page = CreateWindowEx(0, helpPageClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, barHeight, 0, 0, h,
                               HMENU(helpPage), instance, nullptr);
    // Buttons may be missing, but without a page there is nothing to show: frameProc then answers
    // WM_CREATE with -1, which cancels the frame.
    if (!page) return false;
    stateOf<HelpFrame>(h)->page = page;
    return true;
}

// The button bar is the class background; the line below it is drawn here.
void paintBar(HWND h)
{
    PaintDc dc(h);
    RECT client;
    GetClientRect(h, &client);
    RECT line{0, barHeight - 1, client.right, barHeight};
    // The temporary brush lives until the end of the full expression, so it is deleted only after
    // FillRect has used it.
    FillRect(dc, &line, SolidBrush(GetSysColor(COLOR_WINDOWFRAME)));
}

LRESULT CALLBACK frameProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        if (Window *w = windows().get(h)) {
            w->traceName = "help";
            w->extension = std::make_unique<HelpFrame>();
        }
        break;
    case WM_CREATE: {
        auto *cs = reinterpret_cast<const CREATESTRUCT *>(lParam);
        return createChildren(h, cs ? cs->hInstance : 0) ? 0 : -1;
    }
    case WM_SIZE:
        placeChildren(h, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        paintBar(h);
        return 0;
    case WM_SETFOCUS:
        // The scrolling and Tab keys are handled in pageProc, so the frame passes the focus on
        // whenever it receives it.
        if (HelpFrame *frame = stateOf<HelpFrame>(h); frame && frame->page) SetFocus(frame->page);
        return 0;
    case WM_COMMAND:
        if (wParam == helpContentsButton) showContents(h);
        if (wParam == helpBackButton) goBack(h);
        // A clicked button keeps no focus: the keys go on scrolling the page.
        if (HelpFrame *frame = stateOf<HelpFrame>(h); frame && frame->page && GetFocus() != frame->page)
            SetFocus(frame->page);
        return 0;
    // Arrives directly or forwarded by the page. A disabled button's letter falls through to
    // DefWindowProc, as do the letters of Search and History, which stay disabled.
    case WM_SYSCHAR: {
        const char c = ansiLower(char(wParam));
        if (c == 'c' && IsWindowEnabled(GetDlgItem(h, helpContentsButton))) {
            showContents(h);
            return 0;
        }
        if (c == 'b' && IsWindowEnabled(GetDlgItem(h, helpBackButton))) {
            goBack(h);
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProc(h, message, wParam, lParam);
}

} // namespace

// Can be called before each showing, since a class already registered is left alone. The page
// class must be there before the frame is created, because the frame creates its page in
// WM_CREATE.
void registerHelpClass()
{
    WindowManager &wm = windows();
    if (!wm.findClass(helpWindowClass)) {
        WNDCLASS wc{};
        wc.lpfnWndProc = frameProc;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        // A system colour index plus 1 stands for a background brush, so that index 0 is not
        // mistaken for no brush.
        wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
        wc.lpszClassName = helpWindowClass;
        wm.registerClass(wc, true);
    }
    if (!wm.findClass(helpPageClass)) {
        WNDCLASS wc{};
        wc.lpfnWndProc = pageProc;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
        wc.lpszClassName = helpPageClass;
        wm.registerClass(wc, true);
    }
}

// Recognises the window by the type of its state, not by class name or title. One that is being
// destroyed is passed over, so a request made in the meantime gets a new window.
HWND helpWindow()
{
    WindowManager &wm = windows();
    for (HWND t : wm.topLevelWindows()) {
        Window *w = wm.get(t);
        if (w && !w->destroying && dynamic_cast<HelpFrame *>(w->extension.get())) return t;
    }
    return 0;
}

// The file's own title wins; otherwise the name is put in capitals, so tips.hlp gives "Help -
// TIPS.HLP".
std::string helpCaption(const std::string &fileName, const HelpFile &file)
{
    if (!file.title().empty()) return file.title();
    std::string upper = fileName;
    ansiUpper(upper.data(), upper.size());
    return "Help - " + upper;
}

HWND showHelpTopic(const std::string &fileName, HelpFile file, uint32_t context)
{
    // Checked before anything is touched, so an unknown topic leaves an open help window as it
    // was.
    if (!file.find(context)) return 0;
    registerHelpClass();
    const std::string caption = helpCaption(fileName, file);
    HWND h = helpWindow();
    if (!h) {
        // The right part of the screen, three fifths of its height.
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
        // Comes to 6 + 4 * 66 = 270, the least width that holds the row. On a 640 by 480 screen
        // the window is then 320 by 288 at x 640 - 320 - 20 = 300 and y 60.
        const int buttonRow = 2 * barPadding + int(buttons.size()) * (buttonWidth + buttonGap);
        const int width = std::min(screenWidth, std::max(buttonRow, screenWidth / 2));
        const int height = screenHeight * 3 / 5;
        const int x = std::max(0, screenWidth - width - screenWidth / 32);
        const int y = screenHeight / 8;
        // No owner: a modal dialog box of the program disables its owner, never Help.
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
        h = CreateWindowEx(0, helpWindowClass, caption.c_str(), style, x, y, width, height, 0, 0, 0, nullptr);
        if (!h) return 0;
    } else {
        SetWindowText(h, caption.c_str());
    }
    HelpFrame *frame = stateOf<HelpFrame>(h);
    // Compared before fileName is overwritten, and without regard to case. It also tells showTopic
    // whether to remember the old topic, whose number would mean nothing in another file.
    const bool sameFile = frame->file && ansiCompareNoCase(frame->fileName, fileName) == 0;
    if (!sameFile) frame->history.clear();
    frame->fileName = fileName;
    // Replaces the file even when the name is the same, so pointers to topics of the earlier
    // object must not be kept across this line.
    frame->file = std::move(file);
    showTopic(h, context, sameFile);
    ShowWindow(h, SW_SHOWNORMAL);
    // Frame and page are each updated on their own, so the topic is on the screen when the call
    // returns instead of waiting for the message loop.
    UpdateWindow(h);
    UpdateWindow(frame->page);
    return h;
}

void closeHelpWindow()
{
    if (HWND h = helpWindow()) DestroyWindow(h);
}

} // namespace platform

// The EDIT class, single-line: typing, selection, the caret, masked
// (password) fields and the notifications a dialog watches.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "control_common.h"
#include "controls_internal.h"
#include "kernel/ansi.h"
#include "core/secrets/secret_pages.h"
#include "core/secrets/secure_text.h"
#include "core/secrets/wipe.h"

namespace platform::controls {

namespace {

constexpr std::size_t defaultLimit = 30000;
constexpr int margin = 2; // between the border and the text

// Anchor and caret stay within the text and firstVisible never passes the caret once scrollToCaret
// has run. Typing and deleting go through replaceSelection and deleteRange, which end in
// changed(); moves without an edit go through moveCaret.
class Edit : public Control {
public:
    SecureText text;
    std::size_t anchor = 0, caret = 0; // the selection runs between them; the caret is its moving end
    // Checked only in fits(), so it bounds what is typed; WM_SETTEXT and the creation text do not
    // consult it.
    std::size_t limit = defaultLimit;
    char mask = 0;                     // the password character, 0 for none
    std::size_t firstVisible = 0;      // scrolled-off characters (ES_AUTOHSCROLL)
    bool focused = false;
    // True from a button press in the field until release, cancel or loss of focus; mouse moves
    // extend the selection only meanwhile.
    bool tracking = false;

    LRESULT handle(HWND, UINT, WPARAM, LPARAM);

private:
    std::size_t selMin() const { return std::min(anchor, caret); }
    std::size_t selMax() const { return std::max(anchor, caret); }
    // What is shown: the text, or one mask character for each of its characters.
    std::string shown() const { return mask ? std::string(text.size(), mask) : std::string(text.view()); }
    int widthOf(HDC dc, std::size_t from, std::size_t to) const;
    int textTop(HWND, HDC) const;
    bool fits(HWND, std::size_t length, const std::string &display) const;

public:
    void paint(HWND, HDC); // called by the class's window procedure

private:
    void redraw(HWND h)
    {
        redrawNow(h, [&](HDC dc) { paint(h, dc); });
    }
    // Call with text, anchor and caret already updated: the parent hears EN_UPDATE before the new
    // text is drawn and EN_CHANGE after it.
    void changed(HWND h)
    {
        notifyParent(h, EN_UPDATE);
        scrollToCaret(h);
        redraw(h);
        notifyParent(h, EN_CHANGE);
    }
    // Clamps the target to the text's end, so callers may pass caret + 1 there. With extend the
    // anchor stays put and the selection grows or shrinks; without it the selection collapses.
    void moveCaret(HWND h, std::size_t to, bool extend)
    {
        caret = std::min(to, text.size());
        if (!extend) anchor = caret;
        scrollToCaret(h);
        redraw(h);
    }
    void scrollToCaret(HWND);
    std::size_t positionAt(HWND, int x) const;
    void replaceSelection(HWND, std::string_view);
    void deleteRange(HWND, std::size_t from, std::size_t to);
    void typed(HWND, char);
    void keyDown(HWND, WPARAM);
};

// Measures with whatever font dc holds, so the caller selects the control's font first. A masked
// field is measured in mask characters, which keeps caret and selection aligned with what is
// drawn.
int Edit::widthOf(HDC dc, std::size_t from, std::size_t to) const
{
    if (to <= from) return 0;
    const std::string s = mask ? std::string(to - from, mask) : std::string(text.view().substr(from, to - from));
    return LOWORD(GetTextExtent(dc, s.c_str(), int(s.size())));
}

int Edit::textTop(HWND h, HDC dc) const
{
    RECT c;
    GetClientRect(h, &c);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // A 16-pixel font in a 20-pixel box starts at 2; a font taller than the box starts at 0, so
    // its top is not cut off.
    return std::max(0, (c.bottom - tm.tmHeight) / 2);
}

// Without ES_AUTOHSCROLL the whole text must fit the box; with it, there is no
// limit but the character count.
bool Edit::fits(HWND h, std::size_t length, const std::string &display) const
{
    if (length > limit) return false;
    if (styleOf(h) & ES_AUTOHSCROLL) return true;
    RECT c;
    GetClientRect(h, &c);
    HDC dc = GetDC(h);
    FontSelection f(dc, font);
    const int w = LOWORD(GetTextExtent(dc, display.c_str(), int(display.size())));
    ReleaseDC(h, dc);
    return w <= c.right - margin;
}

void Edit::paint(HWND h, HDC dc)
{
    RECT c;
    GetClientRect(h, &c);
    FontSelection f(dc, font);
    // The parent sets the text colour in this call, so the grey for a disabled field has to come
    // after it.
    HBRUSH background = askColours(h, dc, CTLCOLOR_EDIT);
    FillRect(dc, &c, background);
    const bool enabled = IsWindowEnabled(h);
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    const std::string display = shown();
    const int top = textTop(h, dc);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // The whole string is drawn, starting far enough left that firstVisible lands on the margin:
    // with three 8-pixel characters scrolled off, x0 is 2 - 24 = -22.
    const int x0 = margin - widthOf(dc, 0, firstVisible);
    TextOut(dc, x0, top, display.c_str(), int(display.size()));
    const bool showSelection = focused || (styleOf(h) & ES_NOHIDESEL);
    if (showSelection && selMin() != selMax()) {
        const int left = x0 + widthOf(dc, 0, selMin()), right = x0 + widthOf(dc, 0, selMax());
        // Inverting works only on freshly painted pixels; the background fill and text above make
        // sure a second paint does not undo the first.
        PatBlt(dc, left, top, right - left, tm.tmHeight, DSTINVERT);
    }
    // A steady caret, one pixel wide and as tall as the font.
    if (focused && enabled) PatBlt(dc, x0 + widthOf(dc, 0, caret), top, 1, tm.tmHeight, DSTINVERT);
}

void Edit::scrollToCaret(HWND h)
{
    if (!(styleOf(h) & ES_AUTOHSCROLL)) {
        firstVisible = 0;
        return;
    }
    RECT c;
    GetClientRect(h, &c);
    HDC dc = GetDC(h);
    FontSelection f(dc, font);
    // A caret left of the view pulls the view back to it; the loop then drops characters on the
    // left until the caret's column is inside the box. With 8-pixel characters, a 50-pixel box and
    // the caret at 10, firstVisible goes from 0 to 5, as 2 + 40 is the first sum below 50.
    firstVisible = std::min(firstVisible, caret);
    while (firstVisible < caret && margin + widthOf(dc, firstVisible, caret) >= c.right) ++firstVisible;
    ReleaseDC(h, dc);
}

std::size_t Edit::positionAt(HWND h, int x) const
{
    HDC dc = GetDC(h);
    FontSelection f(dc, font);
    const int x0 = margin - widthOf(dc, 0, firstVisible);
    std::size_t best = 0;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        // The nearer boundary of the character under x.
        const int left = x0 + widthOf(dc, 0, i - 1), right = x0 + widthOf(dc, 0, i);
        // With x0 = 2 and 8-pixel characters the first midpoint is 6: x = 5 gives position 0, x =
        // 6 gives 1. Past the last midpoint the result is the text's end.
        if (x >= (left + right) / 2) best = i;
    }
    ReleaseDC(h, dc);
    return best;
}

void Edit::deleteRange(HWND h, std::size_t from, std::size_t to)
{
    if (to <= from) return;
    text.erase(from, to - from);
    anchor = caret = from;
    changed(h);
}

// Tries the result out before touching the text, so a refused insertion leaves text and selection
// as they were.
void Edit::replaceSelection(HWND h, std::string_view s)
{
    // Five characters with two selected and one typed give 5 - 2 + 1 = 4.
    const std::size_t newLength = text.size() - (selMax() - selMin()) + s.size();
    // The text as it would be shown afterwards, to see whether it fits.
    const std::string_view now = text.view();
    std::string display;
    // Room for everything at once, so the appends do not move to a larger buffer and leave behind
    // a copy that wipe() would not reach.
    display.reserve(newLength);
    if (mask) {
        display.assign(newLength, mask);
    } else {
        display.append(now.substr(0, selMin()));
        display.append(s);
        display.append(now.substr(selMax()));
    }
    const bool ok = fits(h, newLength, display);
    // Wiped before either way out, since an unmasked display holds the text itself.
    wipe(display);
    if (!ok) {
        MessageBeep(0);
        notifyParent(h, EN_MAXTEXT);
        return;
    }
    // Erasing leaves anchor and caret alone, so selMin() still names the insertion point on the
    // next two lines.
    text.erase(selMin(), selMax() - selMin());
    text.insert(selMin(), s);
    anchor = caret = selMin() + s.size();
    changed(h);
}

void Edit::typed(HWND h, char c)
{
    // Unsigned, so that characters from 0x80 up are not taken for control characters where char is
    // signed.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == '\b') {
        if (selMin() != selMax())
            deleteRange(h, selMin(), selMax());
        else if (caret > 0)
            deleteRange(h, caret - 1, caret);
        return;
    }
    if (u < 0x20 || u == 0x7F) return; // other control characters are the dialog's
    if (styleOf(h) & ES_UPPERCASE) c = ansiUpper(c);
    if (styleOf(h) & ES_LOWERCASE) c = ansiLower(c);
    replaceSelection(h, std::string_view(&c, 1));
}

void Edit::keyDown(HWND h, WPARAM key)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool selection = selMin() != selMax();
    switch (key) {
    case VK_LEFT:
        // Without Shift, an arrow key collapses a selection to its edge on that side instead of
        // moving one character.
        if (selection && !shift)
            moveCaret(h, selMin(), false);
        else
            moveCaret(h, caret ? caret - 1 : 0, shift);
        break;
    case VK_RIGHT:
        if (selection && !shift)
            moveCaret(h, selMax(), false);
        else
            moveCaret(h, caret + 1, shift);
        break;
    case VK_HOME: moveCaret(h, 0, shift); break;
    case VK_END: moveCaret(h, text.size(), shift); break;
    case VK_DELETE:
        if (selection)
            deleteRange(h, selMin(), selMax());
        else if (caret < text.size())
            deleteRange(h, caret, caret + 1);
        break;
    default: break;
    }
}

LRESULT Edit::handle(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = 0;
    if (handleFontMessage(h, *this, message, wParam, lParam, r)) return r;
    switch (message) {
    case WM_CREATE: {
        auto *cs = reinterpret_cast<const CREATESTRUCT *>(lParam);
        // The window procedure ends WM_NCCREATE early for this class, so the initial text is taken
        // here; a resource ordinal in place of a string is skipped.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) text.assign(cs->lpszName);
        if (styleOf(h) & ES_PASSWORD) mask = '*';
        return 0;
    }
    case WM_DESTROY: text.clear(); return 0;
    // Asks the dialog manager to leave characters and arrow keys to the field, and says that it
    // understands EM_SETSEL.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
        text.assign(lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        anchor = caret = firstVisible = 0;
        changed(h);
        return TRUE;
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam) return 0;
        // wParam counts the terminating zero: a buffer of 5 takes 4 characters of an 8-character
        // text, and 4 is returned.
        const std::size_t n = std::min<std::size_t>(text.size(), std::size_t(wParam) - 1);
        char *out = reinterpret_cast<char *>(lParam);
        if (mask) lockPages(out, n + 1); // the caller's copy of a password stays out of swap too
        if (n) std::memcpy(out, text.view().data(), n); // an empty text may have no buffer at all
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(text.size());
    case WM_CHAR: typed(h, char(wParam)); return 0;
    case WM_KEYDOWN: keyDown(h, wParam); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Focus comes first, so that the repaint in moveCaret already shows the caret.
        if (GetFocus() != h) SetFocus(h);
        // The cast keeps the sign: with the mouse captured, x can lie left of the field, and
        // 0xFFFB must read as -5, not 65531.
        const std::size_t at = positionAt(h, int16_t(LOWORD(lParam)));
        moveCaret(h, at, (wParam & MK_SHIFT) != 0);
        SetCapture(h);
        tracking = true;
        return 0;
    }
    case WM_MOUSEMOVE:
        if (tracking) {
            const std::size_t at = positionAt(h, int16_t(LOWORD(lParam)));
            if (at != caret) moveCaret(h, at, true);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        // Releases the capture only while this window still holds it, so another window's capture
        // is left alone.
        if (tracking && GetCapture() == h) ReleaseCapture();
        tracking = false;
        return 0;
    case WM_SETFOCUS:
        focused = true;
        redraw(h);
        notifyParent(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        focused = false;
        if (tracking && GetCapture() == h) ReleaseCapture();
        tracking = false;
        redraw(h);
        notifyParent(h, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE: redraw(h); return 0;
    case EM_GETSEL: return MAKELONG(WORD(selMin()), WORD(selMax()));
    case EM_SETSEL: {
        // Win16 form: the range in lParam; an end past the text (0x7FFF, -1) means its end.
        const std::size_t start = LOWORD(lParam), end = HIWORD(lParam);
        // A start beyond the end is kept as given: the anchor then lies right of the caret. For
        // five characters, 0 and 0x7FFF give anchor 0 and caret 5.
        anchor = std::min(start, text.size());
        moveCaret(h, std::min(end, text.size()), true);
        return TRUE;
    }
    case EM_LIMITTEXT: limit = wParam ? std::size_t(wParam) : defaultLimit; return 0;
    case EM_SETPASSWORDCHAR:
        mask = char(wParam);
        redraw(h);
        return 0;
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(mask);
    default: return DefWindowProc(h, message, wParam, lParam);
    }
}


} // namespace

void registerEditClass()
{
    // The false keeps the field's text out of the window title.
    registerControlClass("EDIT", controlProc<Edit, false>, IDC_IBEAM);
}

} // namespace platform::controls

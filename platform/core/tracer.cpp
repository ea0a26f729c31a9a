/*
 * Writes the trace as indented text lines: a message, a result marked "=" or an event marked "#".
 * The constructor opens the file and tests it with an empty write. Each later line goes through
 * checkWrite, and once an error is recorded the writing methods return without output. enter() and
 * leave() set the depth, which indents by two spaces a level.
 */
#include "tracer.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

namespace platform {

namespace {

struct NamedMessage {
    unsigned number;
    const char *name;
};

// Searched from the front, so if two entries had the same number the earlier name would be the one
// written.
constexpr NamedMessage names[] = {
    {WM_NULL, "WM_NULL"}, {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"},
    {WM_SIZE, "WM_SIZE"}, {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"},
    {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_ENABLE, "WM_ENABLE"}, {WM_SETTEXT, "WM_SETTEXT"},
    {WM_GETTEXT, "WM_GETTEXT"}, {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"}, {WM_PAINT, "WM_PAINT"},
    {WM_CLOSE, "WM_CLOSE"}, {WM_QUIT, "WM_QUIT"}, {WM_ERASEBKGND, "WM_ERASEBKGND"},
    {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_CTLCOLOR, "WM_CTLCOLOR"}, {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
    {WM_CANCELMODE, "WM_CANCELMODE"}, {WM_SETCURSOR, "WM_SETCURSOR"}, {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
    {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"}, {WM_SETFONT, "WM_SETFONT"}, {WM_GETFONT, "WM_GETFONT"},
    {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"}, {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
    {WM_NCCREATE, "WM_NCCREATE"}, {WM_NCDESTROY, "WM_NCDESTROY"}, {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
    {WM_NCHITTEST, "WM_NCHITTEST"}, {WM_NCPAINT, "WM_NCPAINT"}, {WM_NCACTIVATE, "WM_NCACTIVATE"},
    {WM_GETDLGCODE, "WM_GETDLGCODE"}, {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
    {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"}, {WM_NCLBUTTONUP, "WM_NCLBUTTONUP"},
    {WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"}, {WM_KEYDOWN, "WM_KEYDOWN"}, {WM_KEYUP, "WM_KEYUP"},
    {WM_CHAR, "WM_CHAR"}, {WM_DEADCHAR, "WM_DEADCHAR"}, {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
    {WM_SYSKEYUP, "WM_SYSKEYUP"}, {WM_SYSCHAR, "WM_SYSCHAR"}, {WM_SYSDEADCHAR, "WM_SYSDEADCHAR"},
    {WM_INITDIALOG, "WM_INITDIALOG"}, {WM_COMMAND, "WM_COMMAND"}, {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
    {WM_TIMER, "WM_TIMER"}, {WM_HSCROLL, "WM_HSCROLL"}, {WM_VSCROLL, "WM_VSCROLL"},
    {WM_INITMENU, "WM_INITMENU"}, {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"}, {WM_MENUSELECT, "WM_MENUSELECT"},
    {WM_ENTERIDLE, "WM_ENTERIDLE"}, {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
    {WM_LBUTTONUP, "WM_LBUTTONUP"}, {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
    {WM_RBUTTONUP, "WM_RBUTTONUP"}, {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"}, {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"},
    {WM_MBUTTONUP, "WM_MBUTTONUP"}, {WM_MBUTTONDBLCLK, "WM_MBUTTONDBLCLK"},
    {WM_ENTERMENULOOP, "WM_ENTERMENULOOP"}, {WM_EXITMENULOOP, "WM_EXITMENULOOP"},
};

// Decides which messages get their parameters masked. The range takes in the character messages as
// well as key presses and releases, so a new way of writing parameters has to ask here too.
bool isKeyboardMessage(unsigned m)
{
    return m >= WM_KEYFIRST && m <= WM_KEYLAST;
}

// The message's name, or its number when it has none here.
std::string nameOf(unsigned message)
{
    if (const char *name = messageName(message)) return name;
    char number[16];
    // At least four hex digits, padded with zeros: an unlisted message 0x401 is written as
    // "0x0401".
    std::snprintf(number, sizeof number, "0x%04X", message);
    return number;
}

} // namespace

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed.
const char *messageName(unsigned message)
{
    for (const auto &n : names)
        if (n.number == message) return n.name;
    return nullptr;
}

Tracer::Tracer(const std::string &path) : file_(std::fopen(path.c_str(), "w"))
{
    if (!file_) {
        // errno has to be read before another library call can change it. file_ stays null, which
        // the writing methods and the destructor check for.
        error_ = std::strerror(errno);
        return;
    }
    // An empty write fails at once on a file that takes no data (/dev/full), a
    // closed pipe or a descriptor open for reading only.
    checkWrite(::write(fileno(file_), "", 0) == 0);
}

void Tracer::checkWrite(bool written)
{
    // Keeps the first error, since later ones may just follow from it. Call it right after the
    // write, while errno still belongs to that write.
    if (!written && error_.empty()) error_ = std::strerror(errno);
}

Tracer::~Tracer()
{
    if (file_) std::fclose(file_);
}

void Tracer::message(char how, const std::string &window, unsigned message, uint16_t wParam, intptr_t lParam)
{
    if (!writable()) return;
    const std::string name = nameOf(message);
    int n;
    // A keyboard message keeps its name in the trace, but stars stand in for both parameters. The
    // "%*s" with an empty string prints depth_ * 2 spaces.
    if (isKeyboardMessage(message))
        n = std::fprintf(file_, "%*s%c %s %s * *\n", depth_ * 2, "", how, window.c_str(), name.c_str());
    else
        n = std::fprintf(file_, "%*s%c %s %s %04X %08X\n", depth_ * 2, "", how, window.c_str(), name.c_str(),
                         unsigned(wParam), unsigned(uint32_t(lParam)));
    // Flushing every line puts it in the file even if the program dies later, and brings a full
    // disk to light here instead of at fclose. When fprintf has failed, fflush is skipped and
    // errno is left as it was.
    checkWrite(n >= 0 && std::fflush(file_) == 0);
}

void Tracer::result(const std::string &window, unsigned message, intptr_t result)
{
    if (!writable()) return;
    // The result is in decimal, unlike the hex parameters, so -1 reads as -1. It lines up with its
    // message when depth_ is the same at both calls.
    const int n = std::fprintf(file_, "%*s= %s %s %ld\n", depth_ * 2, "", window.c_str(), nameOf(message).c_str(),
                               long(result));
    checkWrite(n >= 0 && std::fflush(file_) == 0);
}

void Tracer::event(const std::string &text)
{
    if (!writable()) return;
    const int n = std::fprintf(file_, "%*s# %s\n", depth_ * 2, "", text.c_str());
    checkWrite(n >= 0 && std::fflush(file_) == 0);
}

} // namespace platform

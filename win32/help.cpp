/* Help in the Windows build. The system's help viewer cannot read the help
 * format of our platform, so a help request shows its topic, taken from the
 * help file built into the program, as plain text in a window of its own
 * beside the dialog, as a help viewer would; HELP_QUIT closes it. */
#include <string.h>

#include "frame/frima.h"

extern const char builtInHelpFile[]; /* the help file, NUL-terminated (help_text.cpp) */

#define HELP_CLASS "FrimaHelpClass"
#define ID_HELP_TEXT 1

static char topicText[8192];
static char topicTitle[128];
static HWND helpWindow;

/* Appends the rest of a body line, with the markup of bold (*), literal
 * stars (**) and jumps ({text|topic}) turned into plain text. */
static size_t AppendPlain(size_t at, const char *from, const char *to)
{
    while (from < to && at + 1 < sizeof topicText) {
        if (from[0] == '*' && from + 1 < to && from[1] == '*') {
            topicText[at++] = '*';
            from += 2;
        } else if (*from == '*' || *from == '{') {
            from++;
        } else if (*from == '|') {
            while (from < to && *from != '}') from++;
            if (from < to) from++;
        } else {
            topicText[at++] = *from++;
        }
    }
    return at;
}

static size_t AppendLineBreak(size_t at)
{
    if (at + 2 >= sizeof topicText) return at;
    topicText[at++] = '\r';
    topicText[at++] = '\n';
    return at;
}

static BOOL StartsItem(const char *line)
{
    if (line[0] == '-' && line[1] == ' ') return TRUE;
    while (*line >= '0' && *line <= '9') line++;
    return line[0] == '.' && line[1] == ' ';
}

/* The end of the line that starts at `line`: its line feed or NUL. */
static const char *LineEnd(const char *line)
{
    const char *end = strchr(line, '\n');
    return end ? end : line + strlen(line);
}

/* Finds topic `context` and lays it out in topicTitle and topicText: the
 * paragraphs apart by a blank line, the items of a list each on a line. */
static BOOL LayOutTopic(DWORD context)
{
    char header[32];
    const char *line, *end, *next, *text;
    size_t at = 0, length;
    BOOL inParagraph = FALSE;

    wsprintf(header, "#topic %lu ", (unsigned long)context);
    for (line = builtInHelpFile; *line && strncmp(line, header, strlen(header)) != 0; line = next) {
        end = LineEnd(line);
        next = *end ? end + 1 : end;
    }
    if (!*line) return FALSE;
    end = LineEnd(line);
    while (end > line && end[-1] == '\r') end--;
    length = (size_t)(end - line) - strlen(header);
    if (length >= sizeof topicTitle) length = sizeof topicTitle - 1;
    memcpy(topicTitle, line + strlen(header), length);
    topicTitle[length] = 0;

    for (line = *LineEnd(line) ? LineEnd(line) + 1 : LineEnd(line); *line && strncmp(line, "#topic ", 7) != 0;
         line = next) {
        end = LineEnd(line);
        next = *end ? end + 1 : end;
        text = line;
        while (text < end && (*text == ' ' || *text == '\t')) text++;
        while (end > text && (end[-1] == '\r' || end[-1] == ' ' || end[-1] == '\t')) end--;
        if (*text == ';') continue;
        if (text == end) {
            inParagraph = FALSE;
            continue;
        }
        if (inParagraph && !StartsItem(text)) {
            if (at + 1 < sizeof topicText) topicText[at++] = ' ';
        } else if (at > 0) {
            /* An item starts a line, a paragraph follows a blank line. */
            at = AppendLineBreak(at);
            if (!inParagraph) at = AppendLineBreak(at);
        }
        if (*text == '\\') text++;
        at = AppendPlain(at, text, end);
        inParagraph = TRUE;
    }
    topicText[at] = 0;
    return TRUE;
}

static LRESULT CALLBACK HelpWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        MoveWindow(GetDlgItem(window, ID_HELP_TEXT), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_DESTROY:
        helpWindow = 0;
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

static BOOL OpenHelpWindow(void)
{
    WNDCLASS wc;
    HWND text;

    if (helpWindow) return TRUE;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = HelpWindowProc;
    wc.hInstance = moduleInstance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = HELP_CLASS;
    RegisterClass(&wc); /* fails harmlessly when it is registered already */
    helpWindow = CreateWindowEx(0, HELP_CLASS, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 440, 340, 0,
                                0, moduleInstance, NULL);
    if (!helpWindow) return FALSE;
    text = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 0, 0, 0,
                          helpWindow, (HMENU)ID_HELP_TEXT, moduleInstance, NULL);
    if (!text) {
        DestroyWindow(helpWindow);
        return FALSE;
    }
    SendMessage(text, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), 0);
    return TRUE;
}

BOOL SaverWinHelp(HWND window, LPCSTR file, UINT command, ULONG_PTR data)
{
    (void)window;
    (void)file; /* the one help file the saver asks for is built in */
    if (command == HELP_QUIT) {
        if (helpWindow) DestroyWindow(helpWindow);
        return TRUE;
    }
    if (command != HELP_CONTEXT || !LayOutTopic((DWORD)data) || !OpenHelpWindow()) return FALSE;
    SetWindowText(helpWindow, topicTitle);
    SetDlgItemText(helpWindow, ID_HELP_TEXT, topicText);
    ShowWindow(helpWindow, SW_SHOWNORMAL);
    SetForegroundWindow(helpWindow);
    return TRUE;
}

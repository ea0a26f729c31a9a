/* Help in the Windows build. The system's help viewer cannot read the help
 * format of our platform, so a help request shows its topic, taken from the
 * help file built into the program, as plain text in a message box. */
#include <string.h>

#include "frame/frima.h"

extern const char builtInHelpFile[]; /* the help file, NUL-terminated (help_text.cpp) */

static char topicText[8192];
static char topicTitle[128];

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

static BOOL StartsItem(const char *line)
{
    if (line[0] == '-' && line[1] == ' ') return TRUE;
    while (*line >= '0' && *line <= '9') line++;
    return line[0] == '.' && line[1] == ' ';
}

/* Finds topic `context` and lays it out in topicTitle and topicText. */
static BOOL LayOutTopic(DWORD context)
{
    char header[32];
    const char *line = builtInHelpFile, *end, *text;
    size_t at = 0, length;
    BOOL inParagraph = FALSE;

    wsprintf(header, "#topic %lu ", (unsigned long)context);
    while (*line && strncmp(line, header, strlen(header)) != 0) {
        line = strchr(line, '\n');
        line = line ? line + 1 : "";
    }
    if (!*line) return FALSE;
    end = strchr(line, '\n');
    if (!end) end = line + strlen(line);
    length = (size_t)(end - line) - strlen(header);
    if (length >= sizeof topicTitle) length = sizeof topicTitle - 1;
    memcpy(topicTitle, line + strlen(header), length);
    topicTitle[length] = 0;
    if (length && topicTitle[length - 1] == '\r') topicTitle[length - 1] = 0;

    for (line = *end ? end + 1 : end; *line && strncmp(line, "#topic ", 7) != 0; line = *end ? end + 1 : end) {
        end = strchr(line, '\n');
        if (!end) end = line + strlen(line);
        text = line;
        while (text < end && (*text == ' ' || *text == '\t')) text++;
        while (end > text && (end[-1] == '\r' || end[-1] == ' ' || end[-1] == '\t')) end--;
        if (*text == ';') {
        } else if (text == end) {
            inParagraph = FALSE;
        } else {
            if (inParagraph && !StartsItem(text)) {
                if (at + 1 < sizeof topicText) topicText[at++] = ' ';
            } else if (at > 0 && at + 2 < sizeof topicText) {
                topicText[at++] = '\n';
                if (!inParagraph) topicText[at++] = '\n';
            }
            if (*text == '\\') text++;
            at = AppendPlain(at, text, end);
            inParagraph = TRUE;
        }
        end = strchr(line, '\n');
        if (!end) end = line + strlen(line);
    }
    topicText[at] = 0;
    return TRUE;
}

BOOL SaverWinHelp(HWND window, LPCSTR file, UINT command, ULONG_PTR data)
{
    (void)file; /* the one help file the saver asks for is built in */
    if (command == HELP_QUIT) return TRUE;
    if (command != HELP_CONTEXT || !LayOutTopic((DWORD)data)) return FALSE;
    MessageBox(window, topicText, topicTitle, MB_OK | MB_ICONINFORMATION);
    return TRUE;
}

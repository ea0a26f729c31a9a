/* Win16's wsprintf: an argument without "l" is 16 bits wide, so "%i" of the
 * WORD 65535 writes "-1", as every other build of the saver does.  Win32's
 * wsprintf reads such an argument as a 32-bit int; here each one is cut to
 * 16 bits first and the system formats it. */
#include <string.h>

#include "frame/frima.h"

#undef wsprintf

#define OUTPUT_LIMIT 1024 /* characters, as the system's wsprintf */

int SaverWsprintf(LPSTR buffer, LPCSTR format, ...)
{
    va_list args;
    char spec[32], piece[OUTPUT_LIMIT + 1];
    size_t length = 0, specLength, pieceLength;
    const char *start;

    va_start(args, format);
    while (*format && length < OUTPUT_LIMIT) {
        if (*format != '%' || format[1] == '%') {
            buffer[length++] = *format;
            format += *format == '%' ? 2 : 1;
            continue;
        }
        start = format++;
        while (*format && strchr("-#0123456789.", *format)) format++;
        if (*format == 'l') format++;
        if (!*format) break;
        specLength = (size_t)(format + 1 - start);
        if (specLength >= sizeof spec) specLength = sizeof spec - 1;
        memcpy(spec, start, specLength);
        spec[specLength] = 0;
        switch (*format) {
        case 's':
            wsprintfA(piece, spec, va_arg(args, LPCSTR));
            break;
        case 'd':
        case 'i':
            if (format[-1] == 'l') wsprintfA(piece, spec, va_arg(args, long));
            else wsprintfA(piece, spec, (int)(short)va_arg(args, int));
            break;
        case 'u':
        case 'x':
        case 'X':
            if (format[-1] == 'l') wsprintfA(piece, spec, va_arg(args, unsigned long));
            else wsprintfA(piece, spec, (unsigned)(WORD)va_arg(args, unsigned));
            break;
        default: /* "%c" and anything the system knows better */
            wsprintfA(piece, spec, va_arg(args, int));
            break;
        }
        format++;
        pieceLength = strlen(piece);
        if (pieceLength > OUTPUT_LIMIT - length) pieceLength = OUTPUT_LIMIT - length;
        memcpy(buffer + length, piece, pieceLength);
        length += pieceLength;
    }
    va_end(args);
    buffer[length] = 0;
    return (int)length;
}

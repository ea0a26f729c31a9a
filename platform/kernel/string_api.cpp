// KERNEL's text functions over NUL-terminated ANSI texts.  A null text pointer
// reads as the empty text and is never written through.

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "kernel/ansi.h"

namespace {

std::string_view textOf(LPCSTR text) { return text ? text : ""; }

// A far pointer whose selector (high word) is zero carries one character in
// its low byte instead of pointing at a text.
bool isSingleCharacter(LPCSTR text) { return (reinterpret_cast<uintptr_t>(text) >> 16) == 0; }

LPSTR characterAsPointer(char c)
{
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(c)));
}

char characterOf(LPCSTR text) { return static_cast<char>(reinterpret_cast<uintptr_t>(text) & 0xFF); }

// ---- wsprintf ----

constexpr int maxOutput = 1024; // characters, the NUL not counted
constexpr int maxField = 4096;  // wider fields cannot change what fits in the output

// The caller's buffer, filled up to the limit; anything beyond it is dropped.
class Output {
public:
    explicit Output(char *buffer) : buffer_(buffer) {}

    void put(char c)
    {
        if (length_ < maxOutput) buffer_[length_++] = c;
    }
    void put(std::string_view s)
    {
        for (char c : s) put(c);
    }
    void repeat(char c, int count)
    {
        for (; count > 0 && length_ < maxOutput; --count) put(c);
    }
    int finish()
    {
        buffer_[length_] = '\0';
        return length_;
    }

private:
    char *buffer_;
    int length_ = 0;
};

// One conversion: %[-0#][width][.precision][l]type
struct Conversion {
    bool leftAlign = false;
    bool zeroPad = false;
    bool hexPrefix = false;
    bool isLong = false;
    int width = 0;
    int precision = -1; // none given
    char type = '\0';
};

int parseNumber(const char *&p)
{
    int n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) n = std::min(maxField, n * 10 + (*p - '0'));
    return n;
}

// p points just past the '%'; returns the position of the type character.
const char *parseConversion(const char *p, Conversion &conv)
{
    for (;; ++p) {
        if (*p == '-') conv.leftAlign = true;
        else if (*p == '0') conv.zeroPad = true;
        else if (*p == '#') conv.hexPrefix = true;
        else break;
    }
    conv.width = parseNumber(p);
    if (*p == '.') {
        ++p;
        conv.precision = parseNumber(p);
    }
    if (*p == 'l') {
        conv.isLong = true;
        ++p;
    }
    conv.type = *p;
    return p;
}

void putField(Output &out, const Conversion &conv, std::string_view prefix, std::string_view body)
{
    const int padding = conv.width - int(prefix.size() + body.size());
    if (conv.leftAlign) {
        out.put(prefix);
        out.put(body);
        out.repeat(' ', padding);
    } else if (conv.zeroPad && conv.precision < 0) {
        out.put(prefix);
        out.repeat('0', padding);
        out.put(body);
    } else {
        out.repeat(' ', padding);
        out.put(prefix);
        out.put(body);
    }
}

void putInteger(Output &out, const Conversion &conv, bool negative, uint32_t magnitude)
{
    const bool hex = conv.type == 'x' || conv.type == 'X';
    const char *digitSet = conv.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    const uint32_t base = hex ? 16 : 10;

    char digits[maxField + 16];
    int n = 0;
    for (uint32_t v = magnitude; v != 0; v /= base) digits[n++] = digitSet[v % base];
    // As in C, the precision is the least number of digits, and a zero
    // printed with precision 0 has none.
    const int minimum = conv.precision < 0 ? 1 : conv.precision;
    while (n < minimum) digits[n++] = '0';

    char body[sizeof digits];
    for (int i = 0; i < n; ++i) body[i] = digits[n - 1 - i];

    std::string_view prefix;
    if (negative) prefix = "-";
    else if (hex && conv.hexPrefix) prefix = conv.type == 'X' ? "0X" : "0x";
    putField(out, conv, prefix, std::string_view(body, std::size_t(n)));
}

void putText(Output &out, const Conversion &conv, LPCSTR text)
{
    // With a precision the text need not be NUL-terminated within it.
    std::size_t length = 0;
    if (text) {
        const std::size_t limit = conv.precision < 0 ? SIZE_MAX : std::size_t(conv.precision);
        while (length < limit && text[length] != '\0') ++length;
    }
    Conversion noZeros = conv;
    noZeros.zeroPad = false;
    putField(out, noZeros, {}, std::string_view(text ? text : "", length));
}

// Arguments without 'l' are 16-bit values, promoted to int by the caller.
void convert(Output &out, const Conversion &conv, va_list &args)
{
    switch (conv.type) {
    case 'd':
    case 'i': {
        const int v = va_arg(args, int);
        const int32_t value = conv.isLong ? int32_t(v) : int32_t(int16_t(v));
        const uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
        putInteger(out, conv, value < 0, magnitude);
        break;
    }
    case 'u':
    case 'x':
    case 'X': {
        const unsigned v = va_arg(args, unsigned);
        putInteger(out, conv, false, conv.isLong ? uint32_t(v) : uint32_t(uint16_t(v)));
        break;
    }
    case 'c': {
        const char c = char(va_arg(args, int));
        Conversion noZeros = conv;
        noZeros.zeroPad = false;
        putField(out, noZeros, {}, std::string_view(&c, 1));
        break;
    }
    case 's':
        putText(out, conv, va_arg(args, LPCSTR));
        break;
    default: // "%%" and anything unknown: the character itself
        out.put(conv.type);
        break;
    }
}

int format(LPSTR buffer, LPCSTR pattern, va_list &args)
{
    Output out(buffer);
    for (const char *p = pattern ? pattern : ""; *p != '\0'; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        Conversion conv;
        p = parseConversion(p + 1, conv);
        if (conv.type == '\0') break; // a '%' ending the pattern
        convert(out, conv, args);
    }
    return out.finish();
}

} // namespace

extern "C" {

int WINAPI lstrcmp(LPCSTR a, LPCSTR b) { return platform::ansiCompare(textOf(a), textOf(b)); }

int WINAPI lstrcmpi(LPCSTR a, LPCSTR b) { return platform::ansiCompareNoCase(textOf(a), textOf(b)); }

int WINAPI lstrlen(LPCSTR text) { return int(textOf(text).size()); }

LPSTR WINAPI lstrcpy(LPSTR dest, LPCSTR source)
{
    if (!dest) return nullptr;
    const std::string_view s = textOf(source);
    std::memmove(dest, s.data(), s.size());
    dest[s.size()] = '\0';
    return dest;
}

LPSTR WINAPI lstrcat(LPSTR dest, LPCSTR source)
{
    if (!dest) return nullptr;
    lstrcpy(dest + std::strlen(dest), source);
    return dest;
}

LPSTR WINAPI AnsiUpper(LPSTR text)
{
    if (isSingleCharacter(text)) return characterAsPointer(platform::ansiUpper(characterOf(text)));
    platform::ansiUpper(text, std::strlen(text));
    return text;
}

LPSTR WINAPI AnsiLower(LPSTR text)
{
    if (isSingleCharacter(text)) return characterAsPointer(platform::ansiLower(characterOf(text)));
    platform::ansiLower(text, std::strlen(text));
    return text;
}

UINT WINAPI AnsiUpperBuff(LPSTR buffer, UINT length)
{
    if (!buffer) return 0;
    platform::ansiUpper(buffer, length);
    return length;
}

BOOL WINAPI IsCharAlpha(char c) { return platform::ansiIsAlpha(c) ? TRUE : FALSE; }

int wsprintf(LPSTR buffer, LPCSTR pattern, ...)
{
    if (!buffer) return 0;
    va_list args;
    va_start(args, pattern);
    const int written = format(buffer, pattern, args);
    va_end(args);
    return written;
}

} // extern "C"

// The password encoder: the stored form keeps the length, holds no NUL, is
// the same for texts that differ only in letter case, changes a character
// only into a safe one, and agrees with the rules written out here once more.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "password/password.h"

namespace {

void require(bool ok, const char *what)
{
    if (ok) return;
    std::fprintf(stderr, "password fuzz: %s\n", what);
    std::abort();
}

bool safe(unsigned t)
{
    return (t > 0x20 && t < 0x7F && t != 0x3D && t != 0x5B && t != 0x5D) || t == 0x91 || t == 0x92 || t >= 0xA0;
}

std::string encoded(std::string text)
{
    text.push_back('\0');
    EncodePassword(text.data());
    text.pop_back();
    return text;
}

std::string upper(std::string text)
{
    text.push_back('\0');
    AnsiUpper(text.data());
    text.pop_back();
    return text;
}

// The scheme as the rules state it, over the upper-cased text.
std::string reference(std::string text)
{
    const std::size_t n = text.size();
    auto step = [](unsigned char &c, unsigned key) {
        const unsigned t = c ^ (key & 0xFF);
        if (safe(t)) c = static_cast<unsigned char>(t);
    };
    for (int pass = 0; pass < (n >= 2 ? 2 : int(n)); ++pass) {
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = pass == 0 ? k : n - 1 - k;
            auto c = static_cast<unsigned char>(text[i]);
            step(c, unsigned(n));
            if (k == 0) {
                step(c, 42);
            } else {
                step(c, unsigned(i));
                step(c, static_cast<unsigned char>(text[pass == 0 ? i - 1 : i + 1]));
            }
            text[i] = char(c);
        }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    // The first byte chooses which letters change case; the rest is the text.
    const uint8_t caseMask = data[0];
    std::string text;
    for (std::size_t i = 1; i < size && text.size() < 300; ++i)
        if (data[i]) text.push_back(char(data[i]));

    const std::string stored = encoded(text);
    require(stored.size() == text.size(), "the length changed");
    require(stored.find('\0') == std::string::npos, "a NUL in the stored form");
    const std::string up = upper(text);
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (stored[i] != up[i]) require(safe(static_cast<unsigned char>(stored[i])), "an unsafe character produced");
    require(stored == reference(up), "differs from the written-out rules");
    require(encoded(text) == stored, "not the same twice");

    // The same text with letters in the other case.
    std::string other = text;
    for (std::size_t i = 0; i < other.size(); ++i) {
        if (!(caseMask >> (i % 8) & 1)) continue;
        char one[2] = {other[i], '\0'};
        const char u = upper(one)[0];
        AnsiLower(one);
        other[i] = other[i] == u ? one[0] : u;
    }
    require(encoded(other) == stored, "letter case changed the stored form");
    return 0;
}

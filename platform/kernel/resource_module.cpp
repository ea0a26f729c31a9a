/*
 * Turns a compiled resource image into a table of typed, named entries and looks resources up in
 * it. The constructor walks the image once and records a span into it for each entry, copying no
 * data; find scans those entries in file order, and string goes through find to reach a block of
 * strings and decode one of them. Names that a program passes and names read from the image both
 * become ResourceName values, so a single matching rule serves both. The Windows-1252 conversions
 * support that matching and are also used on their own.
 */
#include "resource_module.h"

#include <array>
#include <cstdint>

#include "ansi.h"
#include "byte_reader.h"

namespace platform {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page leaves a byte unused.
constexpr std::array<char16_t, 32> kAnsiHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char ansiFromChar(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    for (std::size_t i = 0; i < kAnsiHigh.size(); ++i) {
        // The unused bytes pass through as the control characters of the same value.
        if (kAnsiHigh[i] == c || (kAnsiHigh[i] == 0 && c == 0x80 + i)) return char(0x80 + i);
    }
    return '?';
}

// Names compare without regard to case in the ANSI character set; a name
// with characters outside it matches only itself.
bool equalIgnoringCase(const std::u16string &a, const std::u16string &b)
{
    if (a == b) return true;
    auto inCodePage = [](const std::u16string &text) {
        for (char16_t c : text)
            if (utf16FromAnsi(static_cast<unsigned char>(ansiFromChar(c))) != c) return false;
        // The round trip exposes characters that became '?': '?' maps back to itself, not to the
        // original, so two different unmappable names can't compare equal.
        return true;
    };
    return inCodePage(a) && inCodePage(b) && ansiEqualNoCase(ansiFromUtf16(a), ansiFromUtf16(b));
}

ResourceName nameFrom(const ByteReader::NameOrOrdinal &n)
{
    return n.ordinal ? ResourceName::fromId(*n.ordinal) : ResourceName::fromText(n.text);
}

constexpr std::size_t kMinimumHeader = 32;

} // namespace

std::string ansiFromUtf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // A surrogate pair is one character outside the code page.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        // For a pair, c is still the high half, so the two units give a single '?' and the result
        // can be shorter than the input.
        out.push_back(ansiFromChar(c));
    }
    return out;
}

char16_t utf16FromAnsi(unsigned char c)
{
    if (c < 0x80 || c >= 0xA0) return c;
    char16_t u = kAnsiHigh[c - 0x80];
    return u ? u : char16_t(c);
}

ResourceName ResourceName::fromProgram(const char *name)
{
    auto value = reinterpret_cast<uintptr_t>(name);
    // A pointer value below 0x10000 is an id and must not be dereferenced; null therefore becomes
    // id 0.
    if ((value >> 16) == 0) return fromId(uint16_t(value));
    std::string_view s(name);
    if (s.size() >= 2 && s.size() <= 6 && s[0] == '#') {
        uint32_t id = 0;
        bool digits = true;
        for (char c : s.substr(1)) {
            digits = digits && c >= '0' && c <= '9';
            id = id * 10 + uint32_t(c - '0');
        }
        // At most five digits get here, so id can't overflow; "#70000" exceeds 16 bits and stays a
        // text name.
        if (digits && id <= 0xFFFF) return fromId(uint16_t(id));
    }
    std::u16string text;
    for (char c : s) text.push_back(utf16FromAnsi(static_cast<unsigned char>(c)));
    return fromText(std::move(text));
}

bool ResourceName::matches(const ResourceName &other) const
{
    // An id never matches a text, because an empty optional differs from one holding a value, even
    // 0.
    if (isId() || other.isId()) return id_ == other.id_;
    return equalIgnoringCase(text_, other.text_);
}

ResourceModule::ResourceModule(std::span<const uint8_t> image)
{
    std::size_t start = 0;
    while (image.size() - start >= kMinimumHeader) {
        ByteReader r(image.subspan(start));
        const uint32_t dataSize = r.u32();
        const uint32_t headerSize = r.u32();
        if (headerSize < kMinimumHeader || headerSize > r.remaining() + 8) break;
        // The header check above keeps this subtraction from wrapping below zero.
        if (dataSize > image.size() - start - headerSize) break;

        ByteReader header(image.subspan(start, headerSize));
        header.skip(8);
        auto type = header.nameOrOrdinal();
        auto name = header.nameOrOrdinal();
        header.alignTo4();
        header.skip(16); // data version, memory flags, language, version, characteristics
        if (!header.ok()) break;

        // The leading empty entry (type 0) marks the file as a 32-bit .res.
        if (type.ordinal != 0)
            entries_.push_back({nameFrom(type), nameFrom(name), image.subspan(start + headerSize, dataSize)});

        // Entries start on 4-byte boundaries: 32 header and 5 data bytes from 0 lead to 40. That
        // can pass the end of the image, where the loop's unsigned subtraction would wrap, hence
        // the check below.
        start = (start + headerSize + dataSize + 3) & ~std::size_t(3);
        if (start >= image.size()) break;
    }
}

std::optional<std::span<const uint8_t>> ResourceModule::find(ResourceType type, const ResourceName &name) const
{
    const auto wanted = ResourceName::fromId(uint16_t(type));
    for (const Entry &e : entries_)
        if (e.type.matches(wanted) && e.name.matches(name)) return e.data;
    return std::nullopt;
}

std::optional<std::u16string> ResourceModule::string(uint16_t id) const
{
    // Block n holds the ids 16(n-1) .. 16n-1, each a length and that many characters.
    auto block = find(ResourceType::String, uint16_t(id / 16 + 1));
    if (!block) return std::nullopt;
    ByteReader r(*block);
    // Id 35 is in block 3, after three strings; lengths count 16-bit units, so they are doubled to
    // skip bytes.
    for (unsigned i = 0; i < id % 16u; ++i) r.skip(std::size_t(r.u16()) * 2);
    const uint16_t length = r.u16();
    auto chars = r.bytes(std::size_t(length) * 2);
    if (!r.ok() || length == 0) return std::nullopt;
    std::u16string text;
    for (std::size_t i = 0; i < chars.size(); i += 2) text.push_back(char16_t(chars[i] | chars[i + 1] << 8));
    return text;
}

} // namespace platform

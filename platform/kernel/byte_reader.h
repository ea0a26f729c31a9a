// Bounds-checked little-endian reading of resource data.  Every read either
// succeeds completely or fails and leaves the reader unusable, so a parser
// can read a whole record and test once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::size_t offset() const { return offset_; }
    std::size_t remaining() const { return ok_ ? bytes_.size() - offset_ : 0; }

    uint8_t u8() { return uint8_t(take(1)); }
    uint16_t u16() { return uint16_t(take(2)); }
    uint32_t u32() { return uint32_t(take(4)); }
    int16_t i16() { return int16_t(u16()); }
    int32_t i32() { return int32_t(u32()); }

    // The next count bytes; empty (and failed) when fewer remain.
    std::span<const uint8_t> bytes(std::size_t count)
    {
        if (!ok_ || count > bytes_.size() - offset_) {
            fail();
            return {};
        }
        auto s = bytes_.subspan(offset_, count);
        offset_ += count;
        return s;
    }

    void skip(std::size_t count) { bytes(count); }
    void seek(std::size_t offset)
    {
        if (offset > bytes_.size()) fail();
        else if (ok_) offset_ = offset;
    }
    // Moves on to the next multiple of 4 from the start of the data.
    void alignTo4() { seek((offset_ + 3) & ~std::size_t(3)); }

    // A NUL-terminated UTF-16 string (the NUL is consumed, not returned).
    std::u16string utf16z()
    {
        std::u16string s;
        for (;;) {
            uint16_t c = u16();
            if (!ok_ || c == 0) return s;
            s.push_back(char16_t(c));
        }
    }

    // A name-or-ordinal field: 0xFFFF followed by the ordinal, else a
    // NUL-terminated UTF-16 string.
    struct NameOrOrdinal {
        std::optional<uint16_t> ordinal;
        std::u16string text;
    };
    NameOrOrdinal nameOrOrdinal()
    {
        std::size_t start = offset_;
        if (u16() == 0xFFFF) return {u16(), {}};
        seek(start);
        return {std::nullopt, utf16z()};
    }

    // Marks the data as malformed.
    void fail() { ok_ = false; }

private:
    uint64_t take(std::size_t n)
    {
        auto s = bytes(n);
        uint64_t v = 0;
        for (std::size_t i = s.size(); i-- > 0;) v = (v << 8) | s[i];
        return v;
    }

    std::span<const uint8_t> bytes_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

} // namespace platform

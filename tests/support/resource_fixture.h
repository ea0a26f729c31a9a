// Shared by the resource tests: the embedded program module, a platform
// context that holds it, and builders for .res images and DIBs in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/context.h"
#include "kernel/resource_module.h"
#include "startup/platform_builder.h"

namespace resource_test {

inline std::span<const uint8_t> programImage()
{
    return {frima_res_start, std::size_t(frima_res_end - frima_res_start)};
}

constexpr uint16_t kInstance = 0x1234; // any nonzero instance names the program's module

// A context whose program module is the given .res image (the real one by default).
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::PlatformBuilder(ctx).resources(programImage());
    }
    void TearDown() override { platform::installContext(nullptr); }

    void useImage(std::span<const uint8_t> image) { platform::PlatformBuilder(ctx).resources(image); }

    platform::Context ctx;
};

inline void put16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t> &out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
inline void putText(std::vector<uint8_t> &out, const std::u16string &s)
{
    for (char16_t c : s) put16(out, c);
    put16(out, 0);
}
inline void align4(std::vector<uint8_t> &out)
{
    while (out.size() % 4) out.push_back(0);
}

// A .res image as windres lays it out: the leading empty entry, then one
// entry per resource.
class ResBuilder {
public:
    ResBuilder() { add(0, 0, {}); }

    ResBuilder &add(uint16_t type, uint16_t id, const std::vector<uint8_t> &data)
    {
        std::vector<uint8_t> names;
        put16(names, 0xFFFF);
        put16(names, type);
        put16(names, 0xFFFF);
        put16(names, id);
        return entry(names, data);
    }
    ResBuilder &add(uint16_t type, const std::u16string &name, const std::vector<uint8_t> &data)
    {
        std::vector<uint8_t> names;
        put16(names, 0xFFFF);
        put16(names, type);
        putText(names, name);
        return entry(names, data);
    }
    // A string-table block holding the given texts from its first id on.
    ResBuilder &strings(uint16_t block, const std::vector<std::u16string> &texts)
    {
        std::vector<uint8_t> data;
        for (std::size_t i = 0; i < 16; ++i) {
            const std::u16string s = i < texts.size() ? texts[i] : u"";
            put16(data, uint32_t(s.size()));
            for (char16_t c : s) put16(data, c);
        }
        return add(6, block, data);
    }

    const std::vector<uint8_t> &bytes() const { return bytes_; }

private:
    ResBuilder &entry(std::vector<uint8_t> names, const std::vector<uint8_t> &data)
    {
        align4(names);
        std::vector<uint8_t> header;
        put32(header, uint32_t(data.size()));
        put32(header, uint32_t(8 + names.size() + 16));
        header.insert(header.end(), names.begin(), names.end());
        put32(header, 0);      // data version
        put16(header, 0x1030); // memory flags
        put16(header, 0x0409); // language
        put32(header, 0);      // version
        put32(header, 0);      // characteristics
        bytes_.insert(bytes_.end(), header.begin(), header.end());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        align4(bytes_);
        return *this;
    }

    std::vector<uint8_t> bytes_;
};

// A packed DIB with an info header.  rows holds the stored pixel values
// (colour indices, or 0x00RRGGBB above 8 bits), top row first; they are
// written in the order that the sign of the height asks for.  An icon image
// also has maskRows (1 bit, top row first) after them, and a header height
// of twice its own.
struct DibSpec {
    int width = 0;
    int height = 0; // negative: top-down
    int bitsPixel = 1;
    std::vector<uint32_t> palette; // 0x00RRGGBB
    std::vector<std::vector<uint32_t>> rows;
    std::vector<std::vector<uint32_t>> maskRows;
};

inline DibSpec picture(int width, int height, int bitsPixel, std::vector<uint32_t> palette,
                       std::vector<std::vector<uint32_t>> rows, std::vector<std::vector<uint32_t>> maskRows = {})
{
    return {width, height, bitsPixel, std::move(palette), std::move(rows), std::move(maskRows)};
}

inline void putRows(std::vector<uint8_t> &out, const std::vector<std::vector<uint32_t>> &rows, int bitsPixel,
                    bool topDown)
{
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const auto &row = rows[topDown ? n : rows.size() - 1 - n];
        std::vector<uint8_t> bytes;
        uint32_t acc = 0;
        int bits = 0;
        for (uint32_t v : row) {
            if (bitsPixel >= 24) {
                bytes.push_back(uint8_t(v));
                bytes.push_back(uint8_t(v >> 8));
                bytes.push_back(uint8_t(v >> 16));
                if (bitsPixel == 32) bytes.push_back(0);
                continue;
            }
            acc = (acc << bitsPixel) | v;
            bits += bitsPixel;
            if (bits == 8) {
                bytes.push_back(uint8_t(acc));
                acc = 0;
                bits = 0;
            }
        }
        if (bits) bytes.push_back(uint8_t(acc << (8 - bits)));
        align4(bytes);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
}

inline std::vector<uint8_t> dibBytes(const DibSpec &s)
{
    std::vector<uint8_t> out;
    put32(out, 40);
    put32(out, uint32_t(s.width));
    put32(out, uint32_t(s.maskRows.empty() ? s.height : 2 * s.height));
    put16(out, 1);
    put16(out, uint32_t(s.bitsPixel));
    put32(out, 0); // BI_RGB
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, uint32_t(s.palette.size()));
    put32(out, 0);
    for (uint32_t c : s.palette) put32(out, c);
    putRows(out, s.rows, s.bitsPixel, s.height < 0);
    putRows(out, s.maskRows, 1, s.height < 0);
    return out;
}

} // namespace resource_test

// Renders the platform's bitmap fonts to PNG pictures for looking at them: a chart of
// every character code, and sample text at 1:1 and enlarged.
//
// Build and run from the top of the source tree:
//   c++ -std=c++20 -Wall -Wextra -Iplatform tools/font_preview.cpp platform/gdi/font_data.cpp \
//       platform/gdi/fonts/glyph_art.cpp -lz -o /tmp/font_preview
//   /tmp/font_preview docs/pictures
// or draw one line of (UTF-8) text, enlarged, to look closely at some glyphs:
//   /tmp/font_preview --line dialog|bold SCALE OUT.png "text"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "gdi/font_data.h"

using platform::BitmapFont;
using platform::GlyphBitmap;

namespace {

// Pixels lie row by row from the top, so (x, y) is at y * width + x, and the vector always holds
// width * height entries.
struct Image {
    int width;
    int height;
    std::vector<uint32_t> pixels; // 0x00RRGGBB

    Image(int w, int h, uint32_t fill) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}

    // Points outside the picture are dropped, so fill and drawText may run over an edge without
    // checking coordinates themselves.
    void set(int x, int y, uint32_t rgb)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[std::size_t(y) * width + x] = rgb;
    }
    void fill(int x, int y, int w, int h, uint32_t rgb)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                set(i, j, rgb);
    }
    // Enlarges by repeating pixels, without smoothing: at factor 3, output columns 0 to 2 all read
    // source column 0 and columns 3 to 5 read column 1.
    Image scaled(int factor) const
    {
        Image out(width * factor, height * factor, 0);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.set(x, y, pixels[std::size_t(y / factor) * width + x / factor]);
        return out;
    }
};

// The CRC that PNG chunks carry, over the bytes from index `from` to the end, one bit at a time.
uint32_t crc32(const std::string &bytes, std::size_t from)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= uint8_t(bytes[i]);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers with the highest byte first: 13 becomes 00 00 00 0D.
void putBig32(std::string &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((v >> shift) & 0xFF));
}

// The length counts the data alone, while the CRC covers type and data; that is why `start` is
// taken after the length has been written.
void chunk(std::string &png, const char *type, const std::string &data)
{
    putBig32(png, uint32_t(data.size()));
    std::size_t start = png.size();
    png += type;
    png += data;
    putBig32(png, crc32(png, start));
}

// An 8-bit RGB PNG.
bool writePng(const Image &image, const std::string &path)
{
    // Each row is a filter byte followed by three bytes per pixel, so a 2 x 2 picture gives 14
    // bytes before packing.
    std::string raw;
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.pixels[std::size_t(y) * image.width + x];
            raw.push_back(char(p >> 16));
            raw.push_back(char(p >> 8));
            raw.push_back(char(p));
        }
    }
    std::string zlib(compressBound(uLong(raw.size())), '\0');
    // Goes in as the room available, the worst case from compressBound, and comes back as the size
    // used, to which the buffer is then cut.
    uLongf packed = uLongf(zlib.size());
    if (compress2(reinterpret_cast<Bytef *>(zlib.data()), &packed, reinterpret_cast<const Bytef *>(raw.data()),
                  uLong(raw.size()), 9) != Z_OK)
        return false;
    zlib.resize(packed);

    std::string header;
    putBig32(header, uint32_t(image.width));
    putBig32(header, uint32_t(image.height));
    // The explicit length 5 keeps the zero bytes; without it the string would end after the first
    // two.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB

    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", "");
    // The stream creates no folders, so a path into a missing one ends in a false result.
    std::ofstream file(path, std::ios::binary);
    file << png;
    return bool(file);
}

// Sample text is written here in UTF-8 and drawn in Windows-1252.
std::string ansiFromUtf8(const std::string &text)
{
    // Entry k is the character of code 0x80 + k; 0 marks a code that has none, and the search
    // below passes over it.
    static const char16_t high[32] = {
        0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
        0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        char32_t cp = c;
        // The lead byte tells how many bytes follow. For the euro sign, E2 82 AC, extra is 2 and
        // the mask 0x0F leaves 2; the next bytes make it 0x82 and then 0x20AC, which is high[0]
        // and so becomes code 0x80.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra)
            cp = c & (0x3F >> extra);
        // The size test stops a sequence cut off at the end of the text from reading past it.
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            cp = (cp << 6) | (text[i + k] & 0x3F);
        i += 1 + extra;
        // These ranges have the same codes in Unicode and Windows-1252; the rest goes through the
        // table, or becomes '?'.
        if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
            out.push_back(char(cp));
            continue;
        }
        char replacement = '?';
        for (int k = 0; k < 32; ++k)
            if (high[k] && high[k] == cp)
                replacement = char(0x80 + k);
        out.push_back(replacement);
    }
    return out;
}

// Here y is the top of the text line, not the baseline: originY moves each glyph down from it.
// Only ink pixels are written, so the background shows through, and the result is the x where
// further text would go on.
int drawText(Image &image, const BitmapFont &font, int x, int y, const std::string &text, uint32_t ink)
{
    // Unsigned, so that codes from 0x80 up do not turn into negative glyph numbers.
    for (unsigned char c : text) {
        const GlyphBitmap &g = font.glyph(c);
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col)
                if (g.ink(col, row))
                    image.set(x + col, y + g.originY + row, ink);
        x += g.advance;
    }
    return x;
}

constexpr uint32_t kPaper = 0xFFFFFF;
constexpr uint32_t kButtonFace = 0xC0C0C0;
constexpr uint32_t kInk = 0x000000;

// All 256 codes in a 16 x 16 table: each advance box shaded, the baseline marked.
Image chart(const BitmapFont &font)
{
    int maxAdvance = 0;
    for (int c = 0; c < 256; ++c)
        maxAdvance = std::max(maxAdvance, font.glyph(c).advance);
    // The widest glyph sets the cell size for the whole table. Each cell is filled one pixel
    // short, which leaves the grey ground as grid lines, and the extra pixel in the image size
    // closes the grid at the right and bottom.
    int cellW = maxAdvance + 4, cellH = font.height() + 4;
    Image image(16 * cellW + 1, 16 * cellH + 1, 0x808080);
    for (int c = 0; c < 256; ++c) {
        const GlyphBitmap &g = font.glyph(c);
        int x = (c % 16) * cellW + 1, y = (c / 16) * cellH + 1;
        image.fill(x, y, cellW - 1, cellH - 1, kPaper);
        // The order matters: box, baseline, then glyph, each painted over the one before.
        image.fill(x + 2, y + 2, g.advance, font.height(), 0xFFF0C0);
        image.fill(x + 2, y + 2 + font.ascent(), g.advance, 1, 0xF0D890);
        drawText(image, font, x + 2, y + 2, std::string(1, char(c)), kInk);
    }
    return image;
}

const char *const kSamples[] = {
    "The quick brown fox jumps over the lazy dog.",
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG!",
    "0123456789  $1,234.50  (98%)  #7 & [a-z] {x|y}",
    "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
    "Password:  Change...  OK  Cancel  Help  Setup...",
    "Screen Saver  Delay: 15 minutes  Options  Test",
    "illicit millimetre fluffy jig quay  Wilhelm  MWmw",
    "Ça fait déjà l’été — « Élan » Übermaß, señor!",
    "Æsir Øre Œuvre ÅÄÖ åäö æøœ ß Þþ Ðð Ÿÿ Ýý Šš Žž",
    "ÀÁÂÃÄÅ ÈÉÊË ÌÍÎÏ ÑÒÓÔÕÖ ÙÚÛÜ àáâãäå èéêë ìíîï ñòóôõö ùúûü",
    "€20 £5 ¥9 ¢ ¤ © ® ™ ° ± × ÷ ¼ ½ ¾ ¹²³ µ ¶ § ¦ ¬ ¡¿ ‹›«» •…‰ †‡",
    "“Quoted” ‘single’ „low‚ – en — em  ª º ¨ ´ ¸ ¯ ˆ ˜ ƒ",
};

Image sampleText(const BitmapFont &font, uint32_t background)
{
    int width = 0;
    // Widths are measured on the converted text, because a UTF-8 character may take several bytes
    // but is drawn as one glyph.
    for (const char *s : kSamples)
        width = std::max(width, font.textWidth(ansiFromUtf8(s).c_str(), int(ansiFromUtf8(s).size())));
    int lineStep = font.height() + 2;
    // Leaves 8 pixels on every side; at the bottom, 6 of them come from the 14 and 2 from the last
    // line's spacing.
    Image image(width + 16, lineStep * int(std::size(kSamples)) + 14, background);
    int y = 8;
    for (const char *s : kSamples) {
        drawText(image, font, 8, y, ansiFromUtf8(s), kInk);
        y += lineStep;
    }
    return image;
}

bool save(const Image &image, const std::string &path)
{
    bool ok = writePng(image, path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Needs exactly five arguments; with any other number, the first one is taken as the output
    // folder.
    if (argc == 6 && std::string(argv[1]) == "--line") {
        const BitmapFont &font = std::string(argv[2]) == "bold" ? platform::boldFont() : platform::dialogFont();
        std::string text = ansiFromUtf8(argv[5]);
        Image image(font.textWidth(text.c_str(), int(text.size())) + 4, font.height() + 4, kButtonFace);
        drawText(image, font, 2, 2, text, kInk);
        // atoi gives 0 for text that is no number, which would make an empty picture, hence the
        // minimum of 1.
        return save(image.scaled(std::max(1, std::atoi(argv[3]))), argv[4]) ? 0 : 1;
    }
    std::string dir = argc > 1 ? argv[1] : ".";
    // Problems in the font data are only printed; they do not change the exit code.
    for (const std::string &problem : platform::fontDataProblems())
        std::printf("problem: %s\n", problem.c_str());

    struct Named {
        const char *name;
        const BitmapFont &font;
    };
    const Named fonts[] = {{"dialog", platform::dialogFont()}, {"bold", platform::boldFont()}};
    bool ok = true;
    for (const Named &f : fonts) {
        // A font of height 0 is passed over and does not count as a failure.
        if (f.font.height() == 0)
            continue;
        std::printf("%s font: height %d, ascent %d, average width %d\n", f.name, f.font.height(),
                    f.font.ascent(), f.font.averageWidth());
        Image text = sampleText(f.font, kButtonFace);
        // &= still calls save after an earlier failure, so one bad file does not keep the others
        // from being written.
        ok &= save(chart(f.font).scaled(3), dir + "/font_" + f.name + "_chart.png");
        ok &= save(text, dir + "/font_" + f.name + "_text.png");
        ok &= save(text.scaled(4), dir + "/font_" + f.name + "_text_4x.png");
    }
    return ok ? 0 : 1;
}

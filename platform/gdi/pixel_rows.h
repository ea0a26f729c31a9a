// Row kernels of the raster engine, on bitmaps' own storage: 1-bit rows
// (the leftmost pixel in the high bit of a byte, addressed by bit position)
// and rows of colour indices a byte per pixel.  A blit runs one of these per
// row, and most rows are a few dozen pixels, so they are inline.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// SSE2 where the compiler offers it; FRIMA_PORTABLE_ROWS asks for the plain
// forms, which other processors use, so that tests can check them here too.
#if defined(__SSE2__) && !defined(FRIMA_PORTABLE_ROWS)
#define FRIMA_ROWS_SSE2 1
#include <emmintrin.h>
#endif

namespace platform::rows {

// Any raster operation, bit for bit, from its truth table: bit (P << 2 | S << 1 | D)
// of rop is the result for pattern bit P, source bit S, destination bit D.
template <typename T> constexpr T evaluate(uint8_t rop, T p, T s, T d)
{
    T r = 0;
    for (int k = 0; k < 8; ++k)
        if (rop & (1u << k)) r |= ((k & 4) ? p : T(~p)) & ((k & 2) ? s : T(~s)) & ((k & 1) ? d : T(~d));
    return r;
}

// 8 bytes as a number, the first byte its high one (the order of a 1-bit
// row's pixels) or its low one (the order of a row of bytes).
inline uint64_t load8(const uint8_t *p, bool firstHigh)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if ((std::endian::native == std::endian::little) == firstHigh) w = __builtin_bswap64(w);
    return w;
}

inline void store8(uint8_t *p, uint64_t w, bool firstHigh)
{
    if ((std::endian::native == std::endian::little) == firstHigh) w = __builtin_bswap64(w);
    std::memcpy(p, &w, sizeof w);
}

inline uint64_t loadHighFirst(const uint8_t *p) { return load8(p, true); }
inline void storeHighFirst(uint8_t *p, uint64_t w) { store8(p, w, true); }
inline uint64_t loadLowFirst(const uint8_t *p) { return load8(p, false); }
inline void storeLowFirst(uint8_t *p, uint64_t w) { store8(p, w, false); }

// 64 bits of a 1-bit row from bit position pos on (pos >= -7; bits before
// the row read as 0).  Reads up to 9 bytes from pos / 8.
inline uint64_t loadBits(const uint8_t *row, long pos)
{
    if (pos < 0) return loadHighFirst(row) >> -pos;
    const uint8_t *q = row + (pos >> 3);
    const int shift = int(pos & 7);
    const uint64_t w = loadHighFirst(q);
    return shift ? (w << shift) | (uint64_t(q[8]) >> (8 - shift)) : w;
}

// Pixels x .. x + n - 1 of a 1-bit row become op(source, destination), 64
// at a time, where source pixel x is bit sourcePos of source (null for
// operations without one).  Bytes next to the pixels may be read and written
// back unchanged.
template <typename Op>
inline void combineBits(uint8_t *row, int x, int n, const uint8_t *source, long sourcePos, Op op)
{
    const int lead = x & 7;
    const long total = long(lead) + n; // bits from the first byte's high bit to the last pixel
    uint8_t *p = row + (x >> 3);
    long from = sourcePos - lead;
    for (long k = 0; k < total; k += 64, p += 8, from += 64) {
        uint64_t mask = ~uint64_t(0);
        if (k == 0) mask >>= lead;
        if (total - k < 64) mask &= ~uint64_t(0) << (64 - (total - k));
        const uint64_t d = loadHighFirst(p);
        const uint64_t s = source ? loadBits(source, from) : 0;
        storeHighFirst(p, (d & ~mask) | (op(s, d) & mask));
    }
}

namespace detail {

// The 8 bits of a byte in the other order: a compare's mask has the first
// pixel in its low bit, a 1-bit row in the high one.
constexpr std::array<uint8_t, 256> reversed = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            if (b & (1 << k)) t[std::size_t(b)] |= uint8_t(0x80 >> k);
    return t;
}();

// For each byte of a 1-bit row, its 8 pixels as 0xFF or 0x00 bytes, the
// first pixel in the low byte.
constexpr std::array<uint64_t, 256> spread = [] {
    std::array<uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            if (b & (0x80 >> k)) t[std::size_t(b)] |= uint64_t(0xFF) << (8 * k);
    return t;
}();

constexpr uint64_t everyByte = 0x0101010101010101ull;

// The 8 pixels of a 1-bit row from bit position pos on, as a byte.
inline uint8_t byteAt(const uint8_t *row, long pos)
{
    const uint8_t *q = row + (pos >> 3);
    const int shift = int(pos & 7);
    return shift ? uint8_t(q[0] << shift | q[1] >> (8 - shift)) : q[0];
}

} // namespace detail

// The 64 bits of m in the other order.
inline uint64_t reverseBits(uint64_t m)
{
    m = ((m >> 1) & 0x5555555555555555ull) | ((m & 0x5555555555555555ull) << 1);
    m = ((m >> 2) & 0x3333333333333333ull) | ((m & 0x3333333333333333ull) << 2);
    m = ((m >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((m & 0x0F0F0F0F0F0F0F0Full) << 4);
    return __builtin_bswap64(m);
}

// Up to 64 pixels as the bits of a 1-bit row, bit 63 for in[0]: set where
// in[i] == key, for i < n (1 to 64); the bits past n are undefined.  Reads up
// to 15 bytes past in[n - 1].
inline uint64_t wordWhereEqual(const uint8_t *in, int n, uint8_t key)
{
#if defined(FRIMA_ROWS_SSE2)
    const __m128i keys = _mm_set1_epi8(char(key));
    uint64_t m = 0; // the first pixel in the low bit
    for (int i = 0; i < n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        m |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, keys)))) << i;
    }
    return reverseBits(m);
#else
    const uint64_t keys = key * detail::everyByte;
    uint64_t w = 0;
    for (int i = 0; i < n; i += 8) {
        const uint64_t x = loadLowFirst(in + i) ^ keys;
        // The high bit of each byte that is zero, then those 8 bits gathered
        // into one byte, the first byte's into the high bit.
        const uint64_t zero = ~(((x & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | x) & 0x8080808080808080ull;
        w |= (((zero >> 7) * 0x8040201008040201ull) >> 56) << (56 - i);
    }
    return w;
#endif
}

// Where two rows of n bytes differ: the first and last position that does
// (first is n, last -1 when none does) and how many.
struct RowDifference {
    int first, last;
    long count;
};

// The bits of a 16-bit mask added up.
inline int bitsIn16(unsigned m)
{
    m = m - ((m >> 1) & 0x5555u);
    m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
    m = (m + (m >> 4)) & 0x0F0Fu;
    return int((m + (m >> 8)) & 0x1Fu);
}

namespace detail {
// Adds the differences of positions i .. n - 1, one at a time.
template <typename T> void addDifferences(const T *a, const T *b, int i, int n, RowDifference &d)
{
    for (; i < n; ++i)
        if (a[i] != b[i]) {
            d.first = std::min(d.first, i);
            d.last = i;
            ++d.count;
        }
}
} // namespace detail

inline RowDifference difference(const uint8_t *a, const uint8_t *b, int n)
{
    RowDifference d{n, -1, 0};
    int i = 0;
#if defined(FRIMA_ROWS_SSE2)
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        const unsigned m = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
        if (!m) continue;
        d.first = std::min(d.first, i + std::countr_zero(m));
        d.last = i + 31 - std::countl_zero(m);
        d.count += bitsIn16(m);
    }
    if (i < n && n >= 16) {
        // The last bytes in one more step, over the 16 that end the row; those
        // already seen masked off.
        const int at = n - 16;
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + at));
        const unsigned m = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & (0xFFFFu << (i - at)) & 0xFFFFu;
        if (m) {
            d.first = std::min(d.first, at + std::countr_zero(m));
            d.last = at + 31 - std::countl_zero(m);
            d.count += bitsIn16(m);
        }
        i = n;
    }
#else
    for (; i + 8 <= n; i += 8) {
        uint64_t m = loadLowFirst(a + i) ^ loadLowFirst(b + i);
        if (!m) continue;
        // One bit a byte, its lowest, set where the byte differs.
        m |= m >> 4;
        m |= m >> 2;
        m |= m >> 1;
        m &= detail::everyByte;
        d.first = std::min(d.first, i + std::countr_zero(m) / 8);
        d.last = i + (63 - std::countl_zero(m)) / 8;
        d.count += long((m * detail::everyByte) >> 56); // the marks added up in the top byte
    }
#endif
    detail::addDifferences(a, b, i, n, d);
    return d;
}

// The same for rows of n colours.
inline RowDifference difference(const uint32_t *a, const uint32_t *b, int n)
{
    RowDifference d{n, -1, 0};
    detail::addDifferences(a, b, 0, n, d);
    return d;
}

// The same for colours.
inline uint64_t wordWhereEqual(const uint32_t *in, int n, uint32_t key)
{
    uint64_t w = 0;
    for (int i = 0; i < n && i < 64; ++i)
        if (in[i] == key) w |= uint64_t(1) << (63 - i);
    return w;
}

// Pixels x .. x + n - 1 of a 1-bit row become op(source, destination), where
// word(k) gives source pixels 64k .. 64k + 63 (counted from the one for
// pixel x) as the bits of a 1-bit row; it is asked only for k < (n + 63) / 64.
template <typename Word, typename Op> inline void combineWords(uint8_t *row, int x, int n, Word word, Op op)
{
    const int lead = x & 7;
    const long total = long(lead) + n;
    uint8_t *p = row + (x >> 3);
    uint64_t previous = 0;
    for (long k = 0; 64 * k < total; ++k, p += 8) {
        const uint64_t current = 64 * k < n ? word(int(k)) : 0;
        const uint64_t s = lead ? (previous << (64 - lead)) | (current >> lead) : current;
        previous = current;
        uint64_t mask = ~uint64_t(0);
        if (k == 0) mask >>= lead;
        if (total - 64 * k < 64) mask &= ~uint64_t(0) << (64 - (total - 64 * k));
        const uint64_t d = loadHighFirst(p);
        storeHighFirst(p, (d & ~mask) | (op(s, d) & mask));
    }
}

// out[i] becomes one where bit pos + i of source is set and zero elsewhere
// (pos >= 0); only out[0 .. n - 1] change, though up to 15 bytes past them
// may be read and written back, and 3 bytes past the source bits read.
inline void expandBits(const uint8_t *source, long pos, int n, uint8_t one, uint8_t zero, uint8_t *out)
{
    int i = 0;
#if defined(FRIMA_ROWS_SSE2)
    // 16 pixels at a time, two bytes of bits spread to bytes of 0xFF or 0;
    // the last block keeps the bytes past the last pixel as they were.
    const __m128i oneBytes = _mm_set1_epi8(char(one)), zeroBytes = _mm_set1_epi8(char(zero));
    const __m128i lane = _mm_set_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    for (; i < n; i += 16) {
        const uint64_t *first = &detail::spread[detail::byteAt(source, pos + i)];
        const uint64_t *second = &detail::spread[detail::byteAt(source, pos + i + 8)];
        const __m128i set = _mm_castps_si128(
            _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(first))),
                         reinterpret_cast<const __m64 *>(second)));
        __m128i pixels = _mm_or_si128(_mm_and_si128(set, oneBytes), _mm_andnot_si128(set, zeroBytes));
        auto *at = reinterpret_cast<__m128i *>(out + i);
        if (n - i < 16) {
            const __m128i inside = _mm_cmplt_epi8(lane, _mm_set1_epi8(char(n - i)));
            pixels = _mm_or_si128(_mm_and_si128(inside, pixels), _mm_andnot_si128(inside, _mm_loadu_si128(at)));
        }
        _mm_storeu_si128(at, pixels);
    }
#else
    const uint64_t ones = one * detail::everyByte, zeros = zero * detail::everyByte;
    for (; i + 8 <= n; i += 8) {
        const uint64_t set = detail::spread[detail::byteAt(source, pos + i)];
        storeLowFirst(out + i, (set & ones) | (~set & zeros));
    }
    if (i < n) {
        const uint64_t set = detail::spread[detail::byteAt(source, pos + i)];
        const uint64_t keep = ~uint64_t(0) << (8 * (n - i)); // the bytes past the last pixel
        const uint64_t old = loadLowFirst(out + i);
        storeLowFirst(out + i, (old & keep) | (((set & ones) | (~set & zeros)) & ~keep));
    }
#endif
}

// out[i] becomes map[in[i]].
inline void translate(const uint8_t *in, int n, const uint8_t *map, uint8_t *out)
{
    for (int i = 0; i < n; ++i) out[i] = map[in[i]];
}

} // namespace platform::rows

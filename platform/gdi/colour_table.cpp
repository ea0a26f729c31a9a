/*
 * Maps colours to small indices through an open-addressed hash table. colours_ holds them in index
 * order and slots_ finds them by value. Colours are only added or all cleared, never removed
 * singly, so a probe may stop at the first empty slot.
 */
#include "colour_table.h"

namespace platform {

namespace {

constexpr std::array<uint32_t, 16> standard = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

} // namespace

ColourTable::ColourTable()
{
    clear();
}

void ColourTable::clear()
{
    slots_.fill(-1);
    size_ = 0;
    for (uint32_t c : standard) add(c);
}

std::size_t ColourTable::slotFor(uint32_t rgb) const
{
    // The loop ends because at most 256 of the 1024 slots are ever filled.
    std::size_t s = slotOf(rgb);
    while (slots_[s] >= 0 && colours_[std::size_t(slots_[s])] != rgb) s = (s + 1) % slotCount;
    return s;
}

int ColourTable::find(uint32_t rgb) const
{
    return slots_[slotFor(rgb & 0xFFFFFF)];
}

int ColourTable::add(uint32_t rgb)
{
    rgb &= 0xFFFFFF;
    const std::size_t s = slotFor(rgb);
    if (slots_[s] >= 0) return slots_[s];
    // A colour already present is still found when the table is full; only a new one gets -1.
    if (size_ == capacity) return -1;
    colours_[std::size_t(size_)] = rgb;
    slots_[s] = int16_t(size_);
    return size_++;
}

uint32_t standardColour(int index)
{
    // The mask wraps the index: 17 gives colour 1.
    return standard[std::size_t(index) & 15];
}

int nearestStandardIndex(uint32_t rgb)
{
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    int best = 0, bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const uint32_t c = standard[std::size_t(i)];
        const int dr = int(c >> 16) - r, dg = int(c >> 8 & 0xFF) - g, db = int(c & 0xFF) - b;
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the first of equals: 0x400000 is 64 * 64 = 4096 from both
        // black and 0x800000, so index 0 wins.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace platform

// The colours an indexed bitmap's pixels name: the 16 standard colours first,
// then, for a colour bitmap, every other colour it has been given, in order.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

class ColourTable {
public:
    static constexpr int capacity = 256;
    static constexpr int standardCount = 16;

    ColourTable();

    int size() const { return size_; }
    uint32_t colour(int index) const { return colours_[std::size_t(index)]; }
    // The index of a colour (0x00RRGGBB), or -1 when the table has none.
    int find(uint32_t rgb) const;
    // The index of a colour, added when new; -1 when the table is full.
    int add(uint32_t rgb);
    // Back to the standard colours alone.
    void clear();

private:
    static constexpr std::size_t slotCount = 1024; // four times the capacity: short probe chains
    static std::size_t slotOf(uint32_t rgb) { return (rgb * 2654435761u) >> 22; }
    // The slot that holds rgb, or the empty one where it would go.
    std::size_t slotFor(uint32_t rgb) const;

    std::array<uint32_t, capacity> colours_{};
    std::array<int16_t, slotCount> slots_{}; // index into colours_, or -1
    int size_ = 0;
};

// The standard 16-colour palette, as 0x00RRGGBB.
uint32_t standardColour(int index);
// The standard colour nearest to a colour, by distance in RGB space; the
// first of equals wins.
int nearestStandardIndex(uint32_t rgb);

} // namespace platform

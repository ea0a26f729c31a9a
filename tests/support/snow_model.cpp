/*
 * Simulates the picture tick by tick: the constructor loads the bitmaps and places the flakes, and
 * each tick moves the plow before it steps the flakes in index order. Placement and drift share
 * one generator state, so the order of the draws shapes the result as much as the arithmetic.
 * Flakes are drawn by XOR through a scratch buffer that persists between steps, and the plow
 * leaves the rectangle it covered in sweep for the flakes to test.
 */
#include "snow_model.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace model {

namespace {

uint32_t le32(const std::vector<uint8_t> &b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

} // namespace

Picture readBmp(const std::string &path, bool monochrome)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') throw std::runtime_error("not a BMP: " + path);
    uint32_t dataAt = le32(b, 10);
    Picture p;
    p.width = int(le32(b, 18));
    p.height = int(le32(b, 22));
    int bits = b[28] | b[29] << 8;
    std::size_t paletteAt = 14 + le32(b, 14);
    // Rows are padded to whole 32-bit words: 33 pixels at 1 bit take 8 bytes.
    std::size_t stride = ((std::size_t(p.width) * bits + 31) / 32) * 4;
    p.pixels.resize(std::size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        // The file stores the bottom row first, so the row index is flipped.
        const uint8_t *row = &b[dataAt + stride * std::size_t(p.height - 1 - y)];
        for (int x = 0; x < p.width; ++x) {
            // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 reads bit 5 of byte 1.
            int index = bits == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
            const uint8_t *q = &b[paletteAt + 4 * std::size_t(index)];
            uint32_t rgb = uint32_t(q[2]) << 16 | q[1] << 8 | q[0];
            p.pixels[std::size_t(y) * p.width + x] = monochrome ? (rgb == 0xFFFFFF ? 1 : 0) : rgb;
        }
    }
    return p;
}

SnowModel::SnowModel(int width, int height, unsigned seed, int flakeCount, const std::string &dir,
                     std::vector<Nesting> nestings)
    : width_(width), height_(height), state_(seed & 0xFFFF), nestings_(std::move(nestings))
{
    for (const char *name : {"flake1.bmp", "flake2.bmp", "flake3.bmp", "flake4.bmp"})
        images_.push_back(readBmp(dir + "/" + name, true));
    // respawn takes a remainder by the screen width less the flake width, which must therefore be
    // positive.
    for (const Picture &p : images_)
        if (p.width >= width) throw std::invalid_argument("the screen must be wider than every flake");
    plow_ = readBmp(dir + "/plow.bmp", false);
    screen_.assign(std::size_t(width) * height, 0);
    flakes_.resize(std::size_t(flakeCount));
    for (Flake &f : flakes_) respawn(f);
    // Sized from the first picture alone; step clips larger pictures to it.
    scratchW_ = images_[0].width + 3;
    scratchH_ = images_[0].height + 6;
    scratch_.assign(std::size_t(scratchW_) * scratchH_, 0);
}

int SnowModel::draw()
{
    state_ = state_ * 214013u + 2531011u;
    return int((state_ >> 16) & 0x7FFF);
}

void SnowModel::respawn(Flake &f)
{
    f.image = draw() % 4;
    const Picture &p = images_[std::size_t(f.image)];
    f.x = draw() % (width_ - p.width) + 3;
    // The flake starts wholly above the screen: at height 10, y runs from -26 to -17, so its
    // bottom edge is at most -7.
    f.y = draw() % p.height - 2 * (p.height + 3);
    f.fallStep = draw() % 4 + 1;
}

void SnowModel::step(Flake &f)
{
    int drift = draw() % 5 - 2;
    const Picture &old = images_[std::size_t(f.image)];
    // old stays bound to the picture from before a respawn while now is looked up after it, so a
    // respawned flake uses its new size and place but still draws the old picture's pixels in this
    // step.
    if (f.y + f.fallStep > height_ - old.height) {
        rest(f);
        respawn(f);
    }
    const Picture &now = images_[std::size_t(f.image)];
    if (f.x + drift <= 3) {
        if (drift < 0 && f.y + now.height > 0 && f.y < height_) ++leftRuleCount;
        drift = 0;
    }
    // The area starts at the leftmost of the two positions. With x = 50 and drift -2, left is 48,
    // the old place is column 2 and the new one column 0.
    int left = drift >= 0 ? f.x : f.x + drift;
    int oldColumn = drift >= 0 ? 0 : -drift;
    int newColumn = drift >= 0 ? drift : 0;
    int cornerX = f.x + now.width, cornerY = f.y + now.height;

    // Row a: the screen under the scratch; parts off the screen keep what the scratch held.
    for (int y = 0; y < scratchH_; ++y)
        for (int x = 0; x < scratchW_; ++x) {
            int sx = left + x, sy = f.y + y;
            // Only pure white counts as set, so other plow colours under the area come back black
            // when it is copied to the screen.
            if (sx >= 0 && sx < width_ && sy >= 0 && sy < height_)
                scratch_[std::size_t(y) * scratchW_ + x] = screen_[std::size_t(sy) * width_ + sx] == 0xFFFFFF;
        }
    // Rows b and c: XOR the picture that was selected at the start of the step.
    auto xorIn = [&](int atX, int atY) {
        for (int y = 0; y < now.height && atY + y < scratchH_; ++y)
            for (int x = 0; x < now.width && atX + x < scratchW_; ++x)
                if (y < old.height && x < old.width)
                    scratch_[std::size_t(atY + y) * scratchW_ + atX + x] ^= uint8_t(old.pixels[std::size_t(y) * old.width + x]);
    };
    // The first XOR removes the flake from its old place and the second draws it at the new one; a
    // swept flake gets only the first and vanishes.
    xorIn(oldColumn, 0);
    bool swept = sweep.left <= cornerX && cornerX < sweep.right && sweep.top <= cornerY && cornerY < sweep.bottom;
    if (!swept) xorIn(newColumn, f.fallStep);
    // Row d
    int areaW = now.width + (drift < 0 ? -drift : drift), areaH = now.height + f.fallStep;
    for (int y = 0; y < areaH && y < scratchH_; ++y)
        for (int x = 0; x < areaW && x < scratchW_; ++x) {
            int sx = left + x, sy = f.y + y;
            if (sx >= 0 && sx < width_ && sy >= 0 && sy < height_)
                screen_[std::size_t(sy) * width_ + sx] = scratch_[std::size_t(y) * scratchW_ + x] ? 0xFFFFFF : 0;
        }
    if (f.x + now.width > width_ && f.y + now.height > 0) ++beyondRightEdge;
    if (swept) {
        ++sweptCount;
        // Past the bottom, so the next step takes the respawn branch.
        f.y = height_ + 1;
    }
    f.x += drift;
    f.y += f.fallStep;
}

// A flake that stays where it was last drawn: counts the white pixels that it
// shares with the flakes resting since the plow last started.
void SnowModel::rest(const Flake &f)
{
    ++restCount;
    const Picture &p = images_[std::size_t(f.image)];
    for (const Flake &r : resting_) {
        const Picture &q = images_[std::size_t(r.image)];
        for (int y = std::max(f.y, r.y); y < std::min(f.y + p.height, r.y + q.height); ++y)
            for (int x = std::max(f.x, r.x); x < std::min({f.x + p.width, r.x + q.width, width_}); ++x)
                if (y >= 0 && p.pixels[std::size_t(y - f.y) * p.width + (x - f.x)] &&
                    q.pixels[std::size_t(y - r.y) * q.width + (x - r.x)])
                    ++restOverlapPixels;
    }
    resting_.push_back(f);
}

void SnowModel::plowStart()
{
    int previous = counter_++;
    // The test uses the count before the increment: the first pass starts on tick 501, and the
    // restart from -1000 puts the next one 1501 ticks later, on tick 2002.
    if (previous >= 500) {
        ++plowPasses;
        resting_.clear();
        plowActive_ = true;
        plowX_ = -plow_.width;
        plowY_ = height_ - plow_.height;
        counter_ = -1000;
        sweep.top = plowY_;
        sweep.bottom = height_;
    }
}

void SnowModel::plowAdvance()
{
    if (!plowActive_) return;
    ++plowSteps;
    sweep.left = plowX_;
    // Covers the plow's place before and after this move of 4 pixels.
    sweep.right = plowX_ + plow_.width + 4;
    plowX_ += 4;
    for (int y = 0; y < plow_.height; ++y)
        for (int x = 0; x < plow_.width; ++x) {
            int sx = plowX_ + x, sy = plowY_ + y;
            if (sx >= 0 && sx < width_ && sy >= 0 && sy < height_)
                screen_[std::size_t(sy) * width_ + sx] = plow_.pixels[std::size_t(y) * plow_.width + x];
        }
    for (int y = plowY_; y < plowY_ + plow_.height; ++y)
        for (int x = plowX_ - 4; x < plowX_; ++x)
            if (x >= 0 && x < width_ && y >= 0 && y < height_) screen_[std::size_t(y) * width_ + x] = 0;
    if (plowX_ >= width_) plowActive_ = false;
}

void SnowModel::tick()
{
    // Nested ticks advance ticks_, so the outer tick keeps its own number to compare. With two
    // ticks nested in tick 5, they run as 6 and 7, and run(5) ends at 7.
    const int self = ++ticks_;
    plowStart();
    plowAdvance();
    for (std::size_t i = 0; i < flakes_.size(); ++i) {
        for (const Nesting &n : nestings_)
            if (n.tick == self && n.beforeFlake == int(i))
                for (int k = 0; k < n.count; ++k) tick();
        step(flakes_[i]);
    }
}

void SnowModel::run(int ticks)
{
    while (ticks_ < ticks) tick();
}

Difference compareScreens(const std::vector<uint32_t> &first, const std::vector<uint32_t> &second, int width)
{
    Difference d;
    if (first.size() != second.size()) {
        d.count = -1;
        return d;
    }
    for (std::size_t i = 0; i < first.size(); ++i)
        if (first[i] != second[i]) {
            if (d.count++ == 0) {
                // At width 320, index 650 is x = 10, y = 2.
                d.x = int(i % std::size_t(width));
                d.y = int(i / std::size_t(width));
                d.first = first[i];
                d.second = second[i];
            }
        }
    return d;
}

} // namespace model

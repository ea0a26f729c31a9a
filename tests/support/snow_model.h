// An independent model of what the saver draws: the flake field's random
// placement and steps, XOR composition from the BMP files and the plow pass,
// on a screen of 0x00RRGGBB pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace model {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 1-bit pictures: 0/1; others: 0x00RRGGBB
};

// Reads an uncompressed 1- or 4-bit BMP file.
Picture readBmp(const std::string &path, bool monochrome);

struct Flake {
    int image = 0; // 0..3
    int x = 0, y = 0, fallStep = 0;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect &) const = default;
};

// Ticks that run to completion inside another one: before the flake with
// index beforeFlake of tick `tick` is stepped, `count` whole ticks run (as
// from a modal loop entered between two flakes).  They take the next tick
// numbers; the rest of the outer tick follows them.
struct Nesting {
    int tick = 0;
    int beforeFlake = 0;
    int count = 0;
};

class SnowModel {
public:
    SnowModel(int width, int height, unsigned seed, int flakeCount, const std::string &resourceDir,
              std::vector<Nesting> nestings = {});
    void tick();
    void run(int ticks);
    const std::vector<uint32_t> &screen() const { return screen_; }
    const std::vector<Flake> &flakes() const { return flakes_; }
    const Picture &plowPicture() const { return plow_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int ticks() const { return ticks_; }
    bool plowActive() const { return plowActive_; }

    // What the model saw happen, for tests to aim their cases.
    int restCount = 0;
    int restOverlapPixels = 0; // white pixels of a resting flake laid on white pixels of an earlier one
    int sweptCount = 0;
    int leftRuleCount = 0;     // steps of a flake on the screen whose leftward drift was cancelled
    int beyondRightEdge = 0;   // steps with part of a flake on the screen's rows past the right edge
    int plowSteps = 0;
    int plowPasses = 0;

    Rect sweep;

private:
    int draw();
    void respawn(Flake &);
    void step(Flake &);
    void rest(const Flake &);
    void plowStart();
    void plowAdvance();

    int width_, height_;
    uint32_t state_;
    std::vector<Picture> images_;
    Picture plow_;
    std::vector<Flake> flakes_;
    std::vector<Nesting> nestings_;
    std::vector<Flake> resting_; // rests since the last plow pass started
    std::vector<uint32_t> screen_;
    std::vector<uint8_t> scratch_;
    int scratchW_, scratchH_;
    int ticks_ = 0;
    int counter_ = 0;
    bool plowActive_ = false;
    int plowX_ = 0, plowY_ = 0;
};

// Where two screens of the same size first differ (row by row from the top).
struct Difference {
    long count = 0; // differing pixels; 0 when the screens are equal
    int x = -1, y = -1;
    uint32_t first = 0, second = 0;
};
Difference compareScreens(const std::vector<uint32_t> &first, const std::vector<uint32_t> &second, int width);

} // namespace model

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

class SnowModel {
public:
    SnowModel(int width, int height, unsigned seed, int flakeCount, const std::string &resourceDir);
    void tick();
    const std::vector<uint32_t> &screen() const { return screen_; }
    const std::vector<Flake> &flakes() const { return flakes_; }
    int ticks() const { return ticks_; }

    // What the model saw happen, for tests to aim their cases.
    int restCount = 0;
    int sweptCount = 0;
    int leftRuleCount = 0;   // steps where a leftward drift was cancelled
    int beyondRightEdge = 0; // steps with part of a flake past the right edge
    int plowSteps = 0;

    struct Sweep {
        int left = 0, top = 0, right = 0, bottom = 0;
    } sweep;

private:
    int draw();
    void respawn(Flake &);
    void step(Flake &);
    void plowStart();
    void plowAdvance();

    int width_, height_;
    uint32_t state_;
    std::vector<Picture> images_;
    Picture plow_;
    std::vector<Flake> flakes_;
    std::vector<uint32_t> screen_;
    std::vector<uint8_t> scratch_;
    int scratchW_, scratchH_;
    int ticks_ = 0;
    int counter_ = 0;
    bool plowActive_ = false;
    int plowX_ = 0, plowY_ = 0;
};

} // namespace model

// LoadIcon: the program's icon, the system module's stock icons, the choice
// of image in a group and the decoding of colours and mask.
#include <gtest/gtest.h>

#include <windows.h>

#include "gdi/icon.h"
#include "resource_fixture.h"

using namespace resource_test;
using platform::Icon;

namespace {

// The tests call LoadIcon through its public interface, then use icon() to turn the returned
// handle into the platform's Icon so that size, pixels and mask can be read directly.
class IconResources : public ModuleTest {
protected:
    // The lookup asks for the Icon kind, and tests that go on to read pixels of a built image
    // assert that the result is not null first.
    const Icon *icon(HICON h) { return ctx.handles.getAs<Icon>(h, platform::ObjectKind::Icon); }

    // ASSERT_NE needs a function returning void, and on failure it leaves only this helper. A
    // missing icon therefore skips its own size checks while the calling test goes on to the next
    // icon.
    static void expect32(const Icon *i, const char *what)
    {
        ASSERT_NE(i, nullptr) << what;
        EXPECT_EQ(i->width(), 32) << what;
        EXPECT_EQ(i->height(), 32) << what;
    }
};

// A group entry as stored in an RT_GROUP_ICON resource.
struct GroupEntry {
    int width, height, colours, bitCount;
    uint16_t id;
};

// Builds a six-byte header (reserved word, type 1 for icons, entry count) followed by 14 bytes per
// entry, so one entry gives 20 bytes. The malformed cases below patch and cut these offsets.
std::vector<uint8_t> groupBytes(const std::vector<GroupEntry> &entries)
{
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);
    put16(out, uint32_t(entries.size()));
    for (const GroupEntry &e : entries) {
        // Sizes are stored in one byte, which cannot hold 256; an entry for an image that wide is
        // written with 0.
        out.push_back(uint8_t(e.width));
        out.push_back(uint8_t(e.height));
        out.push_back(uint8_t(e.colours));
        out.push_back(0);
        put16(out, 1);
        put16(out, uint32_t(e.bitCount));
        // The image's byte size is left at 0, so the tests that expect an icon also require
        // LoadIcon to manage without this field.
        put32(out, 0);
        put16(out, e.id);
    }
    return out;
}

// A square icon image filled with one colour (1-bit, the colour as its
// table's entry 1), mask clear.
std::vector<uint8_t> plainImage(int size, uint32_t colour)
{
    DibSpec s = picture(size, size, 1, {0, colour}, {});
    // Every pixel is index 1, so reading any single pixel tells which image was loaded.
    s.rows.assign(std::size_t(size), std::vector<uint32_t>(std::size_t(size), 1));
    s.maskRows.assign(std::size_t(size), std::vector<uint32_t>(std::size_t(size), 0));
    return dibBytes(s);
}

TEST_F(IconResources, ProgramIconIs32By32)
{
    expect32(icon(LoadIcon(kInstance, MAKEINTRESOURCE(100))), "100");
    // The string form "#100" must find the same numbered resource as MAKEINTRESOURCE(100).
    expect32(icon(LoadIcon(kInstance, "#100")), "#100");
    EXPECT_EQ(LoadIcon(kInstance, MAKEINTRESOURCE(101)), 0);
    EXPECT_EQ(LoadIcon(kInstance, "FLAKE1"), 0); // a bitmap, not an icon
}

TEST_F(IconResources, SystemIconsAre32By32)
{
    const struct {
        LPCSTR id;
        const char *what;
    } cases[] = {{IDI_APPLICATION, "application"},
                 {IDI_HAND, "hand"},
                 {IDI_QUESTION, "question"},
                 {IDI_EXCLAMATION, "exclamation"},
                 {IDI_ASTERISK, "asterisk"}};
    for (const auto &c : cases) expect32(icon(LoadIcon(0, c.id)), c.what);
    EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(100)), 0); // the program's icon is not a system icon
    // One past IDI_ASTERISK (32516), the highest stock number used above, so it must find nothing.
    EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(32517)), 0);
}

TEST_F(IconResources, SystemIconsDiffer)
{
    // Flattens an icon row by row into one number per pixel, with the mask flag in bit 32 above
    // the colour. Two icons that differ only in their mask therefore still compare as different.
    auto picture = [&](LPCSTR id) {
        const Icon *i = icon(LoadIcon(0, id));
        std::vector<uint64_t> px;
        for (int y = 0; y < i->height(); ++y)
            for (int x = 0; x < i->width(); ++x) px.push_back(uint64_t(i->transparent(x, y)) << 32 | i->colour(x, y));
        return px;
    };
    EXPECT_NE(picture(IDI_HAND), picture(IDI_EXCLAMATION));
    EXPECT_NE(picture(IDI_EXCLAMATION), picture(IDI_QUESTION));
    EXPECT_NE(picture(IDI_ASTERISK), picture(IDI_APPLICATION));
}

TEST_F(IconResources, GroupChoosesTheImageNearest32By32WithTheMostColours)
{
    struct Case {
        const char *what;
        std::vector<GroupEntry> entries;
        uint16_t chosen;
    };
    // Size is compared before depth. In "nearest size without 32" the 16 and 48 pixel images are
    // both 16 away and the 24 pixel one only 8, so id 3 wins although it has just 1 bit. In "0
    // stands for 256" the first image is 224 away and the second 32; read literally, 0 would also
    // be 32 away and could win by coming first.
    const Case cases[] = {
        {"exact size over nearer depth", {{16, 16, 16, 4, 1}, {32, 32, 2, 1, 2}, {48, 48, 16, 4, 3}}, 2},
        {"more colours at the same size", {{32, 32, 2, 1, 1}, {32, 32, 16, 4, 2}, {32, 32, 0, 8, 3}}, 3},
        {"depth from the colour count", {{32, 32, 16, 0, 1}, {32, 32, 2, 0, 2}}, 1},
        {"nearest size without 32", {{16, 16, 16, 4, 1}, {48, 48, 16, 4, 2}, {24, 24, 2, 1, 3}}, 3},
        {"0 stands for 256", {{0, 0, 16, 4, 1}, {64, 64, 16, 4, 2}}, 2},
        {"first of equals", {{32, 32, 16, 4, 1}, {32, 32, 16, 4, 2}}, 1},
    };
    // Indexed by image id, which starts at 1 in the cases; entry 0 only fills the gap.
    const uint32_t colours[] = {0, 0x111111, 0x222222, 0x333333};
    for (const Case &c : cases) {
        ResBuilder res;
        res.add(14, 1, groupBytes(c.entries));
        // The images are all 1-bit whatever depth their entry claims, so the choice has to come
        // from the group's entries. A width of 0 is built as a real 256 pixel image.
        for (const GroupEntry &e : c.entries) res.add(3, e.id, plainImage(e.width ? e.width : 256, colours[e.id]));
        useImage(res.bytes());
        const Icon *i = icon(LoadIcon(kInstance, MAKEINTRESOURCE(1)));
        ASSERT_NE(i, nullptr) << c.what;
        EXPECT_EQ(i->colour(0, 0), colours[c.chosen]) << c.what;
    }
}

TEST_F(IconResources, ColoursAndMaskKeepTheirRows)
{
    // 2 x 2, 4 bits: top row red, green; bottom row blue, black with the mask
    // set under the black one.
    std::vector<uint32_t> palette(16, 0);
    palette[1] = 0xFF0000;
    palette[2] = 0x00FF00;
    palette[3] = 0x0000FF;
    ResBuilder res;
    res.add(14, 7, groupBytes({{2, 2, 16, 4, 1}}));
    // Pixels are palette indices, top row first. Each of the four has its own colour and only the
    // bottom right is masked, so swapped rows or columns, in the picture or in the mask, would
    // fail a check below.
    res.add(3, 1, dibBytes(picture(2, 2, 4, palette, {{1, 2}, {3, 0}}, {{0, 0}, {0, 1}})));
    useImage(res.bytes());
    const Icon *i = icon(LoadIcon(kInstance, MAKEINTRESOURCE(7)));
    ASSERT_NE(i, nullptr);
    // A lone 2 by 2 image is still chosen, and it keeps its own size instead of being stretched to
    // 32 by 32.
    EXPECT_EQ(i->width(), 2);
    EXPECT_EQ(i->height(), 2);
    EXPECT_EQ(i->colour(0, 0), 0xFF0000u);
    EXPECT_EQ(i->colour(1, 0), 0x00FF00u);
    EXPECT_EQ(i->colour(0, 1), 0x0000FFu);
    EXPECT_EQ(i->colour(1, 1), 0x000000u);
    EXPECT_FALSE(i->transparent(0, 0));
    EXPECT_FALSE(i->transparent(1, 0));
    EXPECT_FALSE(i->transparent(0, 1));
    EXPECT_TRUE(i->transparent(1, 1));
}

TEST_F(IconResources, MalformedGroupsAndImagesLoadNothing)
{
    std::vector<uint8_t> cursorGroup = groupBytes({{32, 32, 16, 4, 1}});
    // Byte 2 is the low byte of the header's type word, where 1 means icon and 2 cursor.
    cursorGroup[2] = 2; // a cursor group
    std::vector<uint8_t> shortGroup = groupBytes({{32, 32, 16, 4, 1}});
    // Drops the last byte of the entry's image id, leaving 19 of 20 bytes while the count still
    // says one entry.
    shortGroup.resize(shortGroup.size() - 1);
    std::vector<uint8_t> noMask = plainImage(32, 0x123456);
    // A 1-bit mask row of 32 pixels takes 4 bytes, so this removes exactly the 32 mask rows at the
    // end and leaves the colours whole.
    noMask.resize(noMask.size() - 4 * 32);
    std::vector<uint8_t> oddHeight = plainImage(32, 0x123456);
    // Byte 8 is the low byte of the height in the DIB header. Icons store twice their height there
    // to cover colours and mask, 64 for this image, and 63 cannot be halved into two equal parts.
    oddHeight[8] = 63;
    // The PNG signature stands where a DIB header would begin with its own size.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};

    struct Case {
        const char *what;
        std::vector<uint8_t> group;
        std::vector<uint8_t> image;
    };
    const Case cases[] = {
        {"cursor group", cursorGroup, plainImage(32, 1)},
        {"group cut inside its entry", shortGroup, plainImage(32, 1)},
        {"empty group", groupBytes({}), plainImage(32, 1)},
        {"image without its mask", groupBytes({{32, 32, 16, 4, 1}}), noMask},
        {"odd stored height", groupBytes({{32, 32, 16, 4, 1}}), oddHeight},
        {"compressed image", groupBytes({{32, 32, 16, 4, 1}}), png},
        {"group naming a missing image", groupBytes({{32, 32, 16, 4, 9}}), plainImage(32, 1)},
    };
    for (const Case &c : cases) {
        ResBuilder res;
        // The image always gets number 1, so the last case, whose entry names image 9, points at
        // nothing although a good image is present.
        res.add(14, 1, c.group).add(3, 1, c.image);
        useImage(res.bytes());
        EXPECT_EQ(LoadIcon(kInstance, MAKEINTRESOURCE(1)), 0) << c.what;
    }
}

} // namespace

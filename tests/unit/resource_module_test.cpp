// Reading .res images: entry layout, name matching, and malformed images.
#include <gtest/gtest.h>

#include <windows.h>

#include "kernel/resource_module.h"
#include "resource_fixture.h"
#include "user/dialog_template.h"

using platform::ResourceModule;
using platform::ResourceName;
using platform::ResourceType;
using namespace resource_test;

namespace {

struct Expected {
    ResourceType type;
    const char *name; // MAKEINTRESOURCE value or text
};

const std::vector<Expected> &programResources()
{
    static const std::vector<Expected> all = {
        {ResourceType::GroupIcon, MAKEINTRESOURCE(100)},
        {ResourceType::Bitmap, "FLAKE1"},
        {ResourceType::Bitmap, "FLAKE2"},
        {ResourceType::Bitmap, "FLAKE3"},
        {ResourceType::Bitmap, "FLAKE4"},
        {ResourceType::Bitmap, "PLOW"},
        {ResourceType::String, MAKEINTRESOURCE(1000 / 16 + 1)},
        {ResourceType::Dialog, MAKEINTRESOURCE(2000)},
        {ResourceType::Dialog, MAKEINTRESOURCE(2001)},
        {ResourceType::Dialog, MAKEINTRESOURCE(2002)},
        {ResourceType::Dialog, MAKEINTRESOURCE(2003)},
    };
    return all;
}

TEST(ResourceModule, ProgramModuleHoldsEveryResource)
{
    ResourceModule module(programImage());
    for (const Expected &e : programResources()) {
        auto data = module.find(e.type, ResourceName::fromProgram(e.name));
        ASSERT_TRUE(data) << "type " << int(e.type);
        EXPECT_FALSE(data->empty());
    }
    // The ten strings share one block, 1000..1009 being 62 * 16 + 8 .. + 17.
    EXPECT_TRUE(module.find(ResourceType::String, uint16_t(1009 / 16 + 1)));
    // The icon group's one image.
    EXPECT_TRUE(module.find(ResourceType::Icon, 1));
}

TEST(ResourceModule, SystemModuleHoldsTheStockIcons)
{
    const ResourceModule &module = platform::systemModule();
    for (uint16_t id : {32512, 32513, 32514, 32515, 32516})
        EXPECT_TRUE(module.find(ResourceType::GroupIcon, id)) << id;
    EXPECT_FALSE(module.find(ResourceType::GroupIcon, 100));
}

TEST(ResourceModule, NamesMatchByIdOrTextIgnoringCase)
{
    ResourceModule module(programImage());
    struct Case {
        ResourceType type;
        const char *name;
        bool found;
    };
    const Case cases[] = {
        {ResourceType::Bitmap, "FLAKE1", true},
        {ResourceType::Bitmap, "flake1", true},
        {ResourceType::Bitmap, "Plow", true},
        {ResourceType::Bitmap, "FLAKE", false},
        {ResourceType::Bitmap, "FLAKE12", false},
        {ResourceType::Bitmap, "", false},
        {ResourceType::Dialog, "#2003", true},
        {ResourceType::Dialog, "#02003", true},
        {ResourceType::Dialog, MAKEINTRESOURCE(2003), true},
        {ResourceType::Dialog, MAKEINTRESOURCE(2004), false},
        {ResourceType::Dialog, "2003", false},  // a name, not an id
        {ResourceType::Dialog, "#", false},
        {ResourceType::Dialog, "#20x3", false},
        {ResourceType::Dialog, "#67539", false}, // beyond 16 bits: not 2003
        {ResourceType::Icon, "FLAKE1", false},   // the type must match too
        {ResourceType::GroupIcon, "#100", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bool(module.find(c.type, ResourceName::fromProgram(c.name))), c.found) << c.name;
}

TEST(ResourceModule, TextNamesFoldAsTheAnsiSet)
{
    ResBuilder res;
    res.add(2, u"\u00C9T\u00C9", {1, 2, 3}).add(2, u"\u0160KI", {4}).add(2, u"\u0100X", {5});
    ResourceModule module(res.bytes());
    EXPECT_TRUE(module.find(ResourceType::Bitmap, ResourceName::fromProgram("\xE9t\xE9"))); // "été" in ANSI
    EXPECT_FALSE(module.find(ResourceType::Bitmap, ResourceName::fromProgram("ETE")));
    EXPECT_FALSE(module.find(ResourceType::Bitmap, ResourceName::fromProgram("\x9Aki"))); // no letters in 0x80..0x9F
    // A name outside the code page matches only itself, never its '?' form.
    EXPECT_TRUE(module.find(ResourceType::Bitmap, ResourceName::fromText(u"\u0100X")));
    EXPECT_FALSE(module.find(ResourceType::Bitmap, ResourceName::fromText(u"\u0101x")));
    EXPECT_FALSE(module.find(ResourceType::Bitmap, ResourceName::fromProgram("?X")));
}

TEST(ResourceModule, DataIsExactAndEntriesAreAligned)
{
    ResBuilder res;
    res.add(2, 7, {0xAA}).add(2, u"ODD", {1, 2, 3, 4, 5}).add(5, 9, {});
    ResourceModule module(res.bytes());
    EXPECT_EQ(module.size(), 3u);
    auto a = module.find(ResourceType::Bitmap, 7);
    auto b = module.find(ResourceType::Bitmap, ResourceName::fromText(u"odd"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::vector<uint8_t>(a->begin(), a->end()), std::vector<uint8_t>{0xAA});
    EXPECT_EQ(std::vector<uint8_t>(b->begin(), b->end()), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    auto empty = module.find(ResourceType::Dialog, 9);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(ResourceModule, StringsOfABlock)
{
    ResBuilder res;
    res.strings(2, {u"sixteen", u"", u"eighteen"}); // ids 16, 17, 18
    ResourceModule module(res.bytes());
    EXPECT_EQ(module.string(16), u"sixteen");
    EXPECT_EQ(module.string(17), std::nullopt);
    EXPECT_EQ(module.string(18), u"eighteen");
    EXPECT_EQ(module.string(31), std::nullopt);
    EXPECT_EQ(module.string(15), std::nullopt); // block 1 is absent
}

// Every resource the program uses, loaded, decoded and let go again.
void loadEverything(platform::Context &ctx)
{
    char text[256];
    for (UINT id = 1000; id <= 1009; ++id) LoadString(kInstance, id, text, sizeof text);
    for (const char *name : {"FLAKE1", "FLAKE2", "FLAKE3", "FLAKE4", "PLOW"}) ctx.handles.remove(LoadBitmap(kInstance, name));
    ctx.handles.remove(LoadIcon(kInstance, MAKEINTRESOURCE(100)));
    for (uint16_t id = 2000; id <= 2003; ++id) platform::loadDialogTemplate(kInstance, MAKEINTRESOURCE(id));
}

class DamagedModule : public ModuleTest {};

// A cut anywhere keeps exactly the resources that lie wholly before it.
TEST_F(DamagedModule, TruncatedImageKeepsTheCompleteEntries)
{
    const auto full = programImage();
    ResourceModule whole(full);
    for (std::size_t size = 0; size < full.size(); ++size) {
        // A copy of its own, so that a read past the cut is a read outside it.
        std::vector<uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(size));
        useImage(cut);
        for (const Expected &e : programResources()) {
            auto name = ResourceName::fromProgram(e.name);
            auto original = whole.find(e.type, name);
            const bool inside = std::size_t(original->data() + original->size() - full.data()) <= size;
            auto data = ctx.module->find(e.type, name);
            ASSERT_EQ(bool(data), inside) << "cut at " << size;
            if (data) {
                EXPECT_EQ(data->size(), original->size());
            }
        }
        // What is found lies wholly inside the cut; decoding it all at every
        // size would add nothing but time.
        if (size % 61 == 0) loadEverything(ctx);
    }
}

TEST_F(DamagedModule, BadHeaderStopsReadingThere)
{
    ResBuilder res;
    res.add(2, 1, {1, 2, 3, 4}).add(2, 2, {5, 6, 7, 8}).add(2, 3, {9});
    const std::vector<uint8_t> good = res.bytes();
    // The second resource's entry starts after the empty one (32) and the first (32 + 4).
    const std::size_t second = 32 + 36;

    struct Case {
        const char *what;
        std::size_t offset; // from the second entry's start
        uint32_t value;     // written as a DWORD
    };
    const Case cases[] = {
        {"header size below 32", 4, 31},
        {"header size zero", 4, 0},
        {"header size past the end", 4, 0x10000},
        {"header size huge", 4, 0xFFFFFFF0},
        {"data size past the end", 0, 0x1000},
        {"data size huge", 0, 0xFFFFFFFF},
        {"name text without its NUL in the header", 12, 0x00410041},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < 4; ++i) bad[second + c.offset + i] = uint8_t(c.value >> (8 * i));
        if (c.offset == 12) // fill the rest of the header with text as well
            for (std::size_t i = second + 16; i < second + 32; ++i) bad[i] = 0x41;
        ResourceModule module(bad);
        EXPECT_TRUE(module.find(ResourceType::Bitmap, 1)) << c.what;
        EXPECT_FALSE(module.find(ResourceType::Bitmap, 2)) << c.what;
        EXPECT_FALSE(module.find(ResourceType::Bitmap, 3)) << c.what;
    }
}

// Bytes overwritten at random across the whole image: whatever is found
// decodes without reading outside the image.
TEST_F(DamagedModule, CorruptedImageLoadsWithoutFault)
{
    const auto full = programImage();
    uint32_t state = 12345;
    auto next = [&state] { return (state = state * 214013 + 2531011) >> 16; };
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bad(full.begin(), full.end());
        for (int n = 0; n < 8; ++n) bad[next() * 7919u % bad.size()] = uint8_t(next());
        useImage(bad);
        loadEverything(ctx);
    }
}

} // namespace

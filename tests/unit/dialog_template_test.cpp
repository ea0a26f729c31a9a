// Dialog templates: finding them, both template layouts, and malformed
// templates.
#include <gtest/gtest.h>

#include <windows.h>

#include "resource_fixture.h"
#include "user/dialog_template.h"

using namespace resource_test;
using platform::DialogItemTemplate;
using platform::DialogTemplate;

namespace {

// The program's dialogs, by id.
constexpr uint16_t kDialogIds[] = {2000, 2001, 2002, 2003};

// Tests under this fixture look templates up in the loaded module through ctx; the
// DialogTemplateLayout tests need no module, since they parse bytes built in memory.
class DialogTemplates : public ModuleTest {};

TEST_F(DialogTemplates, FoundByIdTextOrNotAtAll)
{
    EXPECT_TRUE(platform::loadDialogTemplate(kInstance, "#2003"));
    EXPECT_FALSE(platform::loadDialogTemplate(kInstance, MAKEINTRESOURCE(2004)));
    EXPECT_FALSE(platform::loadDialogTemplate(0, MAKEINTRESOURCE(2003))); // not a system dialog
    ctx.module.reset();
    EXPECT_FALSE(platform::loadDialogTemplate(kInstance, MAKEINTRESOURCE(2003)));
}

// A plain-layout template with every kind of field, built by hand.
std::vector<uint8_t> handMadeTemplate()
{
    std::vector<uint8_t> t;
    put32(t, 0x80000040); // WS_POPUP, DS_SETFONT
    put32(t, 0x00000008);
    // Item count: six controls from the loop and the named one after it. The word sits at byte 8,
    // behind two 4-byte fields, where ItemCountBeyondTheDataIsRejected overwrites it.
    put16(t, 7);
    // x is negative on purpose: -5 is stored as the word 0xFFFB and has to come back as -5, not
    // 65531.
    for (int v : {-5, 6, 70, 80}) put16(t, uint32_t(v));
    put16(t, 0xFFFF); // menu 42
    put16(t, 42);
    putText(t, u"MyDialogClass");
    putText(t, u"Caf\u00E9 \u20AC");
    put16(t, 10);
    putText(t, u"Helv");
    // One control of each predefined class, then a named class.
    const uint16_t classes[] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85};
    for (std::size_t i = 0; i < std::size(classes); ++i) {
        // An item record starts on a 4-byte boundary counted from the start of the template, so
        // padding comes before an item and not after the last one.
        align4(t);
        // Style and id both carry the index, so a parser that loses its place shows up: item 5 has
        // style 0x50000005 and id 205.
        put32(t, 0x50000000 + uint32_t(i));
        put32(t, 0);
        for (int v : {1, 2, 3, 4}) put16(t, uint32_t(v));
        put16(t, uint32_t(200 + i));
        put16(t, 0xFFFF);
        put16(t, classes[i]);
        putText(t, u"x");
        put16(t, 0);
    }
    align4(t);
    put32(t, 0x50000003);
    put32(t, 0x20);
    for (int v : {1, 2, 3, 4}) put16(t, uint32_t(v));
    // The id 0xFFFF equals the marker that announces a number in the class and text fields. At
    // this position it is a plain id and must not swallow the next word.
    put16(t, 0xFFFF);
    putText(t, u"Custom");
    put16(t, 0xFFFF); // text: icon 100
    put16(t, 100);
    put16(t, 5); // creation data: the size word and three bytes
    for (uint8_t b : {0xA, 0xB, 0xC}) t.push_back(b);
    return t;
}

TEST(DialogTemplateLayout, PlainLayoutFields)
{
    auto t = platform::parseDialogTemplate(handMadeTemplate());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->style, 0x80000040u);
    EXPECT_EQ(t->exStyle, 8u);
    EXPECT_EQ(t->x, -5);
    EXPECT_EQ(t->cy, 80);
    EXPECT_EQ(t->menu.ordinal, 42);
    EXPECT_EQ(t->className.text, "MyDialogClass");
    // The UTF-16 caption comes out in the Windows-1252 code page: U+00E9 becomes 0xE9 and the euro
    // sign U+20AC becomes 0x80.
    EXPECT_EQ(t->caption, "Caf\xE9 \x80");
    EXPECT_EQ(t->pointSize, 10);
    EXPECT_EQ(t->fontName, "Helv");
    ASSERT_EQ(t->items.size(), 7u);
    const char *names[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX", "Custom"};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(t->items[i].className, names[i]);
    EXPECT_EQ(t->items[5].style, 0x50000005u);
    EXPECT_EQ(t->items[5].id, 205);
    const DialogItemTemplate &last = t->items[6];
    EXPECT_EQ(last.id, 0xFFFF);
    EXPECT_EQ(last.exStyle, 0x20u);
    ASSERT_TRUE(last.text.isOrdinal());
    EXPECT_EQ(*last.text.ordinal, 100);
    EXPECT_EQ(last.creationData, (std::vector<uint8_t>{0xA, 0xB, 0xC}));
}

TEST(DialogTemplateLayout, ExtendedLayoutFields)
{
    std::vector<uint8_t> t;
    // 1 followed by 0xFFFF marks the extended layout. The help id, extended style and style follow
    // in that order, while the plain layout begins with the style.
    put16(t, 1);
    put16(t, 0xFFFF);
    put32(t, 99);         // help id
    put32(t, 0x10);       // extended style
    put32(t, 0x90C80040); // style
    put16(t, 1);
    for (int v : {1, 2, 3, 4}) put16(t, uint32_t(v));
    put16(t, 0);
    put16(t, 0);
    putText(t, u"Ex");
    put16(t, 9);
    put16(t, 700); // weight
    t.push_back(1);  // italic
    t.push_back(0);  // character set
    putText(t, u"Tahoma");
    align4(t);
    put32(t, 5);          // help id
    put32(t, 0x200);      // extended style
    put32(t, 0x50010000); // style
    for (int v : {10, 20, 30, 40}) put16(t, uint32_t(v));
    // Only the low word of the 32-bit id is kept: 0x0001FFFF is read back as 0xFFFF below.
    put32(t, 0x0001FFFF); // 32-bit id
    put16(t, 0xFFFF);
    put16(t, 0x80);
    putText(t, u"Go");
    put16(t, 2); // creation data: two bytes after the count
    t.push_back(7);
    t.push_back(8);

    auto d = platform::parseDialogTemplate(t);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->style, 0x90C80040u);
    EXPECT_EQ(d->exStyle, 0x10u);
    EXPECT_EQ(d->caption, "Ex");
    EXPECT_EQ(d->pointSize, 9);
    EXPECT_EQ(d->fontName, "Tahoma");
    ASSERT_EQ(d->items.size(), 1u);
    const DialogItemTemplate &item = d->items[0];
    EXPECT_EQ(item.style, 0x50010000u);
    EXPECT_EQ(item.exStyle, 0x200u);
    EXPECT_EQ(item.x, 10);
    EXPECT_EQ(item.cy, 40);
    EXPECT_EQ(item.id, 0xFFFF);
    EXPECT_EQ(item.className, "BUTTON");
    EXPECT_EQ(item.text.text, "Go");
    EXPECT_EQ(item.creationData, (std::vector<uint8_t>{7, 8}));
}

TEST(DialogTemplateLayout, WithoutSetFontThereIsNoFont)
{
    std::vector<uint8_t> t;
    // Without the 0x40 bit no point size or font name follows the caption. The bytes end there, so
    // a parser that looked for them would run out of data.
    put32(t, 0x80000000);
    put32(t, 0);
    put16(t, 0);
    for (int v : {1, 2, 3, 4}) put16(t, uint32_t(v));
    put16(t, 0);
    put16(t, 0);
    putText(t, u"No font");
    auto d = platform::parseDialogTemplate(t);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->caption, "No font");
    EXPECT_EQ(d->pointSize, 0);
    EXPECT_EQ(d->fontName, "");
    EXPECT_TRUE(d->items.empty());
}

// Every cut of a template, the real ones and the hand-made one, is rejected.
TEST_F(DialogTemplates, TruncatedTemplatesAreRejected)
{
    std::vector<std::vector<uint8_t>> all = {handMadeTemplate()};
    for (uint16_t id : kDialogIds) {
        auto data = ctx.module->find(platform::ResourceType::Dialog, id);
        ASSERT_TRUE(data);
        all.emplace_back(data->begin(), data->end());
    }
    // A full template must parse before its cuts are tried, or the rejections would prove nothing.
    // Cuts run from 0 bytes to one byte short, so even a missing last byte of creation data
    // counts.
    for (const auto &full : all) {
        ASSERT_TRUE(platform::parseDialogTemplate(full));
        for (std::size_t size = 0; size < full.size(); ++size) {
            std::vector<uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(size));
            EXPECT_FALSE(platform::parseDialogTemplate(cut)) << "cut at " << size << " of " << full.size();
        }
    }
}

TEST(DialogTemplateLayout, ItemCountBeyondTheDataIsRejected)
{
    std::vector<uint8_t> t = handMadeTemplate();
    t[8] = 8; // one item more than there are
    EXPECT_FALSE(platform::parseDialogTemplate(t));
    // Both bytes set make a count of 65535, far more than the data could hold.
    t[8] = 0xFF;
    t[9] = 0xFF;
    EXPECT_FALSE(platform::parseDialogTemplate(t));
}

} // namespace

// Dialog templates: the program's four dialogs exactly as their tables give
// them, both template layouts, and malformed templates.
#include <gtest/gtest.h>

#include <windows.h>

#include "resource_fixture.h"
#include "user/dialog_template.h"

using namespace resource_test;
using platform::DialogItemTemplate;
using platform::DialogTemplate;

namespace {

struct Control {
    const char *className;
    uint16_t id;
    const char *text;
    int x, y, cx, cy;
    uint32_t style;
};

struct Dialog {
    uint16_t id;
    uint32_t style;
    int x, y, cx, cy;
    const char *caption;
    std::vector<Control> controls;
};

const Dialog kDialogs[] = {
    {2000, 0x80C800C0, 8, 16, 174, 79, "Change Password",
     {
         {"STATIC", 100, "&Old Password:", 4, 3, 80, 14, 0x50020000},
         {"EDIT", 104, "", 84, 3, 80, 14, 0x50810020},
         {"STATIC", 101, "&New Password:", 4, 21, 80, 14, 0x50020000},
         {"EDIT", 105, "", 84, 21, 80, 14, 0x50810020},
         {"STATIC", 102, "&Retype New Password:", 4, 39, 80, 14, 0x50020000},
         {"EDIT", 106, "", 84, 39, 80, 14, 0x50810020},
         {"BUTTON", 1, "OK", 4, 59, 40, 14, 0x50010001},
         {"BUTTON", 109, "&Help", 64, 59, 40, 14, 0x50010000},
         {"BUTTON", 2, "Cancel", 124, 59, 40, 14, 0x50010000},
     }},
    {2001, 0x80C800C0, 250, 175, 170, 96, "<name of screensaver>",
     {
         {"STATIC", 0xFFFF,
          "The screen saver you are using is password protected.  You must type in the screen saver password to "
          "turn off the screen saver.",
          31, 3, 140, 40, 0x50020000},
         {"STATIC", 103, "Password:", 31, 45, 40, 14, 0x50020000},
         {"EDIT", 107, "", 71, 45, 80, 14, 0x50810020},
         {"BUTTON", 1, "OK", 31, 66, 40, 14, 0x50010001},
         {"BUTTON", 2, "Cancel", 111, 66, 40, 14, 0x50010000},
         {"STATIC", 108, "", 3, 3, 32, 32, 0x50000003},
     }},
    {2002, 0x80C800C0, 8, 16, 174, 79, "<name of screen saver>",
     {
         {"STATIC", 108, "", 3, 3, 0, 0, 0x50000003},
         {"STATIC", 0xFFFF, "Incorrect password;\n\nCheck your screen saver password and try again.", 40, 3, 130, 40,
          0x50020000},
         {"BUTTON", 1, "OK", 70, 50, 40, 14, 0x50010001},
     }},
    {2003, 0x90C800C0, 91, 50, 121, 146, "Configure Glimmet",
     {
         {"SCROLLBAR", 101, "", 19, 25, 57, 10, 0x50000000},
         {"STATIC", 103, " Num Out", 82, 26, 22, 8, 0x50020001},
         {"STATIC", 106, "", 12, 41, 101, 3, 0x50000004},
         {"STATIC", 107, "", 111, 17, 2, 27, 0x50000004},
         {"BUTTON", 1, "OK", 9, 125, 40, 14, 0x50010000},
         {"BUTTON", 2, "Cancel", 70, 125, 40, 14, 0x50010000},
         {"BUTTON", 104, "Number of Glimmets", 10, 9, 101, 32, 0x50000007},
         {"BUTTON", 105, "Password Options", 9, 58, 101, 32, 0x50000007},
         {"STATIC", 110, "", 11, 90, 101, 3, 0x50000004},
         {"STATIC", 111, "", 110, 66, 3, 27, 0x50000004},
         {"BUTTON", 112, "Set Password...", 43, 70, 59, 14, 0x58010000},
         {"BUTTON", 113, "On", 15, 73, 25, 10, 0x50010003},
     }},
};

class DialogTemplates : public ModuleTest {};

TEST_F(DialogTemplates, ProgramDialogsAreExactlyAsDesigned)
{
    for (const Dialog &d : kDialogs) {
        SCOPED_TRACE(d.id);
        auto t = platform::loadDialogTemplate(kInstance, MAKEINTRESOURCE(d.id));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->style, d.style);
        EXPECT_EQ(t->exStyle, 0u);
        EXPECT_EQ(t->x, d.x);
        EXPECT_EQ(t->y, d.y);
        EXPECT_EQ(t->cx, d.cx);
        EXPECT_EQ(t->cy, d.cy);
        EXPECT_TRUE(t->menu.empty());
        EXPECT_TRUE(t->className.empty());
        EXPECT_EQ(t->caption, d.caption);
        EXPECT_EQ(t->pointSize, 8);
        EXPECT_EQ(t->fontName, "MS Sans Serif");
        ASSERT_EQ(t->items.size(), d.controls.size());
        for (std::size_t i = 0; i < d.controls.size(); ++i) {
            const Control &c = d.controls[i];
            const DialogItemTemplate &item = t->items[i];
            SCOPED_TRACE(c.id);
            EXPECT_EQ(item.className, c.className);
            EXPECT_EQ(item.id, c.id);
            EXPECT_FALSE(item.text.isOrdinal());
            EXPECT_EQ(item.text.text, c.text);
            EXPECT_EQ(item.x, c.x);
            EXPECT_EQ(item.y, c.y);
            EXPECT_EQ(item.cx, c.cx);
            EXPECT_EQ(item.cy, c.cy);
            EXPECT_EQ(item.style, c.style);
            EXPECT_EQ(item.exStyle, 0u);
            EXPECT_TRUE(item.creationData.empty());
        }
    }
}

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
    put16(t, 7);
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
        align4(t);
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
    for (const Dialog &d : kDialogs) {
        auto data = ctx.module->find(platform::ResourceType::Dialog, d.id);
        ASSERT_TRUE(data);
        all.emplace_back(data->begin(), data->end());
    }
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
    t[8] = 0xFF;
    t[9] = 0xFF;
    EXPECT_FALSE(platform::parseDialogTemplate(t));
}

} // namespace

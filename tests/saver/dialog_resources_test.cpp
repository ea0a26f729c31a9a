// The program's four dialogs, exactly as their tables give them.
#include <gtest/gtest.h>

#include <windows.h>

#include "resource_fixture.h"
#include "user/dialog_template.h"

using namespace resource_test;
using platform::DialogItemTemplate;

namespace {

// One expected control. Positions and sizes are in dialog units, which scale with the dialog's
// font, so they are not pixels.
struct Control {
    const char *className;
    // 0xFFFF is -1 in 16 bits, the usual id for static text that needs no lookup, so it does not
    // have to be unique.
    uint16_t id;
    const char *text;
    int x, y, cx, cy;
    // The high half holds general window bits, the low half bits whose meaning depends on the
    // class. An EDIT with 0x50810020 is a visible child (0x50000000) with a border (0x00800000), a
    // tab stop (0x00010000) and ES_PASSWORD (0x0020). The extra 0x08000000 in 0x58010000 is
    // WS_DISABLED: that button starts out greyed.
    uint32_t style;
};

struct Dialog {
    uint16_t id;
    // Dialog 2003 differs from the others by WS_VISIBLE (0x10000000): 0x90C800C0 against
    // 0x80C800C0.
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
        // The lines below dereference t, so a failed load ends the whole test and later dialogs go
        // unchecked. The EXPECT checks carry on, letting one run report several wrong fields.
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
        // A template carries a point size and face name only when its style has DS_SETFONT (0x40),
        // which is part of the 0xC0 in each style above.
        EXPECT_EQ(t->pointSize, 8);
        EXPECT_EQ(t->fontName, "MS Sans Serif");
        // Must hold before the loop indexes both lists; it also catches a surplus control, which
        // the loop would never visit.
        ASSERT_EQ(t->items.size(), d.controls.size());
        // Controls are paired by position, not by id, so two swapped entries fail. Template order
        // matters to Windows as well: it sets the tab order.
        for (std::size_t i = 0; i < d.controls.size(); ++i) {
            const Control &c = d.controls[i];
            const DialogItemTemplate &item = t->items[i];
            SCOPED_TRACE(c.id);
            EXPECT_EQ(item.className, c.className);
            EXPECT_EQ(item.id, c.id);
            // A template can give a resource number in place of a string. Ruling that out keeps
            // such an item from being mistaken for one with empty text, which several controls
            // expect.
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

} // namespace

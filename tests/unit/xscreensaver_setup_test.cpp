/*
 * Checks the editing of the programs list in an xscreensaver settings file, done on text alone:
 * file contents go in, and the new contents or nullopt for no change come out. Adding is tried on
 * many shapes of list, and each result is then fed back through a second adding, a removal, a
 * second removal and, for most shapes, another adding. This shows that both edits can be repeated
 * without harm and leave the other entries as they were. Failure is told from "no change" by the
 * error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "startup/xscreensaver_setup.h"

namespace {

using platform::withoutProgramsEntry;
using platform::withProgramsEntry;

// Used to build the expected texts, so they follow the line if it changes. It must stay above
// defaultList, as strings at this level are initialised in the order they are written.
const std::string entry = std::string(platform::xscreensaverProgramsLine) + "\n";

// The shape of xscreensaver's app-defaults file: the last entry ends the list.
const std::string defaults = "*mode:\t\t\trandom\n"
                             "*programs:\t\t\t\t\t\t\t\t      \\\n"
                             "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                             "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                             "- GL: \t\t\t\tsquirtorus --root\t\t\t    \\n\n"
                             "\n"
                             "*pointerHysteresis:\t10\n";
// What a file without a list must receive: the list from the defaults without its leading "*" and
// without the neighbouring resources. The last entry gains a backslash to continue the list, then
// come the new entry and a blank line that ends it.
const std::string defaultList = "programs:\t\t\t\t\t\t\t\t      \\\n"
                                "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                                "- GL: \t\t\t\tsquirtorus --root\t\t\t    \\n\\\n" +
                                entry + "\n";

// As the settings program writes it: every entry continued, a blank line after.
const std::string settingsHead = "# XScreenSaver Preferences File\n"
                                 "timeout:\t0:10:00\n"
                                 "programs:\t\t\t\t\t\t\t\t      \\\n"
                                 "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
                                 "  GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n";
// The head ends in a continued line, so the first line end here is the blank line that closes the
// list. The second is an ordinary empty line that must survive.
const std::string settingsTail = "\n"
                                 "\n"
                                 "pointerHysteresis:  10\n";

TEST(XScreenSaverListEdit, AddsTheEntryOnceKeepingEveryOtherByte)
{
    struct Case {
        const char *what;
        // An empty expected text can stand for "no change" because a file that is changed always
        // holds at least the entry.
        std::string file, expected; // expected empty: no change
    };
    const std::vector<Case> cases = {
        {"no file: the daemon's default list and the entry", "", defaultList},
        {"settings without a list: the list after them", "timeout: 0:05:00\nlock: True", 
         "timeout: 0:05:00\nlock: True\n\n" + defaultList},
        {"the settings program's list: the entry before its blank end", settingsHead + settingsTail,
         settingsHead + entry + settingsTail},
        {"a list ending in an entry: that entry continued", "programs: \\\n  xeyes -root \\n\nlock: False\n",
         "programs: \\\n  xeyes -root \\n\\\n" + entry + "\nlock: False\n"},
        {"an entry without \\n at the end", "programs: \\\n  xeyes -root\nlock: False\n",
         "programs: \\\n  xeyes -root\\n\\\n" + entry + "\nlock: False\n"},
        {"an empty list", "programs:\nlock: False\n", "programs:\\\n" + entry + "\nlock: False\n"},
        {"a file without a last line end", "programs: \\\n  xeyes -root \\n", "programs: \\\n  xeyes -root \\n\\\n" + entry + "\n"},
        {"already there, as the settings program writes it", settingsHead + "  frima --root --max-snow 10  \\n\\\n" + settingsTail, ""},
        {"already there, by its path", "programs: \\\n  \"Snow\" /usr/bin/frima -root /s \\n\n", ""},
        {"switched off: switched on", settingsHead + "-\t\t\t\tfrima --root\t\\n\\\n" + settingsTail,
         settingsHead + "\t\t\t\tfrima --root\t\\n\\\n" + settingsTail},
        {"names that only contain frima are other programs", "programs: \\\n  xfrima -root \\n\\\n  frimax \\n\\\n\n",
         "programs: \\\n  xfrima -root \\n\\\n  frimax \\n\\\n" + entry + "\n"},
        {"a programs word inside another value is no list", "textLiteral: programs: none\n",
         "textLiteral: programs: none\n\n" + defaultList},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const std::optional<std::string> once = withProgramsEntry(c.file, defaults, error);
        // Must hold for nullopt too: an entry already present is no error.
        EXPECT_EQ(error, "");
        if (c.expected.empty()) {
            EXPECT_EQ(once, std::nullopt);
            // There is no new text to look into, so the round trip below is skipped.
            continue;
        }
        ASSERT_TRUE(once.has_value());
        EXPECT_EQ(*once, c.expected);
        // A second run changes nothing.
        EXPECT_EQ(withProgramsEntry(*once, defaults, error), std::nullopt);
        // Removing it takes out the entry and leaves every other entry.
        const std::optional<std::string> removed = withoutProgramsEntry(*once);
        // Removal must succeed on whatever adding produced, and a second removal must then find
        // nothing.
        ASSERT_TRUE(removed.has_value());
        EXPECT_EQ(removed->find("frima -root /s"), std::string::npos);
        EXPECT_EQ(withoutProgramsEntry(*removed), std::nullopt);
        // The switched-off case is left out: removal takes the user's own line with its options,
        // so adding again writes the standard entry and not that line.
        if (c.file.find("\tfrima") == std::string::npos) {
            EXPECT_EQ(withProgramsEntry(*removed, defaults, error), once) << "added again, it is where it was";
        }
    }
}

TEST(XScreenSaverListEdit, WithoutAListOrDefaultsItSaysSo)
{
    std::string error;
    // With no list in the file and empty defaults there is nothing to build on, so nullopt comes
    // with an error; a caller must read both.
    EXPECT_EQ(withProgramsEntry("lock: False\n", "", error), std::nullopt);
    EXPECT_EQ(error, "no programs list to start from");
}

TEST(XScreenSaverListEdit, RemovesEveryEntryThatRunsIt)
{
    // Holds the program twice, once as the standard entry and once switched off with other
    // options. Both must go, while maze after them and the settings around the list stay.
    const std::string file = "lock: False\n"
                             "programs: \\\n"
                             "  xeyes -root \\n\\\n" +
                             entry +
                             "-  frima --root --max-snow 3 \\n\\\n"
                             "  maze -root \\n\n"
                             "timeout: 0:01:00\n";
    EXPECT_EQ(withoutProgramsEntry(file), "lock: False\nprograms: \\\n  xeyes -root \\n\\\n  maze -root \\n\ntimeout: 0:01:00\n");
    // The last entry goes: the one before it ends the list.
    EXPECT_EQ(withoutProgramsEntry("programs: \\\n  xeyes -root \\n\\\n  frima -root \\n\nlock: False\n"),
              "programs: \\\n  xeyes -root \\n\nlock: False\n");
    // Without a list, or without any text, there is nothing to remove and the file need not be
    // written.
    EXPECT_EQ(withoutProgramsEntry("lock: False\n"), std::nullopt);
    EXPECT_EQ(withoutProgramsEntry(""), std::nullopt);
}

} // namespace

// The windows directory and the flat KERNEL profile calls over the store,
// with the run's overlay (the flake count a host or --max-snow gives).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "kernel/profile_store.h"
#include "kernel/windows_directory.h"
#include "startup/platform_builder.h"
#include "startup/run_overlay.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using support::readFile;
using support::TempDir;

// Directory order is unspecified, so the names are sorted before they are compared.
std::vector<std::string> entries(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------- windows directory

TEST(WindowsDirectoryTest, Precedence)
{
    std::map<std::string, std::string> env;
    // Takes the place of the process environment, so the test depends on no real variable. A name
    // not in the map gives null, which differs from one set to an empty text. The pointer belongs
    // to the map and lasts until that entry changes.
    auto lookup = [&](const char *name) -> const char * {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    platform::Options options;
    // The sources are added from the weakest to the strongest, and none is taken away, so each new
    // expectation shows that the latest one overrides those before it.
    env["HOME"] = "/home/user";
    EXPECT_EQ(platform::resolveWindowsDirectory(options, lookup), fs::path("/home/user/.config/frima"));
    env["XDG_CONFIG_HOME"] = "relative/config"; // ignored
    EXPECT_EQ(platform::resolveWindowsDirectory(options, lookup), fs::path("/home/user/.config/frima"));
    env["XDG_CONFIG_HOME"] = "/xdg/config";
    EXPECT_EQ(platform::resolveWindowsDirectory(options, lookup), fs::path("/xdg/config/frima"));
    // An empty variable counts as unset, so the choice falls back to the XDG folder.
    env["FRIMA_WINDIR"] = "";
    EXPECT_EQ(platform::resolveWindowsDirectory(options, lookup), fs::path("/xdg/config/frima"));
    env["FRIMA_WINDIR"] = "/opt/win";
    EXPECT_EQ(platform::resolveWindowsDirectory(options, lookup), fs::path("/opt/win"));
    options.windowsDirectory = "/given/windir";
    EXPECT_EQ(platform::resolveWindowsDirectory(options, lookup), fs::path("/given/windir"));
    options.windowsDirectory = "rel";
    // A relative option is resolved against the current directory, whereas the relative XDG value
    // above was passed over.
    EXPECT_EQ(platform::resolveWindowsDirectory(options, lookup), fs::current_path() / "rel");
    // Resolving only works out a path and creates no folder.
    EXPECT_FALSE(fs::exists("/given/windir"));
}

// ---------------------------------------------------------------- the flat API

class ProfileApiTest : public ::testing::Test {
protected:
    // Members are built in this order and dir is derived from temp, so temp must stay declared
    // first. The windows folder itself is not made here.
    TempDir temp;
    fs::path dir = temp.path() / "windows";
    platform::Context ctx;

    void SetUp() override
    {
        platform::PlatformBuilder(ctx).profiles(dir);
    }
    // The flat calls take no context argument and go through the installed one. ctx dies with the
    // fixture, so the installed pointer is cleared before that happens.
    void TearDown() override { platform::installContext(nullptr); }
};

TEST_F(ProfileApiTest, ReadWriteRoundTrip)
{
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.Glimmets", "Max_Snow", 30, "control.ini"), 30u);
    char buffer[21];
    EXPECT_EQ(GetPrivateProfileString("ScreenSaver", "Password", "", buffer, 21, "control.ini"), 0);
    EXPECT_STREQ(buffer, "");
    // Reading from a store whose folder is missing gives the defaults and does not make the
    // folder.
    EXPECT_FALSE(fs::exists(dir));

    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.Glimmets", "PWProtected", "1", "control.ini"));
    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.Glimmets", "Max_Snow", "7", "control.ini"));
    EXPECT_EQ(readFile(dir / "control.ini"), "[ScreenSaver.Glimmets]\r\nPWProtected=1\r\nMax_Snow=7\r\n");
    // Section, key and file name are all matched without regard to case.
    EXPECT_EQ(GetPrivateProfileInt("screensaver.glimmets", "MAX_SNOW", 30, "CONTROL.INI"), 7u);

    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver.Glimmets", "PWProtected", "-1", "control.ini"));
    // Integers come back as 16 bits without a sign, so the stored -1 reads as 65535.
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.Glimmets", "PWProtected", 0, "control.ini"), 65535u);

    EXPECT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "control.ini"));
    // The size counts the terminator, so 21 characters hold 20 of the 26 letters, up to T, and the
    // returned count leaves the terminator out.
    EXPECT_EQ(GetPrivateProfileString("ScreenSaver", "Password", "", buffer, 21, "control.ini"), 20);
    EXPECT_STREQ(buffer, "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(ProfileApiTest, FaultBeforeRenameLeavesOldFile)
{
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "1", "control.ini"));
    const std::string before = readFile(dir / "control.ini");
    // Counting starts when the fault is added, so the rename of the first write, made above, does
    // not count. The write of 2 passes, the write of 3 fails, and the write of 4 passes again
    // because the fault strikes once.
    ctx.faults.add("ProfileRename", 2); // the second rename from now on
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "2", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "3", "control.ini"));
    EXPECT_EQ(readFile(dir / "control.ini"), "[S]\r\nk=2\r\n");
    // The failed write has left no temporary file beside the old one.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"control.ini"});
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "4", "control.ini"));
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, "control.ini"), 4u);
    (void)before;
}

// A host's run takes its flake count from the host alone: the option, else the
// default of the description file's slider, never a count stored by "frima /c";
// and it writes none.
TEST_F(ProfileApiTest, HostedRunsTakeTheFlakeCountFromTheHost)
{
    ASSERT_TRUE(WritePrivateProfileString("ScreenSaver.Glimmets", "Max_Snow", "5", "control.ini"));
    struct Case {
        // Whether the run belongs to a host; if so, stored flake counts are passed over and writes
        // are refused.
        bool hosted;
        // The count given with --max-snow, or none.
        std::optional<int> option;
        UINT flakes;
    };
    // The file holds 5 throughout. Without an option a standalone run reads that 5 and a hosted
    // one gets 30, while an option of 12 wins in both.
    for (const Case &c : {Case{false, std::nullopt, 5}, Case{false, 12, 12}, Case{true, std::nullopt, 30},
                          Case{true, 12, 12}}) {
        SCOPED_TRACE(std::string(c.hosted ? "hosted" : "standalone") + (c.option ? " with --max-snow" : ""));
        // Each pass puts its own overlay in place of the one from the pass before.
        platform::PlatformBuilder(ctx).profileOverlay(std::make_unique<platform::RunOverlay>(c.option, c.hosted));
        EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.Glimmets", "Max_Snow", 30, "control.ini"), c.flakes);
        // The overlay answers for the flake count alone, so this key, absent from the file, gives
        // the default passed in.
        EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.Glimmets", "PWProtected", 0, "control.ini"), 0u);
        // A host's run leaves the stored settings as they are.
        EXPECT_EQ(WritePrivateProfileString("ScreenSaver.Glimmets", "PWProtected", "0", "control.ini"),
                  c.hosted ? FALSE : TRUE);
        EXPECT_EQ(readFile(dir / "control.ini"), "[ScreenSaver.Glimmets]\r\nMax_Snow=5\r\n" +
                                                     std::string(c.hosted ? "" : "PWProtected=0\r\n"));
        // The passes share one file, so the key a standalone run added is deleted again by writing
        // a null text. A hosted run added nothing.
        if (!c.hosted) {
            ASSERT_TRUE(WritePrivateProfileString("ScreenSaver.Glimmets", "PWProtected", NULL, "control.ini"));
        }
    }
}

// What the host's settings program shows at the slider's default is what a hosted run without
// --max-snow shows.
TEST(HostDescription, SliderDefaultIsTheHostedFlakeCount)
{
    const std::string xml = readFile(fs::path(FRIMA_SOURCE_DIR) / "resources" / "frima.xml");
    const std::size_t slider = xml.find("arg=\"--max-snow %\"");
    // Stop here if the argument is not found, since substr would throw on npos.
    ASSERT_NE(slider, std::string::npos);
    // The element is cut from its arg attribute to its closing mark, so the default must stand
    // after arg in the XML to be found.
    const std::size_t end = xml.find("/>", slider);
    const std::string element = xml.substr(slider, end - slider);
    // The quotes are part of the search, so that a default of 300 would not pass for 30.
    EXPECT_NE(element.find("default=\"" + std::to_string(platform::RunOverlay::hostedFlakeCount) + "\""),
              std::string::npos)
        << element;
}

TEST_F(ProfileApiTest, GetWindowsDirectory)
{
    const std::string path = dir.string();
    // One character more than the path, for the terminator: exactly enough room.
    std::vector<char> buffer(path.size() + 1, '#');
    EXPECT_EQ(GetWindowsDirectory(buffer.data(), UINT(buffer.size())), UINT(path.size()));
    EXPECT_EQ(std::string(buffer.data()), path);
    std::fill(buffer.begin(), buffer.end(), '#');
    // One character short: the call returns the size it needs, terminator included, and leaves the
    // buffer alone. With enough room it returns the length without the terminator.
    EXPECT_EQ(GetWindowsDirectory(buffer.data(), UINT(path.size())), UINT(path.size() + 1));
    EXPECT_EQ(buffer[0], '#');
}

TEST_F(ProfileApiTest, WithoutStoreLikeMissingFile)
{
    // With no store the reads give their defaults, cut and converted as usual, and writes fail.
    ctx.profiles.reset();
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 30, "control.ini"), 30u);
    // The default goes through the same 16-bit conversion: 65536 - 2 is 65534.
    EXPECT_EQ(GetPrivateProfileInt("S", "k", -2, "control.ini"), 65534u);
    char buffer[6];
    EXPECT_EQ(GetPrivateProfileString("S", "k", "default", buffer, 6, "control.ini"), 5);
    EXPECT_STREQ(buffer, "defau");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", "control.ini"));
    EXPECT_EQ(GetWindowsDirectory(buffer, 6), 0u);
}

} // namespace

// The configuration dialog inside the program: what it shows when it opens,
// the scroll bar's rules, the check box, and what OK and Cancel store.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "dialog_probe.h"
#include "frame/frima.h"
#include "saver_process.h"

using namespace saver_test;

namespace {

// count is the text of 103 and pos the thumb of 101, read separately so that a difference between
// them shows. Tests compare the start of this line or cut it at "focus=", so that part has to stay
// last.
std::string describeConfigure(HWND d)
{
    char count[16];
    GetDlgItemText(d, 103, count, sizeof count);
    char line[160];
    std::snprintf(line, sizeof line, "count=%s pos=%d checked=%u setpw=%d focus=%d", count,
                  GetScrollPos(GetDlgItem(d, 101), SB_CTL), IsDlgButtonChecked(d, 113),
                  IsWindowEnabled(GetDlgItem(d, 112)) ? 1 : 0, GetDlgCtrlID(GetFocus()));
    return line;
}

struct Outcome {
    int exitCode = -1;
    std::vector<std::string> probes;
    std::string ini;
};

// Runs the dialog with "/c" in a child; the outcome comes back as text lines.
Outcome runConfigure(const std::string &ini, const std::string &script, std::vector<DialogAction> actions = {},
                     const char *commandLine = "/c")
{
    ChildSetup setup;
    setup.controlIni = ini;
    setup.script = script;
    std::string report = runInChild(setup, [&] {
        installDialogProbe(describeConfigure, actions);
        // WinMain has to return before the log and the file are read, since the probes and OK
        // happen while it runs. The file goes last: what follows the "ini" line is taken as file
        // text.
        int code = runWinMain(commandLine);
        std::string out = "exit=" + std::to_string(code) + "\n";
        for (const std::string &p : probeLog()) out += "probe " + p + "\n";
        out += "ini\n" + readControlIni();
        return out;
    });
    Outcome o;
    std::size_t iniAt = report.find("ini\n");
    std::string head = report.substr(0, iniAt);
    if (iniAt != std::string::npos) o.ini = report.substr(iniAt + 4);
    std::size_t pos = 0;
    while (pos < head.size()) {
        std::size_t end = head.find('\n', pos);
        std::string line = head.substr(pos, end - pos);
        if (line.rfind("exit=", 0) == 0) o.exitCode = std::stoi(line.substr(5));
        if (line.rfind("probe ", 0) == 0) o.probes.push_back(line.substr(6));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return o;
}

DialogAction scroll(WORD code, WORD thumb = 0)
{
    // The message has the 16-bit layout: wParam is the scroll code, and lParam carries the thumb
    // position in its low word and the bar's handle in its high word. The values are captured by
    // copy because the action runs after scroll has returned.
    return [=](HWND d) { SendMessage(d, WM_HSCROLL, code, MAKELPARAM(thumb, GetDlgItem(d, 101))); };
}

std::string privateSection(const std::string &lines)
{
    return "[ScreenSaver.Glimmets]\r\n" + lines;
}

} // namespace

TEST(ConfigureDialog, OpensWithDefaultsAndOkWritesBothValuesInOrder)
{
    // An empty file gives the defaults, 30 and no protection. Comparing the whole text pins the
    // order as well: PWProtected is written before Max_Snow.
    Outcome o = runConfigure("", "wait 100\nkey F12\nclick #1\n");
    EXPECT_EQ(o.exitCode, 1);
    ASSERT_EQ(o.probes.size(), 1u);
    EXPECT_EQ(o.probes[0], "count=30 pos=30 checked=0 setpw=0 focus=1");
    EXPECT_EQ(o.ini, "[ScreenSaver.Glimmets]\r\nPWProtected=0\r\nMax_Snow=30\r\n");
}

TEST(ConfigureDialog, CheckBoxFlipsProtectionAndTheSetPasswordButton)
{
    Outcome o = runConfigure(privateSection("PWProtected=1\r\nMax_Snow=7\r\n"),
                             "wait 100\nkey F12\nclick #113\nkey F12\nclick #1\n");
    ASSERT_EQ(o.probes.size(), 2u);
    EXPECT_EQ(o.probes[0], "count=7 pos=7 checked=1 setpw=1 focus=1");
    EXPECT_EQ(o.probes[1].substr(0, 33), "count=7 pos=7 checked=0 setpw=0 f");
    EXPECT_EQ(o.ini, privateSection("PWProtected=0\r\nMax_Snow=7\r\n"));
}

struct FlagCase {
    int stored;
    UINT shown;  // the check state the box reports
    int written; // what OK writes after one click
};

class ProtectionFlag : public testing::TestWithParam<FlagCase> {};

// Any nonzero flag shows as checked; a click switches protection off or on,
// stored as 0 or 1 whatever the file held.
TEST_P(ProtectionFlag, OneClickSwitchesTheStoredFlagOffOrOn)
{
    const FlagCase &c = GetParam();
    Outcome o = runConfigure(privateSection("PWProtected=" + std::to_string(c.stored) + "\r\n"),
                             "wait 100\nkey F12\nclick #113\nkey F12\nclick #1\n");
    ASSERT_EQ(o.probes.size(), 2u);
    const int wasOn = c.stored != 0;
    EXPECT_NE(o.probes[0].find("checked=" + std::to_string(c.shown) + " setpw=" + std::to_string(wasOn)),
              std::string::npos)
        << o.probes[0];
    EXPECT_NE(o.probes[1].find("checked=" + std::to_string(!wasOn) + " setpw=" + std::to_string(!wasOn)),
              std::string::npos)
        << o.probes[1];
    EXPECT_NE(o.ini.find("PWProtected=" + std::to_string(c.written) + "\r\n"), std::string::npos) << o.ini;
}

// 2 and 3 must show as 1, not as themselves, and 256, whose low byte is 0, must still count as on.
INSTANTIATE_TEST_SUITE_P(Values, ProtectionFlag,
                         testing::Values(FlagCase{0, 0, 1}, FlagCase{1, 1, 0}, FlagCase{2, 1, 0}, FlagCase{3, 1, 0},
                                         FlagCase{256, 1, 0}));

TEST(ConfigureDialog, TwoClicksGiveBackOneAndUntouchedFlagsAreWrittenAsTheyWere)
{
    // Two clicks take 2 to 0 and then to 1, so the first value does not come back. A flag that was
    // not clicked is written as it was read, here 256, without being brought down to 1.
    Outcome twice = runConfigure(privateSection("PWProtected=2\r\n"), "wait 100\nclick #113\nclick #113\nclick #1\n");
    EXPECT_NE(twice.ini.find("PWProtected=1\r\n"), std::string::npos) << twice.ini;
    Outcome untouched = runConfigure(privateSection("PWProtected=256\r\n"), "wait 100\nclick #1\n");
    EXPECT_NE(untouched.ini.find("PWProtected=256\r\n"), std::string::npos) << untouched.ini;
}

struct ScrollCase {
    int start;
    WORD code;
    WORD thumb;
    int expected;
};

class ScrollRules : public testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollRules, CountFollowsTheScrollCode)
{
    const ScrollCase &c = GetParam();
    Outcome o = runConfigure(privateSection("Max_Snow=" + std::to_string(c.start) + "\r\n"),
                             "wait 100\nkey F11\nkey F12\nkey Esc\n", {scroll(c.code, c.thumb)});
    ASSERT_EQ(o.probes.size(), 1u);
    // The blank at the end matters: without it an expected 1 would also accept "pos=17".
    std::string want = "count=" + std::to_string(c.expected) + " pos=" + std::to_string(c.expected) + " ";
    EXPECT_EQ(o.probes[0].substr(0, want.size()), want) << o.probes[0];
    EXPECT_EQ(o.exitCode, 1);
}

// A line step is held at the ends: 1 stays 1 and 30 stays 30. A page moves by 5 or not at all: 6
// goes to 1 but 5 stays, and 15 goes to 20 but 16 stays, although 21 would be in range. The thumb
// codes take the position sent with them; SB_ENDSCROLL, SB_LEFT and SB_RIGHT leave the count
// alone.
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollRules,
    testing::Values(ScrollCase{1, SB_LINELEFT, 0, 1}, ScrollCase{2, SB_LINELEFT, 0, 1},
                    ScrollCase{30, SB_LINERIGHT, 0, 30}, ScrollCase{29, SB_LINERIGHT, 0, 30},
                    ScrollCase{6, SB_PAGELEFT, 0, 1}, ScrollCase{5, SB_PAGELEFT, 0, 5},
                    ScrollCase{1, SB_PAGELEFT, 0, 1}, ScrollCase{15, SB_PAGERIGHT, 0, 20},
                    ScrollCase{16, SB_PAGERIGHT, 0, 16}, ScrollCase{26, SB_PAGERIGHT, 0, 26},
                    ScrollCase{10, SB_THUMBTRACK, 17, 17}, ScrollCase{10, SB_THUMBPOSITION, 3, 3},
                    ScrollCase{10, SB_ENDSCROLL, 0, 10}, ScrollCase{10, SB_LEFT, 0, 10},
                    ScrollCase{10, SB_RIGHT, 0, 10}));

TEST(ConfigureDialog, ThumbTrackingUpdatesTheCountAtEveryStep)
{
    // The actions are used in order, one for each F11, and the F12 after it probes the result: 30
    // goes to 12, then to 4, SB_ENDSCROLL changes nothing, and OK stores the 4.
    Outcome o = runConfigure("", "wait 100\nkey F11\nkey F12\nkey F11\nkey F12\nkey F11\nkey F12\nclick #1\n",
                             {scroll(SB_THUMBTRACK, 12), scroll(SB_THUMBTRACK, 4), scroll(SB_ENDSCROLL)});
    ASSERT_EQ(o.probes.size(), 3u);
    EXPECT_EQ(o.probes[0].substr(0, 15), "count=12 pos=12");
    EXPECT_EQ(o.probes[1].substr(0, 13), "count=4 pos=4");
    EXPECT_EQ(o.probes[2].substr(0, 13), "count=4 pos=4");
    EXPECT_NE(o.ini.find("Max_Snow=4\r\n"), std::string::npos);
}

// The middle of the scroll bar's thumb, from its highlight line: the only
// white in the row under the top edge between the two arrows.
int thumbMiddle(HWND bar)
{
    // Searches row 1 between the arrows and takes the middle of the first and last white pixel,
    // rounded down: 20 and 27 give 23. Without a white pixel the result is -1. The pixels come
    // from the window itself, so the bar must have been drawn by then.
    RECT r;
    GetClientRect(bar, &r);
    const int arrow = r.bottom + 1; // the arrows are square, as wide as the bar is high
    HDC dc = GetDC(bar);
    int first = -1, last = -1;
    for (int x = arrow; x < r.right - arrow; ++x)
        if (GetPixel(dc, x, 1) == RGB(255, 255, 255)) {
            if (first < 0) first = x;
            last = x;
        }
    ReleaseDC(bar, dc);
    return first < 0 ? -1 : (first + last) / 2;
}

void mouse(HWND bar, UINT message, int x)
{
    // The point counts from the bar's own corner, and 8 is half of its 16 pixels of height.
    // MK_LBUTTON says that the button is held, which is true for press and move but not for the
    // release.
    SendMessage(bar, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, 8));
}

// For every count: a click on the thumb's middle keeps it, and a drag from
// there to where another count's thumb shows gives that count.
TEST(ConfigureDialog, ClickingTheThumbKeepsTheCountAndDragsMoveItByWholeSteps)
{
    ChildSetup setup;
    setup.script = "wait 100\nkey F11\nkey Esc\n";
    std::string report = runInChild(setup, [] {
        std::string failures;
        installDialogProbe(nullptr, {[&failures](HWND d) {
            HWND bar = GetDlgItem(d, 101);
            int middle[31] = {};
            for (int count = 1; count <= 30; ++count) {
                // SetScrollPos has to redraw the thumb (TRUE), because thumbMiddle reads the
                // screen. The array is indexed by the count itself, so slot 0 stays unused.
                SetScrollPos(bar, SB_CTL, count, TRUE);
                middle[count] = thumbMiddle(bar);
            }
            for (int from = 1; from <= 30; ++from)
                for (int to = 1; to <= 30; ++to) {
                    // Sent to the dialog and not set on the bar, so that the shown count and the
                    // thumb both start at from, whatever the pair before left.
                    SendMessage(d, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(from, bar));
                    mouse(bar, WM_LBUTTONDOWN, middle[from]);
                    // With equal counts there is no move at all: press and release on the thumb
                    // must keep the count.
                    if (to != from) mouse(bar, WM_MOUSEMOVE, middle[to]);
                    mouse(bar, WM_LBUTTONUP, middle[to]);
                    const UINT shown = GetDlgItemInt(d, 103, nullptr, FALSE);
                    // 30 x 30 pairs are tried; once the text has 400 characters no more failures
                    // are added, which keeps the report short.
                    if ((shown != UINT(to) || GetScrollPos(bar, SB_CTL) != to) && failures.size() < 400)
                        failures += std::to_string(from) + " -> " + std::to_string(to) + " gave " +
                                    std::to_string(shown) + "\n";
                }
        }});
        runWinMain("/c");
        return failures;
    });
    EXPECT_EQ(report, "");
}

TEST(ConfigureDialog, ScrollBarArrowsWithTheMouse)
{
    // The control is 57 x 10 dialog units: 86 x 16 pixels, its arrows at both ends.
    Outcome o = runConfigure(privateSection("Max_Snow=10\r\n"),
                             "wait 100\nclick #101 4 8\nkey F12\nclick #101 82 8\nclick #101 82 8\nkey F12\nkey Esc\n");
    ASSERT_EQ(o.probes.size(), 2u);
    EXPECT_EQ(o.probes[0].substr(0, 13), "count=9 pos=9");
    EXPECT_EQ(o.probes[1].substr(0, 15), "count=11 pos=11");
}

TEST(ConfigureDialog, CancelAfterChangesLeavesTheFileByteForByte)
{
    // A comment, LF line ends, blanks around one equals sign and no final line end: a rewritten
    // file would hardly match this. Before Esc the count has gone from 12 to 11 and protection is
    // on, so there are changes to discard.
    const std::string ini = "; my settings\n[ScreenSaver.Glimmets]\nMax_Snow = 12\nPWProtected=0\n\n[Other]\nx=1";
    Outcome o = runConfigure(ini, "wait 100\nkey F11\nclick #113\nkey Esc\n", {scroll(SB_LINELEFT)});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.ini, ini);
}

TEST(ConfigureDialog, OwnerIsTheActiveWindowOnlyForTheConfigureSwitches)
{
    for (const char *line : {"/c", "-C", "", "/x"}) {
        ChildSetup setup;
        setup.script = "wait 100\nkey F12\nkey Esc\n";
        std::string report = runInChild(setup, [&] {
            WNDCLASS wc{};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "TestDesktopWindow";
            RegisterClass(&wc);
            // The window has to exist, visible, before WinMain starts, so that it can be the
            // active one when the dialog opens. The probe reads the dialog's owner through
            // GWW_HWNDPARENT.
            HWND other = CreateWindowEx(0, "TestDesktopWindow", "other", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0,
                                        platform::context().instance, nullptr);
            installDialogProbe([other](HWND d) {
                return std::string(GetWindowWord(d, GWW_HWNDPARENT) == other ? "owned" : "free");
            });
            runWinMain(line);
            return probeLog().empty() ? std::string("no probe") : probeLog()[0];
        });
        // Strings are built first because comparing the char pointers would compare addresses, not
        // text.
        bool owned = std::string(line) == "/c" || std::string(line) == "-C";
        EXPECT_EQ(report, owned ? "owned" : "free") << "command line '" << line << "'";
    }
}

TEST(DialogKeyboard, TabCyclesTheTabStopsAndEscCancels)
{
    // Tab stops in template order: OK, Cancel, Set Password... (enabled when protected), On.
    Outcome o = runConfigure(privateSection("PWProtected=1\r\n"),
                             "wait 100\nkey F12\nkey Tab\nkey F12\nkey Tab\nkey F12\nkey Tab\nkey F12\nkey Tab\nkey F12\n"
                             "key Shift+Tab\nkey F12\nkey Esc\n");
    std::vector<std::string> focus;
    for (const std::string &p : o.probes) focus.push_back(p.substr(p.find("focus=")));
    // The last entry is the Shift+Tab, which goes backwards from OK round to the check box.
    EXPECT_EQ(focus, (std::vector<std::string>{"focus=1", "focus=2", "focus=112", "focus=113", "focus=1",
                                               "focus=113"}));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.ini, privateSection("PWProtected=1\r\n"));
}

TEST(DialogKeyboard, EnterPressesTheFocusedPushButtonAndSpaceTogglesTheCheckBox)
{
    // Protection is off, so the second Tab passes over the disabled 112 and lands on the check
    // box. Space enables 112, so the way back takes three Shift+Tab: 113, 112, 2, 1. With one
    // fewer, Enter would press Cancel and store nothing.
    Outcome o = runConfigure("", "wait 100\nkey Tab\nkey Tab\nkey Space\nkey F12\nkey Shift+Tab\nkey Shift+Tab\nkey Shift+Tab\nkey Enter\n");
    ASSERT_EQ(o.probes.size(), 1u);
    EXPECT_NE(o.probes[0].find("checked=1 setpw=1 focus=113"), std::string::npos) << o.probes[0];
    EXPECT_NE(o.ini.find("PWProtected=1"), std::string::npos) << o.ini;
}

// The arrow keys move the focus through the group of OK and Cancel, passing
// over the black rectangles, the static and the group boxes of that group.
TEST(DialogKeyboard, ArrowsPassOverStaticsAndGroupBoxes)
{
    struct Case {
        const char *flag;
        const char *keys;
        std::vector<std::string> focus; // after each key
    };
    // The focus starts on OK, which is not listed. It goes round at both ends, and Down and Up act
    // like Right and Left.
    const Case cases[] = {
        {"1", "Right Right Right Right", {"focus=2", "focus=112", "focus=113", "focus=1"}},
        {"1", "Left Left Left Left", {"focus=113", "focus=112", "focus=2", "focus=1"}},
        {"1", "Down Up Up", {"focus=2", "focus=1", "focus=113"}},
        {"0", "Right Right Left", {"focus=2", "focus=113", "focus=2"}}, // past the disabled "Set Password..."
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("PWProtected=") + c.flag + ", keys " + c.keys);
        std::string script = "wait 100\n";
        // Cuts the key names at the blanks; for the last one end is the full length, so at passes
        // it and the loop stops. The F12 after each key gives one probe a key, which lines the
        // probes up with the expected list.
        for (std::size_t at = 0, end; at < std::strlen(c.keys); at = end + 1) {
            end = std::string(c.keys).find(' ', at);
            if (end == std::string::npos) end = std::strlen(c.keys);
            script += "key " + std::string(c.keys).substr(at, end - at) + "\nkey F12\n";
        }
        Outcome o = runConfigure(privateSection(std::string("PWProtected=") + c.flag + "\r\n"), script + "key Esc\n");
        std::vector<std::string> focus;
        for (const std::string &p : o.probes) focus.push_back(p.substr(p.find("focus=")));
        EXPECT_EQ(focus, c.focus);
    }
}

// Password protection end to end: the close gate and its prompt over the
// running saver, the notice, and a password set through the configuration
// dialog and then used to end the saver.
#include <gtest/gtest.h>

#include <string>

#include "backend/headless/png_writer.h"
#include "frima_run.h"
#include "message_sequence.h"

using e2e::FrimaRun;
using e2e::RunResult;
using support::matchesSequence;

namespace {

// The stored form of a password, worked out here from the scheme's rules:
// upper-cased, then two XOR passes limited to safe characters.
std::string storedForm(std::string text)
{
    // Only ASCII letters are folded, whatever the locale; a blank or a digit stays as it is.
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    // Leaves out control characters, the blank and DEL, and also =, [ and ], which have a meaning
    // in an ini file. Of 0x80 to 0x9F only 0x91 and 0x92 are allowed.
    auto safe = [](unsigned t) {
        return (t > 0x20 && t < 0x7F && t != 0x3D && t != 0x5B && t != 0x5D) || t == 0x91 || t == 0x92 || t >= 0xA0;
    };
    // A step whose result would not be safe is skipped and the character keeps its value, so each
    // later step works on whatever the earlier ones left.
    auto apply = [&](unsigned char &c, unsigned key) {
        unsigned t = c ^ (key & 0xFF);
        if (safe(t)) c = static_cast<unsigned char>(t);
    };
    const int n = int(text.size());
    // An empty text gets no pass and stays empty, a single character gets one, anything longer
    // two. "abc" becomes ABC, then "h(j" after the first pass and "kiC" after the second. In the
    // very last step 0x6B ^ 0x69 would give 0x02, which is not safe, so the k stays.
    for (int pass = 0; pass < (n >= 2 ? 2 : n); ++pass) {
        for (int k = 0; k < n; ++k) {
            // The first pass runs from left to right, the second from right to left.
            int i = pass == 0 ? k : n - 1 - k;
            auto c = static_cast<unsigned char>(text[std::size_t(i)]);
            apply(c, unsigned(n));
            // The first character visited in a pass has no finished neighbour, so the constant 42
            // takes the place of both index and neighbour.
            if (k == 0) {
                apply(c, 42);
            } else {
                apply(c, unsigned(i));
                // The neighbour is the character visited just before, already in its new form for
                // this pass. That is why each result is written back before the loop moves on.
                apply(c, static_cast<unsigned char>(text[std::size_t(pass == 0 ? i - 1 : i + 1)]));
            }
            text[std::size_t(i)] = char(c);
        }
    }
    return text;
}

// The protection switch and the password are in different sections. An empty password still writes
// its key, with nothing after the equals sign.
std::string iniWith(const std::string &protectedValue, const std::string &password)
{
    return "[ScreenSaver.Glimmets]\r\nPWProtected=" + protectedValue + "\r\n\r\n[ScreenSaver]\r\nPassword=" +
           password + "\r\n";
}

// Each call gets a settings folder of its own that is gone when it returns, so pictures a script
// takes must be saved elsewhere.
RunResult runProtected(const std::string &ini, const std::string &script, int forMs = 20000)
{
    support::TempDir dir;
    support::writeFile(dir / "control.ini", ini);
    FrimaRun r;
    r.windir = dir.path();
    r.options = {"--for", std::to_string(forMs)};
    r.saverArgs = {"/s"};
    r.script = script;
    return r.run();
}

// Starts a dismissal attempt: the first move records the origin, the second is far from it.
const std::string attempt = "wait 200\nmove 10 10\nmove 40 40\nwait 100\n";

} // namespace

TEST(PasswordEncoding, WorkedExampleMatchesTheTestsOwnEncoder)
{
    // Ties the encoder to a fixed result, since the tests below use it to write the passwords they
    // expect the saver to accept.
    EXPECT_EQ(storedForm("abc"), "kiC");
}

TEST(CloseGate, UnprotectedSaverClosesWithoutPrompt)
{
    // A password is stored here, yet only the switch decides whether the prompt comes up.
    RunResult r = runProtected(iniWith("0", storedForm("secret")), attempt);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.traceHas("dialog2001"));
}

TEST(CloseGate, ProtectedWithoutStoredPasswordAcceptsAnEmptyEntry)
{
    RunResult r = runProtected(iniWith("1", ""), attempt + "key Enter\n");
    EXPECT_TRUE(r.traceHas("S dialog2001 WM_INITDIALOG"));
    EXPECT_EQ(r.status, 0);
}

// Both texts are in plain form; the test encodes the stored one before writing it to control.ini.
struct TypedCase {
    std::string stored;
    std::string typed;
    bool right;
};

class PasswordPrompt : public testing::TestWithParam<TypedCase> {};

TEST_P(PasswordPrompt, RightPasswordEndsTheSaverWrongOneShowsTheNotice)
{
    // With the right password the saver is gone after the first Enter, and the rest of the script
    // has nothing left to act on.
    const TypedCase &c = GetParam();
    // After a wrong password the notice is dismissed with Enter and the saver goes on.
    RunResult r = runProtected(iniWith("1", storedForm(c.stored)), attempt + "type " + c.typed +
                                                                          "\nkey Enter\nwait 300\nkey Enter\nwait 500\n");
    if (c.right) {
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(r.traceHas("dialog2002"));
    } else {
        EXPECT_EQ(r.status, 124);
        EXPECT_TRUE(r.traceHas("S dialog2002 WM_INITDIALOG"));
        EXPECT_TRUE(r.traceHas("P WindowsScreenSaverClass WM_TIMER")); // still snowing afterwards
    }
}

// Case does not matter, but one character too few or too many does, and an empty stored password
// does not let just anything in. In the last case 25 characters are typed against 20 stored: the
// entry still matches, so what goes beyond the twentieth does not count.
INSTANTIATE_TEST_SUITE_P(Cases, PasswordPrompt,
                         testing::Values(TypedCase{"secret", "secret", true}, TypedCase{"secret", "SeCrEt", true},
                                         TypedCase{"secret", "secre", false}, TypedCase{"secret", "secrets", false},
                                         TypedCase{"", "x", false},
                                         TypedCase{"abcdefghijklmnopqrst", "abcdefghijklmnopqrstuvwxy", true}));

TEST(CloseGate, WrongPasswordThenALaterAttemptOpensAFreshPrompt)
{
    // The first Enter submits the wrong password, the second dismisses the notice, and key A is a
    // new attempt. Status 0 shows that the second prompt works as well as the first.
    RunResult r = runProtected(iniWith("1", storedForm("pw")),
                               attempt + "type nope\nkey Enter\nwait 200\nkey Enter\nwait 500\nkey A\nwait 200\n"
                                         "type pw\nkey Enter\n");
    // The prompt, the notice over it, and after both have gone a prompt of its own.
    EXPECT_TRUE(matchesSequence(e2e::grep(r.trace, "WM_INITDIALOG"),
                                {{"S dialog2001 WM_INITDIALOG"}, {"= dialog2001 WM_INITDIALOG"},
                                 {"S dialog2002 WM_INITDIALOG"}, {"= dialog2002 WM_INITDIALOG"},
                                 {"S dialog2001 WM_INITDIALOG"}, {"= dialog2001 WM_INITDIALOG"}}));
    EXPECT_EQ(r.status, 0);
}

TEST(CloseGate, EscCancelsThePromptWithoutNotice)
{
    // The prompt is gone after Esc but the saver is not: it runs on to its time limit.
    RunResult r = runProtected(iniWith("1", storedForm("pw")), attempt + "key Esc\nwait 500\n");
    EXPECT_EQ(r.status, 124);
    EXPECT_TRUE(r.traceHas("S dialog2001 WM_INITDIALOG"));
    EXPECT_FALSE(r.traceHas("dialog2002"));
}

TEST(CloseGate, CloseInThePromptIsSwallowed)
{
    RunResult r = runProtected(iniWith("1", storedForm("pw")), attempt + "key Alt+F4\nwait 300\ntype pw\nkey Enter\n");
    // F060 is SC_CLOSE, which Alt+F4 sends. The count below makes sure that the password goes into
    // the first prompt and not into a new one.
    EXPECT_TRUE(matchesSequence(e2e::grep(r.trace, "dialog2001 WM_SYSCOMMAND"),
                                {{"S dialog2001 WM_SYSCOMMAND F060"}, {"= dialog2001 WM_SYSCOMMAND 0"}}));
    EXPECT_EQ(r.traceCount("S dialog2001 WM_INITDIALOG"), 1);
    EXPECT_EQ(r.status, 0); // the same prompt was still there to take the password
}

TEST(CloseGate, SnowKeepsFallingAroundThePrompt)
{
    support::TempDir shots;
    std::string a = (shots / "a.png").string(), b = (shots / "b.png").string();
    // The waits add up to 1200 ms, so both pictures are taken before the 2000 ms limit. No
    // password is typed, which keeps the prompt open in both.
    RunResult r = runProtected(iniWith("1", storedForm("pw")),
                               attempt + "wait 300\nsnapshot " + a + "\nwait 600\nsnapshot " + b + "\n", 2000);
    EXPECT_EQ(r.status, 124);
    int w, h, w2, h2;
    std::vector<uint32_t> pa, pb;
    std::string error;
    ASSERT_TRUE(platform::readPng(a, w, h, pa, error)) << error;
    ASSERT_TRUE(platform::readPng(b, w2, h2, pb, error)) << error;
    // The prompt is centred: find its box as the area that is neither black nor white in the first picture.
    int left = w, top = h, right = 0, bottom = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = pa[std::size_t(y) * w + x];
            if (p != 0 && p != 0xFFFFFF) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    ASSERT_LT(left, right);
    // Snow outside has to move between the pictures, while no flake may be painted over the
    // prompt, whose own contents do not change.
    bool insideSame = true, outsideDiffers = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool inside = x >= left && x <= right && y >= top && y <= bottom;
            bool same = pa[std::size_t(y) * w + x] == pb[std::size_t(y) * w + x];
            if (inside && !same) insideSame = false;
            if (!inside && !same) outsideDiffers = true;
        }
    EXPECT_TRUE(insideSame);
    EXPECT_TRUE(outsideDiffers);
}

TEST(PasswordRoundTrip, SetThroughTheDialogsThenEndTheSaverWithIt)
{
    support::TempDir dir;
    FrimaRun configure;
    configure.windir = dir.path();
    configure.options = {"--for", "20000"};
    configure.saverArgs = {"/c"};
    // Turn protection on, open Set Password..., type the new password twice, OK, then OK.
    configure.script = "wait 200\nclick #113\nclick #112\nwait 200\ntype Snow Day\nkey Tab\ntype snow day\n"
                       "key Enter\nwait 200\nclick #1\n";
    // The two entries differ in case and are still accepted as equal. Enter closes only the
    // password dialog; the click on #1 then confirms the configuration itself.
    RunResult set = configure.run();
    ASSERT_EQ(set.status, 1) << set.err;
    std::string ini = support::readFile(dir / "control.ini");
    EXPECT_NE(ini.find("PWProtected=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Password=" + storedForm("Snow Day") + "\r\n"), std::string::npos);

    // A new process that shares only the settings folder with the first, so the password can reach
    // it through control.ini alone.
    FrimaRun right;
    right.windir = dir.path();
    right.options = {"--for", "20000"};
    right.saverArgs = {"/s"};
    right.script = attempt + "type snow day\nkey Enter\n";
    EXPECT_EQ(right.run().status, 0);

    FrimaRun wrong = right;
    wrong.script = attempt + "type snow night\nkey Enter\nwait 200\nkey Enter\nwait 500\n";
    EXPECT_EQ(wrong.run().status, 124);
}

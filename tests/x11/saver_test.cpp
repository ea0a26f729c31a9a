// Saver mode on a real X server: the window over the whole display, the
// hidden cursor, the grabs, the ways it ends, and what it shows.
#include <gtest/gtest.h>

#include <signal.h>
#include <X11/Xatom.h>
#ifdef FRIMA_TEST_XFIXES
#include <X11/extensions/Xfixes.h>
#endif

#include <regex>
#include <thread>

#include "x_harness.h"

using namespace x11test;

namespace {

// Runs the saver on Xvfb servers and judges it from outside, by its window, the pixels on the
// display, the keys another window receives and its exit status. A fixture test calls start()
// first, which creates the server and records its size, then launches the program and waits in
// saverWindow() for a window of that size. Input goes in through xdotool, and the run ends by that
// input or by SIGTERM, with status 0 expected either way. The last test uses no server: it checks
// the error when no display can be opened.
class SaverTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from this helper only, not from the test that called it. Callers
    // therefore check IsSkipped() straight after and return; without that they would go on with a
    // server that is null or failed to start.
    void start(int width, int height)
    {
        if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        server_ = std::make_unique<XvfbServer>(width, height);
        if (!server_->ok()) GTEST_SKIP() << server_->failure();
        width_ = width;
        height_ = height;
    }

    // Valid only after start() has succeeded, since server_ is null before that and after a reset.
    Display *display() { return server_->display(); }

    // The override-redirect window over the whole display.
    std::optional<WindowInfo> findSaverWindow()
    {
        // Matches on size and override_redirect but not on position, so a saver of the right size
        // in the wrong place is still found. CoversTheDisplayAboveAllWindows checks the position
        // itself.
        for (const WindowInfo &w : mappedTopLevels(display()))
            if (w.attributes.override_redirect && w.attributes.width == width_ && w.attributes.height == height_)
                return w;
        return std::nullopt;
    }

    // The same, once it is up.
    std::optional<WindowInfo> saverWindow()
    {
        std::optional<WindowInfo> found;
        // The lambda stores each look in found, so the result outlives the polling. After 5 s
        // without a match found is still empty, and the callers' ASSERT_TRUE reports it with the
        // program's stderr.
        eventually([&] { return (found = findSaverWindow()).has_value(); }, 5s);
        return found;
    }

    // xdotool works through the XTEST extension, as a user's devices would.
    void xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), findProgram("xdotool").string());
        // A failed assertion leaves this helper only; the calling test is marked as failed but
        // runs on.
        ASSERT_EQ(runCommand(args, {"DISPLAY=" + server_->name()}), 0) << "xdotool failed";
    }

    bool haveXdotool() { return !findProgram("xdotool").empty(); }

    std::unique_ptr<XvfbServer> server_;
    TempDir dir_;
    // The display size findSaverWindow() compares with, set by start() once the server is up.
    int width_ = 0, height_ = 0;
};

// Stops at the first pixel of another colour, so white is a full count only when the result is
// true. For 0, 0xFFFFFF, 0 it returns true with white at 1; an all-black screen also returns true,
// which is why the caller checks white separately.
bool onlyBlackAndWhite(const std::vector<uint32_t> &pixels, int &white)
{
    white = 0;
    for (uint32_t p : pixels) {
        if (p == 0xFFFFFF)
            ++white;
        else if (p != 0)
            return false;
    }
    return true;
}

} // namespace

TEST_F(SaverTest, CoversTheDisplayAboveAllWindows)
{
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        start(w, h);
        if (IsSkipped()) return;
        // Held by pointer so that it can be destroyed before the server whose connection it uses.
        // It is mapped before the saver starts, giving the saver something to cover.
        auto other = std::make_unique<TestWindow>(display(), 10, 10, 200, 100, 0xFF0000, 0);
        auto frima = startFrima(*server_, dir_, {"/s"});
        auto saver = saverWindow();
        ASSERT_TRUE(saver) << frima->stderrText();
        EXPECT_EQ(saver->attributes.x, 0);
        EXPECT_EQ(saver->attributes.y, 0);
        EXPECT_EQ(saver->attributes.border_width, 0);
        EXPECT_EQ(mappedTopLevels(display()).back().id, saver->id) << "not the top window";
        // No window manager decorations to ask for: it is not the window manager's.
        EXPECT_TRUE(saver->attributes.override_redirect);
        frima->signal(SIGTERM);
        EXPECT_EQ(frima->waitFor(5s), 0);
        other.reset();
        // Ends this server before the next round; start() alone would build the new one while the
        // old still ran, because the assignment comes after the construction.
        server_.reset();
    }
}

#ifdef FRIMA_TEST_XFIXES
TEST_F(SaverTest, HidesTheCursor)
{
    start(1024, 768);
    if (IsSkipped()) return;
    int eventBase, errorBase;
    if (!XFixesQueryExtension(display(), &eventBase, &errorBase)) GTEST_SKIP() << "no XFIXES on the test server";
    // Cursor pixels are ARGB, so the shift leaves the alpha: 0xFF000000 gives 255 and counts as
    // seen, though black, while 0 is fully transparent. A missing image counts as visible, so a
    // failed request cannot pass for a hidden cursor.
    auto visibleCursor = [&] {
        XFixesCursorImage *c = XFixesGetCursorImage(display());
        if (!c) return true;
        bool seen = false;
        for (int i = 0; i < c->width * c->height; ++i) seen = seen || (c->pixels[i] >> 24) != 0;
        XFree(c);
        return seen;
    };
    auto frima = startFrima(*server_, dir_, {"/s"});
    ASSERT_TRUE(saverWindow()) << frima->stderrText();
    EXPECT_TRUE(eventually([&] { return !visibleCursor(); }, 2s)) << "the pointer shows over the saver";
    frima->signal(SIGTERM);
    EXPECT_EQ(frima->waitFor(5s), 0);
}
#endif

TEST_F(SaverTest, EndsOnInput)
{
    struct Case {
        const char *name;
        std::vector<std::vector<std::string>> input;
    } cases[] = {
        {"mouse movement of more than 3 pixels", {{"mousemove", "100", "100"}, {"mousemove", "300", "200"}}},
        {"key", {{"key", "a"}}},
        {"click", {{"click", "1"}}},
    };
    start(1024, 768);
    if (IsSkipped()) return;
    if (!haveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto frima = startFrima(*server_, dir, {"/s"});
        ASSERT_TRUE(saverWindow()) << frima->stderrText();
        for (const auto &command : c.input) {
            xdotool(command);
            std::this_thread::sleep_for(200ms); // each its own event, as a user's hand makes them
        }
        EXPECT_EQ(frima->waitFor(5s), 0) << frima->stderrText();
        // The server may drop the window a little after the process exits. Waiting for that keeps
        // the next case from taking the old window for its own saver's.
        EXPECT_TRUE(eventually([&] { return !findSaverWindow().has_value(); }, 2s));
    }
}

TEST_F(SaverTest, SmallMovementKeepsItRunning)
{
    start(1024, 768);
    if (IsSkipped()) return;
    if (!haveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    auto frima = startFrima(*server_, dir_, {"/s"});
    ASSERT_TRUE(saverWindow()) << frima->stderrText();
    // This first move may be a long jump from wherever the pointer was, and must not end the
    // saver. The second goes 2 pixels across and 1 down from it.
    xdotool({"mousemove", "500", "500"});
    std::this_thread::sleep_for(200ms);
    xdotool({"mousemove", "502", "501"});
    EXPECT_FALSE(frima->waitFor(1s)) << "3 pixels ended the saver";
    frima->signal(SIGTERM);
    EXPECT_EQ(frima->waitFor(5s), 0);
}

TEST_F(SaverTest, ShowsOnlyBlackAndWhiteBeforeThePlow)
{
    struct Case {
        int width, height;
        const char *sharedMemory; // FRIMA_X11_NO_SHM=1: one-bit images through the socket
    } cases[] = {{1024, 768, "FRIMA_X11_NO_SHM=0"}, {1920, 1080, "FRIMA_X11_NO_SHM=0"},
                 {1920, 1080, "FRIMA_X11_NO_SHM=1"}};
    for (auto [w, h, sharedMemory] : cases) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + sharedMemory);
        start(w, h);
        if (IsSkipped()) return;
        auto frima = startFrima(*server_, dir_, {"/s"}, {sharedMemory});
        ASSERT_TRUE(saverWindow()) << frima->stderrText();
        std::this_thread::sleep_for(2s);
        std::vector<uint32_t> pixels = pixelsOf(display(), DefaultRootWindow(display()), 0, 0, w, h);
        // Must stop the test on a mismatch, as the loops below index pixels by w and h.
        ASSERT_EQ(pixels.size(), std::size_t(w) * h);
        int white = 0;
        EXPECT_TRUE(onlyBlackAndWhite(pixels, white));
        EXPECT_GT(white, 0) << "no snow after 2 s";
        // Each screen pixel is a square of display pixels of one colour.
        const int scale = w >= 1280 && h >= 960 ? 2 : 1;
        // Counts pixels that differ from the top left one of their square. At 1920x1080 scale is
        // 2, and k = 3 gives row 3 / 2 = 1 and column 3 % 2 = 1, the lower right pixel. At
        // 1024x768 scale is 1, so each pixel is compared with itself and the count is 0.
        int ragged = 0;
        for (int y = 0; y + scale <= h; y += scale)
            for (int x = 0; x + scale <= w; x += scale)
                for (int k = 0; k < scale * scale; ++k)
                    ragged += pixels[std::size_t(y + k / scale) * w + x + k % scale] != pixels[std::size_t(y) * w + x];
        EXPECT_EQ(ragged, 0);
        frima->signal(SIGTERM);
        EXPECT_EQ(frima->waitFor(5s), 0);
        server_.reset();
    }
}

TEST_F(SaverTest, GrabsTheKeyboard)
{
    start(1024, 768);
    if (IsSkipped()) return;
    if (!haveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    // Unprotected the first key ends the saver; protected, it stays up
    // behind its prompt while the rest is typed.
    for (bool protect : {false, true}) {
        SCOPED_TRACE(protect ? "protected" : "not protected");
        TempDir dir;
        writeControlIni(dir, std::string("[ScreenSaver.Glimmets]\nPWProtected=") + (protect ? "1" : "0") + "\n");
        TestWindow other(display(), 100, 100, 300, 200, 0x0000FF, KeyPressMask);
        other.focus();
        // Shows that the window does receive keys while no saver runs; otherwise an unchanged
        // count later would prove nothing.
        xdotool({"key", "x"});
        ASSERT_TRUE(eventually([&] { return other.count(KeyPress) > 0; }, 2s)) << "the test's window gets no keys";
        const int before = other.count(KeyPress);

        auto frima = startFrima(*server_, dir, {"/s"});
        ASSERT_TRUE(saverWindow()) << frima->stderrText();
        other.focus(); // even with the focus taken back
        for (const char *key : {"s", "e", "c", "r", "e", "t", "Return"}) {
            // Once the unprotected saver has ended, further keys would rightly reach the focused
            // window and spoil the count.
            if (!frima->running()) break;
            xdotool({"key", key});
            std::this_thread::sleep_for(100ms);
        }
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(other.count(KeyPress), before) << "another program saw keys typed over the saver";
        if (!protect) {
            // Waited for before SIGTERM is sent, so that the exit is the key's doing and not the
            // signal's.
            EXPECT_EQ(frima->waitFor(5s), 0);
        }
        frima->signal(SIGTERM);
        EXPECT_EQ(frima->waitFor(5s), 0);
    }
}

TEST_F(SaverTest, TakesTheGrabOnceAnotherProgramLetsGo)
{
    start(1024, 768);
    if (IsSkipped()) return;
    if (!haveXdotool()) GTEST_SKIP() << "xdotool is not installed";
    TestWindow other(display(), 100, 100, 300, 200, 0x0000FF, KeyPressMask);
    // Taken before the saver starts, so its grab cannot succeed until the release below.
    ASSERT_EQ(XGrabKeyboard(display(), other.id(), False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XSync(display(), False);
    auto frima = startFrima(*server_, dir_, {"/s"});
    ASSERT_TRUE(saverWindow()) << frima->stderrText();
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(frima->running()) << "gave up while another program held the keyboard";
    XUngrabKeyboard(display(), CurrentTime);
    other.focus(); // without the saver's grab the key would come here
    // Time for the saver to try its grab again. The key is sent once, so a saver that had not
    // retried by then would miss it and the test would fail.
    std::this_thread::sleep_for(400ms);
    const int before = other.count(KeyPress);
    xdotool({"key", "a"});
    // The exit shows that the saver got the key; the unchanged count below shows that the other
    // window did not.
    EXPECT_EQ(frima->waitFor(5s), 0) << frima->stderrText();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(other.count(KeyPress), before);
}

TEST_F(SaverTest, SendsOnlyWhatChanged)
{
    start(1024, 768);
    if (IsSkipped()) return;
    auto frima = startFrima(*server_, dir_, {"/s"}, {"FRIMA_X11_STATS=1"});
    ASSERT_TRUE(saverWindow()) << frima->stderrText();
    std::this_thread::sleep_for(2s);
    frima->signal(SIGTERM);
    ASSERT_EQ(frima->waitFor(5s), 0);
    std::smatch m;
    // Kept in a variable because the matches in m point into this string.
    std::string err = frima->stderrText();
    ASSERT_TRUE(std::regex_search(err, m, std::regex(R"(presents (\d+) \(whole screen (\d+)\).*per present (\d+))")))
        << err;
    EXPECT_GT(std::stoull(m[1]), 10u);
    // Only the first showing has the whole screen to send (all of it is new).
    EXPECT_LE(std::stoull(m[2]), 1u);
    // A whole frame is 3 MB; the flakes' steps are a small part of it.
    EXPECT_LT(std::stoull(m[3]), 1024ull * 768 * 4 / 10);
}

TEST(NoDisplay, SaysWhatIsMissing)
{
    TempDir dir;
    struct Case {
        const char *display;
        // The display that cannot be opened must be named in the message, while the entry without
        // a value must be reported as an unset variable.
        const char *mentions;
    } cases[] = {{"DISPLAY=:7391", "':7391'"}, {"DISPLAY", "DISPLAY is not set"}};
    for (const Case &c : cases) {
        std::filesystem::create_directories(dir / "windows");
        // XDG_RUNTIME_DIR leads to the test's own directory, so nothing from the session running
        // the tests is found through it.
        Child frima({FRIMA_EXE, "--windir", (dir / "windows").string(), "/s"},
                    {c.display, "XDG_RUNTIME_DIR=" + dir.path().string()}, dir.path());
        EXPECT_EQ(frima.waitFor(10s), 2);
        std::string err = frima.stderrText();
        EXPECT_NE(err.find("frima: cannot open the X display"), std::string::npos) << err;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
        EXPECT_NE(err.find("--headless"), std::string::npos) << err;
        // One newline means the whole message is a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

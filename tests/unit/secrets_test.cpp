// The one home of secret wiping: wiped buffers, texts and event lists, the
// guard that wipes when a scope ends, and the text kept in locked pages.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "core/backend.h"
#include "core/secrets/secure_text.h"
#include "core/secrets/wipe.h"

using namespace platform;

namespace {

// Kilobytes of the process's memory locked out of swap.
long lockedKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST(SecureText, LivesInLockedPages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer makes mlock do nothing";
#endif
    rlimit limit{};
    getrlimit(RLIMIT_MEMLOCK, &limit);
    if (geteuid() != 0 && limit.rlim_cur < 64 * 1024) GTEST_SKIP() << "the limits allow no locked memory";
    const long before = lockedKilobytes();
    if (before < 0) GTEST_SKIP() << "no VmLck in /proc/self/status";
    {
        SecureText t;
        t.assign("a password");
        EXPECT_GT(lockedKilobytes(), before);
    }
    EXPECT_EQ(lockedKilobytes(), before); // given back, wiped, when the text goes
}

TEST(SecureText, KeepsItsTextThroughEdits)
{
    SecureText t;
    t.assign("hello");
    const std::string more = " world, and more text than the first pages hold" + std::string(9000, '.');
    t.insert(5, more);
    t.erase(0, 6);
    t.insert(0, "<");
    EXPECT_EQ(t.view(), "<" + more.substr(1));
    t.erase(6, 100000);
    EXPECT_EQ(t.view(), "<world");
    t.clear();
    EXPECT_TRUE(t.empty());
    char buffer[4] = {'a', 'b', 'c', 'd'};
    wipe(buffer, sizeof buffer);
    for (char c : buffer) EXPECT_EQ(c, 0);
    std::string text = "a text long enough to live outside the string itself";
    wipe(text);
    EXPECT_TRUE(text.empty());
    for (std::size_t i = 0; i < text.capacity(); ++i) EXPECT_EQ(text.data()[i], 0);
}

// Whether every byte of the storage is zero.
bool allZero(const void *memory, std::size_t bytes)
{
    const auto *p = static_cast<const unsigned char *>(memory);
    for (std::size_t i = 0; i < bytes; ++i)
        if (p[i]) return false;
    return true;
}

TEST(Wipe, ClearsEventsAndEmptiesEventListsAndOptionalTexts)
{
    const InputEvent key{InputEvent::Kind::KeyDown, Point{4, 5}, 0, 'P', 'p', true, 7};
    InputEvent one = key;
    wipeObject(one);
    EXPECT_TRUE(allZero(&one, sizeof one));

    std::vector<InputEvent> events(3, key);
    const InputEvent *storage = events.data();
    wipe(events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(allZero(storage, 3 * sizeof(InputEvent))); // clear keeps the storage, so it can be read

    // A short text lives inside the string, so inside the optional's own
    // storage, which stays to be read once the text is gone.
    std::optional<std::string> value = std::string("pass");
    wipe(value);
    EXPECT_FALSE(value);
    const auto *inPlace = reinterpret_cast<const char *>(&value);
    EXPECT_EQ(std::string_view(inPlace, sizeof value).find("pass"), std::string_view::npos);
    wipe(value); // nothing there: nothing to do
}

// The guard wipes however the scope ends, and before what it wipes goes.
TEST(WipeOnExit, WipesAtTheEndOfTheScopeOnEveryPath)
{
    char buffer[8] = "secret";
    std::string text(40, 's');
    std::vector<char> chars(5, 'c');
    const char *textStorage = text.data();
    const auto leave = [&](bool throwing) {
        const WipeOnExit wipeBuffer(buffer);
        const WipeOnExit wipeText(text);
        const WipeOnExit wipeChars(chars);
        if (throwing) throw std::runtime_error("gone");
    };
    for (const bool throwing : {false, true}) {
        SCOPED_TRACE(throwing ? "left by an exception" : "left normally");
        std::strcpy(buffer, "secret");
        text.assign(40, 's');
        chars.assign(5, 'c');
        if (throwing)
            EXPECT_THROW(leave(true), std::runtime_error);
        else
            leave(false);
        EXPECT_TRUE(allZero(buffer, sizeof buffer));
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(text.data(), textStorage); // the same storage, wiped in place
        EXPECT_TRUE(allZero(text.data(), text.capacity()));
        EXPECT_TRUE(chars.empty());
        EXPECT_TRUE(allZero(chars.data(), 5));
    }
}

} // namespace

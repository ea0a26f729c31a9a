// The ordered message-sequence comparison the tests check message order with:
// order, optional entries, and lines left over or missing.
#include <gtest/gtest.h>

#include "message_sequence.h"

using support::Expected;
using support::matchesSequence;
using support::optional;

namespace {

// One row: the recorded lines in full, the entries they are held against, and the verdict wanted.
// An entry gives only the message name, so {"WM_SIZE"} has to match a line such as "S a WM_SIZE"
// by a part of it.
struct SequenceCase {
    const char *name;
    std::vector<std::string> lines;
    std::vector<Expected> expected;
    bool matches;
};

const SequenceCase kCases[] = {
    {"in order", {"S a WM_CREATE", "S a WM_SIZE", "P a WM_PAINT"}, {{"WM_CREATE"}, {"WM_SIZE"}, {"WM_PAINT"}}, true},
    {"out of order", {"S a WM_SIZE", "S a WM_CREATE"}, {{"WM_CREATE"}, {"WM_SIZE"}}, false},
    {"a line left over", {"S a WM_CREATE", "S a WM_SIZE"}, {{"WM_CREATE"}}, false},
    {"an entry missing", {"S a WM_CREATE"}, {{"WM_CREATE"}, {"WM_SIZE"}}, false},
    {"optional entry there", {"S a WM_CREATE", "S a WM_MOVE", "S a WM_SIZE"},
     {{"WM_CREATE"}, optional("WM_MOVE"), {"WM_SIZE"}}, true},
    {"optional entry missing", {"S a WM_CREATE", "S a WM_SIZE"}, {{"WM_CREATE"}, optional("WM_MOVE"), {"WM_SIZE"}}, true},
    {"optional entry in the wrong place", {"S a WM_MOVE", "S a WM_CREATE", "S a WM_SIZE"},
     {{"WM_CREATE"}, optional("WM_MOVE"), {"WM_SIZE"}}, false},
    // The line belongs to the required entry, not to the optional one before it.
    {"optional entry like the next one", {"S a WM_TIMER"}, {optional("WM_TIMER"), {"WM_TIMER"}}, true},
    {"optional entries at the end", {"S a WM_CREATE"}, {{"WM_CREATE"}, optional("WM_SIZE"), optional("WM_MOVE")}, true},
    {"nothing expected, nothing there", {}, {}, true},
    {"nothing expected, a line there", {"S a WM_CREATE"}, {}, false},
};

TEST(MessageSequence, ComparesInOrderWithOptionalEntries)
{
    for (const SequenceCase &c : kCases) {
        SCOPED_TRACE(c.name);
        // The explicit bool drops the result's own report, so a row that wants a mismatch can be
        // compared with false like the others. EXPECT_EQ lets the later rows run after a failing
        // one.
        EXPECT_EQ(bool(matchesSequence(c.lines, c.expected)), c.matches);
    }
}

TEST(MessageSequence, FailureShowsWhereTheLinesDiffer)
{
    ::testing::AssertionResult r = matchesSequence({"S a WM_CREATE", "S a WM_PAINT"}, {{"WM_CREATE"}, {"WM_SIZE"}});
    ASSERT_FALSE(r);
    const std::string report = r.message();
    EXPECT_NE(report.find("after line 1"), std::string::npos) << report;
    EXPECT_NE(report.find("> S a WM_PAINT"), std::string::npos) << report;
}

} // namespace

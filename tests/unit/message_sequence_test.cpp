// The ordered message-sequence comparison the tests check message order with:
// order, optional entries, and lines left over or missing; for tables of
// messages also how each came and its parameters.
#include <gtest/gtest.h>

#include <windows.h>

#include "message_sequence.h"

using support::Expected;
using support::matchesSequence;
using support::optional;

namespace {

// Literal trace lines stand in for a running program here, so no window is created. SequenceCase
// rows go to matchesSequence as raw lines with text fragments to find in them. The MessageTable
// tests instead turn lines into TracedMessage values with tracedMessages and pass those to
// matchesMessages or catchesDropsAndSwaps. Both the verdict of a comparison and the text it
// reports on failure are checked.
struct SequenceCase {
    const char *name;
    std::vector<std::string> lines;
    std::vector<Expected> expected;
    bool matches;
};

// A fragment names just the message, so "WM_CREATE" accepts "S a WM_CREATE". An optional entry may
// be passed over but keeps its place: with WM_MOVE first, the required WM_CREATE meets the wrong
// line and the row fails.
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
        // All rows share one EXPECT, so the name tells which row failed.
        SCOPED_TRACE(c.name);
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

// --- Tables of messages ------------------------------------------------------

using namespace support::msg;
namespace msg = support::msg; // msg::optional, beside the fragments' optional()

// Six lines give four messages: the "=" and "#" lines are dropped, and the indentation before "S
// b" does not matter. "* *" marks a message traced without parameters.
const std::vector<std::string> kTrace = {
    "S a WM_CREATE 0000 00001234", "= a WM_CREATE 0", "# an event", "  S b WM_SIZE 0000 00280032",
    "P a WM_PAINT 0000 00000000",  "S a WM_KEYDOWN * *",
};

TEST(MessageTable, TraceLinesBecomeMessages)
{
    std::vector<TracedMessage> all = tracedMessages(kTrace);
    // Must stop the test on failure, since all[3] is read below.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1].text(), "S b WM_SIZE 0000 00280032");
    EXPECT_EQ(all[2].how, 'P');
    EXPECT_FALSE(all[3].hasParams);
    // The name list keeps only the messages of those windows, here the one WM_SIZE of b.
    EXPECT_EQ(tracedMessages(kTrace, {"b"}).size(), 1u);
}

TEST(MessageTable, ComparesMessageHowParametersAndWindow)
{
    const std::vector<TracedMessage> m = tracedMessages(kTrace);
    struct Case {
        const char *name;
        // Columns left out accept anything. MAKELPARAM(50, 40) puts 50 (0x32) in the low word and
        // 40 (0x28) in the high one, giving the traced 00280032; with the two exchanged it is
        // 00320028 and the row must fail. A wParam of 0 is a demand too, which WM_KEYDOWN, having
        // no parameters, does not meet.
        std::vector<ExpectedMessage> table;
        bool matches;
    } cases[] = {
        {"all named", {{WM_CREATE, sent, 0, 0x1234, "a"}, {WM_SIZE, sent, 0, MAKELPARAM(50, 40), "b"},
                       {WM_PAINT, posted, 0, 0}, {WM_KEYDOWN, sent}}, true},
        {"any parameter", {{WM_CREATE}, {WM_SIZE, 0, any, any}, {WM_PAINT}, {WM_KEYDOWN}}, true},
        {"sent, not posted", {{WM_CREATE}, {WM_SIZE}, {WM_PAINT, sent}, {WM_KEYDOWN}}, false},
        {"posted, not sent", {{WM_CREATE, posted}, {WM_SIZE}, {WM_PAINT}, {WM_KEYDOWN}}, false},
        {"other wParam", {{WM_CREATE, sent, 1}, {WM_SIZE}, {WM_PAINT}, {WM_KEYDOWN}}, false},
        {"other lParam", {{WM_CREATE}, {WM_SIZE, sent, 0, MAKELPARAM(40, 50)}, {WM_PAINT}, {WM_KEYDOWN}}, false},
        {"keys carry no parameters", {{WM_CREATE}, {WM_SIZE}, {WM_PAINT}, {WM_KEYDOWN, sent, 0}}, false},
        {"other window", {{WM_CREATE, sent, any, any, "b"}, {WM_SIZE}, {WM_PAINT}, {WM_KEYDOWN}}, false},
        {"optional there and missing",
         {{WM_CREATE}, {WM_MOVE, msg::optional}, {WM_SIZE}, {WM_PAINT, msg::optional}, {WM_KEYDOWN}}, true},
        {"message left over", {{WM_CREATE}, {WM_SIZE}, {WM_PAINT}}, false},
        {"traded", {{WM_SIZE}, {WM_CREATE}, {WM_PAINT}, {WM_KEYDOWN}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bool(matchesMessages(m, c.table)), c.matches);
    }
}

TEST(MessageTable, FailureShowsBothSequences)
{
    ::testing::AssertionResult r = matchesMessages(tracedMessages(kTrace), {{WM_CREATE}, {WM_MOVE, sent, 0, 7}});
    ASSERT_FALSE(r);
    const std::string report = r.message();
    EXPECT_NE(report.find("after message 1"), std::string::npos) << report;
    // The table is printed in the trace's layout: "S|P" where sent or posted is left open, "*" for
    // an unnamed window, "any" for a free parameter, and 7 as eight hex digits.
    EXPECT_NE(report.find("  S|P * WM_CREATE any any\n  S * WM_MOVE 0000 00000007\n"), std::string::npos) << report;
    EXPECT_NE(report.find("> S b WM_SIZE 0000 00280032"), std::string::npos) << report;
}

// A table too loose to notice a dropped or traded message fails its own test.
TEST(MessageTable, LooseTablesAreCaught)
{
    const std::vector<TracedMessage> m = tracedMessages({"S a WM_CREATE 0000 00000000", "S a WM_SIZE 0000 00000000",
                                                         "S a WM_SIZE 0000 00000000", "S a WM_MOVE 0000 00000000"});
    // Trading the two equal WM_SIZE messages yields the same sequence, so that is not held against
    // the table.
    EXPECT_TRUE(catchesDropsAndSwaps(m, {{WM_CREATE}, {WM_SIZE}, {WM_SIZE}, {WM_MOVE}}));
    // One WM_SIZE may go without notice.
    EXPECT_FALSE(catchesDropsAndSwaps(m, {{WM_CREATE}, {WM_SIZE, msg::optional}, {WM_SIZE}, {WM_MOVE}}));
    // WM_SIZE may come before or after WM_MOVE.
    const std::vector<TracedMessage> three = {m[0], m[1], m[3]};
    EXPECT_TRUE(catchesDropsAndSwaps(three, {{WM_CREATE}, {WM_SIZE}, {WM_MOVE}}));
    // The table matches as it stands, but also without WM_SIZE, and with WM_MOVE before WM_SIZE
    // through its last entry.
    EXPECT_FALSE(
        catchesDropsAndSwaps(three, {{WM_CREATE}, {WM_SIZE, msg::optional}, {WM_MOVE}, {WM_SIZE, msg::optional}}));
    EXPECT_FALSE(catchesDropsAndSwaps(m, {{WM_CREATE}, {WM_SIZE}})); // does not match at all
}

} // namespace

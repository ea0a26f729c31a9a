// Message order as an expected sequence, compared in order with expected
// entries some of which may be missing; a failure shows both sides.  Two
// forms: fragments of text lines (a trace, or any log), and tables of
// messages ({message, sent|posted|optional, wParam, lParam}) matched against
// the messages USER's trace shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace support {

struct Expected {
    std::string fragment; // a part of the line that stands for this entry
    bool optional = false;
};

// An entry that may be missing from the lines.
inline Expected optional(std::string fragment)
{
    return {std::move(fragment), true};
}

// Success when the lines are, in order, exactly the expected entries: each
// line holds the fragment of its entry, every entry that is not optional has
// its line, and no line is left over.  The failure shows both sides.
::testing::AssertionResult matchesSequence(const std::vector<std::string> &lines,
                                           const std::vector<Expected> &expected);

// --- Tables of messages ------------------------------------------------------

namespace msg {

// How an expected message arrives; neither sent nor posted: either way.
enum Flags : unsigned {
    sent = 1,     // a window procedure called by SendMessage (or USER itself)
    posted = 2,   // dispatched from the queue
    optional = 4, // may be missing
};

// A message parameter, or any value.
struct Param {
    constexpr Param(long v) : value(v) {}
    static constexpr Param anyValue()
    {
        Param p(0);
        p.any = true;
        return p;
    }
    long value;
    bool any = false;
};
inline constexpr Param any = Param::anyValue();

struct ExpectedMessage {
    unsigned message;
    unsigned flags = 0;
    Param wParam = any;
    Param lParam = any;
    const char *window = nullptr; // its name in the trace; null: any window
};

// A message as USER's trace shows it ("S window WM_NAME wParam lParam"):
// keyboard messages carry no parameters there.
struct TracedMessage {
    char how = 'S'; // 'S' sent, 'P' posted
    std::string window;
    std::string name;
    bool hasParams = true;
    unsigned long wParam = 0;
    unsigned long lParam = 0;
    std::string text() const;
};

// The messages of trace lines, leaving out results and events; only those of
// the named windows when any are named.
std::vector<TracedMessage> tracedMessages(const std::vector<std::string> &traceLines,
                                          const std::vector<std::string> &windows = {});

// Success when the messages are, in order, exactly the table's: the same
// message, how it came and the parameters it names, each entry that is not
// optional matched, no message left over.  The failure prints both sequences.
::testing::AssertionResult matchesMessages(const std::vector<TracedMessage> &messages,
                                           const std::vector<ExpectedMessage> &table);

// The table's own test: it matches the messages, and it stops matching when
// any message that a required entry stands for is dropped, or when two
// neighbouring messages that differ trade places.
::testing::AssertionResult catchesDropsAndSwaps(const std::vector<TracedMessage> &messages,
                                                const std::vector<ExpectedMessage> &table);

} // namespace msg
} // namespace support

// Message order as an expected sequence: the lines of a trace (or any log)
// compared in order with expected entries, some of which may be missing.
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

} // namespace support

/*
 * Searches recursively for a way to pair lines with entries, where each step either consumes a
 * line and an entry together or skips an optional entry. matchesSequence starts the search at the
 * first line and entry, and on failure marks in its report the furthest line reached.
 */
#include "message_sequence.h"

#include <algorithm>
#include <sstream>

namespace support {

namespace {

// Tries every way of leaving optional entries out (the sequences are short),
// and remembers how many lines the best attempt matched, for the report.
class Matcher {
public:
    Matcher(const std::vector<std::string> &lines, const std::vector<Expected> &expected)
        : lines_(lines), expected_(expected), tried_((lines.size() + 1) * (expected.size() + 1), false)
    {
    }

    bool match(std::size_t line, std::size_t entry)
    {
        matchedLines = std::max(matchedLines, line);
        if (entry == expected_.size()) return line == lines_.size();
        const std::size_t pair = line * (expected_.size() + 1) + entry;
        if (tried_[pair]) return false; // this pair failed before
        // Marking before the outcome is known works because a success returns straight to the top,
        // so a pair met again can only have failed.
        tried_[pair] = true;
        const Expected &e = expected_[entry];
        // Taking the line comes first and skipping is the fallback: for one line "A" and the
        // entries optional "A", "A", taking it leaves the second entry without a line, so the
        // first is skipped instead.
        if (line < lines_.size() && lines_[line].find(e.fragment) != std::string::npos && match(line + 1, entry + 1))
            return true;
        return e.optional && match(line, entry + 1);
    }

    std::size_t matchedLines = 0;

private:
    const std::vector<std::string> &lines_;
    const std::vector<Expected> &expected_;
    std::vector<bool> tried_;
};

} // namespace

::testing::AssertionResult matchesSequence(const std::vector<std::string> &lines,
                                           const std::vector<Expected> &expected)
{
    Matcher m(lines, expected);
    if (m.match(0, 0)) return ::testing::AssertionSuccess();
    std::ostringstream report;
    report << "the lines differ from the expected sequence after line " << m.matchedLines << "\nexpected:\n";
    for (const Expected &e : expected) report << (e.optional ? "  (optional) " : "  ") << e.fragment << "\n";
    report << "lines:\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        report << (i == m.matchedLines ? "> " : "  ") << lines[i] << "\n";
    if (m.matchedLines == lines.size()) report << "> (end)\n";
    return ::testing::AssertionFailure() << report.str();
}

} // namespace support

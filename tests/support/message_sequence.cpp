/*
 * Compares recorded lines or traced messages with an ordered list of expected entries, some of
 * which may be missing. A backtracking matcher knows only counts and two callbacks, so the text
 * form and the message form share it and differ in what makes a line fit an entry. Trace lines are
 * first parsed into messages, then matched against a table, and a failure prints both sides with a
 * mark where the best attempt stopped. The check on a table itself matches once, then edits copies
 * of the messages and expects each edited copy to fail.
 */
#include "message_sequence.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

#include "core/tracer.h"

namespace support {

namespace {

// Matches lines to entries in order, trying every way of leaving optional
// entries out (the sequences are short).  On success it knows which entry
// each line took; on failure how many lines the best attempt matched.
class Matcher {
public:
    using Fits = std::function<bool(std::size_t line, std::size_t entry)>;
    using Optional = std::function<bool(std::size_t entry)>;

    // The table of tried pairs has a row for the position after the last line, because entries are
    // still examined once the lines have run out.
    Matcher(std::size_t lines, std::size_t entries, Fits fits, Optional isOptional)
        : entryOf(lines, 0), lines_(lines), entries_(entries), fits_(std::move(fits)),
          optional_(std::move(isOptional)), tried_((lines + 1) * (entries + 1), false)
    {
    }

    // Call it once per object from outside: the first pair stays marked as tried, so with a
    // nonempty table a second call returns false even after a success.
    bool match(std::size_t line = 0, std::size_t entry = 0)
    {
        matchedLines = std::max(matchedLines, line);
        if (entry == entries_) return line == lines_;
        const std::size_t pair = line * (entries_ + 1) + entry;
        if (tried_[pair]) return false; // this pair failed before
        tried_[pair] = true;
        // Taking the entry is tried before leaving it out. With an optional A, a required A and
        // the single line A, the line first goes to entry 0, the required entry is then left
        // without a line, and the search comes back to give the line to entry 1.
        if (line < lines_ && fits_(line, entry) && match(line + 1, entry + 1)) {
            // Written only while a success unwinds, so abandoned attempts leave nothing here.
            entryOf[line] = entry;
            return true;
        }
        return optional_(entry) && match(line, entry + 1);
    }

    std::size_t matchedLines = 0;
    std::vector<std::size_t> entryOf; // after a match: the entry of each line

private:
    std::size_t lines_, entries_;
    Fits fits_;
    Optional optional_;
    std::vector<bool> tried_;
};

} // namespace

::testing::AssertionResult matchesSequence(const std::vector<std::string> &lines,
                                           const std::vector<Expected> &expected)
{
    Matcher m(
        lines.size(), expected.size(),
        [&](std::size_t l, std::size_t e) { return lines[l].find(expected[e].fragment) != std::string::npos; },
        [&](std::size_t e) { return expected[e].optional; });
    if (m.match()) return ::testing::AssertionSuccess();
    std::ostringstream report;
    report << "the lines differ from the expected sequence after line " << m.matchedLines << "\nexpected:\n";
    for (const Expected &e : expected) report << (e.optional ? "  (optional) " : "  ") << e.fragment << "\n";
    report << "lines:\n";
    for (std::size_t i = 0; i < lines.size(); ++i)
        report << (i == m.matchedLines ? "> " : "  ") << lines[i] << "\n";
    // Every line was taken, yet a required entry was still waiting for one.
    if (m.matchedLines == lines.size()) report << "> (end)\n";
    return ::testing::AssertionFailure() << report.str();
}

namespace msg {

namespace {

// The trace has to spell an unnamed message in this same hexadecimal form for fits to accept it.
std::string messageText(unsigned message)
{
    if (const char *name = platform::messageName(message)) return name;
    char number[16];
    std::snprintf(number, sizeof number, "0x%04X", message);
    return number;
}

// The mask keeps a negative value to 32 bits where long is wider, so -1 prints as FFFFFFFF; digits
// is only a minimum width.
std::string paramText(Param p, int digits)
{
    if (p.any) return "any";
    char text[24];
    std::snprintf(text, sizeof text, "%0*lX", digits, static_cast<unsigned long>(p.value) & 0xFFFFFFFFul);
    return text;
}

std::string entryText(const ExpectedMessage &e)
{
    std::string how = (e.flags & sent) ? "S" : (e.flags & posted) ? "P" : "S|P";
    std::string text = how + " " + (e.window ? e.window : "*") + " " + messageText(e.message) + " " +
                       paramText(e.wParam, 4) + " " + paramText(e.lParam, 8);
    if (e.flags & optional) text = "(optional) " + text;
    return text;
}

// Named parameters are cut to 16 bits for wParam and 32 for lParam before comparing, so an
// expected wParam of -1 matches a traced FFFF. A message traced without parameters fits only
// entries that leave both open.
bool fits(const TracedMessage &m, const ExpectedMessage &e)
{
    if (m.name != messageText(e.message)) return false;
    if (e.window && m.window != e.window) return false;
    if ((e.flags & sent) && m.how != 'S') return false;
    if ((e.flags & posted) && m.how != 'P') return false;
    if (!e.wParam.any && (!m.hasParams || m.wParam != (static_cast<unsigned long>(e.wParam.value) & 0xFFFF)))
        return false;
    if (!e.lParam.any && (!m.hasParams || m.lParam != (static_cast<unsigned long>(e.lParam.value) & 0xFFFFFFFFul)))
        return false;
    return true;
}

// The matcher keeps references to both vectors, so they must outlive it.
Matcher messageMatcher(const std::vector<TracedMessage> &messages, const std::vector<ExpectedMessage> &table)
{
    return Matcher(
        messages.size(), table.size(), [&](std::size_t l, std::size_t e) { return fits(messages[l], table[e]); },
        [&](std::size_t e) { return (table[e].flags & optional) != 0; });
}

bool sameMessage(const TracedMessage &a, const TracedMessage &b)
{
    return a.text() == b.text();
}

} // namespace

std::string TracedMessage::text() const
{
    std::string text = std::string(1, how) + " " + window + " " + name;
    if (!hasParams) return text + " * *";
    char params[32];
    std::snprintf(params, sizeof params, " %04lX %08lX", wParam, lParam);
    return text + params;
}

std::vector<TracedMessage> tracedMessages(const std::vector<std::string> &traceLines,
                                          const std::vector<std::string> &windows)
{
    std::vector<TracedMessage> messages;
    for (const std::string &line : traceLines) {
        std::istringstream in(line);
        TracedMessage m;
        std::string how, wParam, lParam;
        // Lines with fewer than five words are passed over, and words after the fifth are ignored.
        if (!(in >> how >> m.window >> m.name >> wParam >> lParam)) continue;
        if (how != "S" && how != "P") continue; // a result or an event
        m.how = how[0];
        if (!windows.empty() && std::find(windows.begin(), windows.end(), m.window) == windows.end()) continue;
        // The star in wParam's place decides for both parameters; otherwise each must begin as a
        // hexadecimal number, or std::stoul throws.
        m.hasParams = wParam != "*";
        if (m.hasParams) {
            m.wParam = std::stoul(wParam, nullptr, 16);
            m.lParam = std::stoul(lParam, nullptr, 16);
        }
        messages.push_back(m);
    }
    return messages;
}

::testing::AssertionResult matchesMessages(const std::vector<TracedMessage> &messages,
                                           const std::vector<ExpectedMessage> &table)
{
    Matcher m = messageMatcher(messages, table);
    if (m.match()) return ::testing::AssertionSuccess();
    std::ostringstream report;
    report << "the messages differ from the table after message " << m.matchedLines << "\nexpected:\n";
    for (const ExpectedMessage &e : table) report << "  " << entryText(e) << "\n";
    report << "messages:\n";
    for (std::size_t i = 0; i < messages.size(); ++i)
        report << (i == m.matchedLines ? "> " : "  ") << messages[i].text() << "\n";
    if (m.matchedLines == messages.size()) report << "> (end)\n";
    return ::testing::AssertionFailure() << report.str();
}

::testing::AssertionResult catchesDropsAndSwaps(const std::vector<TracedMessage> &messages,
                                                const std::vector<ExpectedMessage> &table)
{
    Matcher whole = messageMatcher(messages, table);
    // A failed matcher can't be run again, so the report comes from a fresh one.
    if (!whole.match()) return matchesMessages(messages, table);
    const std::vector<std::size_t> entryOf = whole.entryOf;
    // Valid only after the successful match above, which filled entryOf.
    auto required = [&](std::size_t i) { return !(table[entryOf[i]].flags & optional); };
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (!required(i)) continue;
        std::vector<TracedMessage> dropped = messages;
        dropped.erase(dropped.begin() + long(i));
        // A table with an optional A before a required A fails here for the messages A A: without
        // the second, the first can take the required entry.
        if (matchesMessages(dropped, table))
            return ::testing::AssertionFailure() << "the table still matches without " << messages[i].text();
    }
    for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
        // Swapping equal messages changes nothing and would still match, and a pair that took two
        // optional entries is not held to an order.
        if (sameMessage(messages[i], messages[i + 1]) || (!required(i) && !required(i + 1))) continue;
        std::vector<TracedMessage> swapped = messages;
        std::swap(swapped[i], swapped[i + 1]);
        if (matchesMessages(swapped, table))
            return ::testing::AssertionFailure()
                   << "the table still matches with " << messages[i + 1].text() << " before " << messages[i].text();
    }
    return ::testing::AssertionSuccess();
}

} // namespace msg
} // namespace support

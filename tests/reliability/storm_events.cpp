/*
 * Turns a StormSpec into a random but repeatable input script, one command per line. makeStorm
 * builds a Generator, whose run loop draws a number to choose the kind of each event and has a
 * helper append the command's text. All helpers share one seeded random engine, so adding,
 * dropping or reordering a single draw changes everything after it for the same seed. They also
 * share a pointer position, which lets small moves continue from where the last move or positioned
 * click ended.
 */
#include "storm_events.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

namespace storm {

namespace {

// Key names of the script language besides letters and digits.
constexpr std::array<std::string_view, 43> namedKeys{
    "F1",     "F2",        "F3",       "F4",     "F5",    "F6",    "F7",         "F8",        "F9",
    "F10",    "F11",       "F12",      "Enter",  "Esc",   "Tab",   "Space",      "Backspace", "Left",
    "Right",  "Up",        "Down",     "Home",   "End",   "Delete", "Insert",    "PageUp",    "PageDown",
    "Shift",  "Ctrl",      "Alt",      "Minus",  "Equals", "Comma", "Period",    "Slash",     "Semicolon",
    "Quote",  "LeftBracket", "RightBracket", "Backslash", "Backquote", "Del", "PgDn"};

// Typed text beyond ASCII, as UTF-8: accented letters and signs of the ANSI set.
constexpr std::array<std::string_view, 8> latinText{"\xC3\xA9", "\xC3\x84", "\xC3\x9F", "\xC3\xBF",
                                                     "\xC3\xB1", "\xC2\xA3", "\xE2\x82\xAC", "\xC3\xB8"};

class Generator {
public:
    // The list of control ids is read up to the first token that is not an integer; an empty list
    // is allowed, and clickControl copes with it.
    explicit Generator(const StormSpec &spec) : spec_(spec), rng_(spec.seed)
    {
        for (char c = 'A'; c <= 'Z'; ++c)
            if (!excluded(c)) letters_.push_back(c);
        std::istringstream ids(spec.controlIds);
        for (int id; ids >> id;) controls_.push_back(id);
        x_ = spec.screenWidth / 2;
        y_ = spec.screenHeight / 2;
    }

    StormScript run()
    {
        StormScript s;
        std::string out;
        while (s.events < spec_.events) {
            // The bounds are cumulative percentages: 22 in 100 are keys, 10 typed text, 20 moves,
            // and what is left from 75 up, a quarter, are waits.
            const unsigned pick = below(100);
            if (pick < 22) key(out);
            else if (pick < 32) typeText(out);
            else if (pick < 52) move(out);
            else if (pick < 62) click(out);
            else if (pick < 67) drag(out, s);
            else if (pick < 72) clickControl(out);
            else if (pick < 75) out += below(2) ? "deactivate\n" : "activate\n";
            else {
                // One wait in ten is long, 500 to 3499 ms; the others last 0 to 119 ms.
                const uint32_t ms = below(10) == 0 ? 500 + below(3000) : below(120);
                out += "wait " + std::to_string(ms) + "\n";
                s.waitMs += ms;
            }
            ++s.events;
            // A loop and not a single test, because a drag can add up to six events and so pass
            // several marks at once. With markEvery 2, going from 1 event to 7 writes snapshots 1,
            // 2 and 3. Snapshots do not count as events, and markEvery 0 turns them off.
            while (spec_.markEvery && s.events >= (s.marks + 1) * spec_.markEvery)
                out += "snapshot " + spec_.markPrefix + std::to_string(++s.marks) + ".png\n";
        }
        s.text = std::move(out);
        return s;
    }

private:
    // Gives 0 to n - 1. For n of 0 it returns 0 without drawing, which also avoids a division by
    // zero.
    unsigned below(unsigned n) { return n ? unsigned(rng_() % n) : 0; }

    // Tests both cases of the character, so the spec may list its letters in either.
    bool excluded(char c) const
    {
        const char u = char(std::toupper(static_cast<unsigned char>(c)));
        return spec_.excludedLetters.find(u) != std::string::npos ||
               spec_.excludedLetters.find(char(std::tolower(static_cast<unsigned char>(c)))) != std::string::npos;
    }

    std::string keyName()
    {
        const unsigned k = below(100);
        if (k < 40) return std::string(1, letters_[below(unsigned(letters_.size()))]);
        if (k < 55) return std::string(1, char('0' + below(10)));
        return std::string(namedKeys[below(unsigned(namedKeys.size()))]);
    }

    static bool closesDialog(const std::string &mods, const std::string &name)
    {
        return name == "Enter" || name == "Esc" || (name == "F4" && mods.find("Alt+") != std::string::npos);
    }

    // A modifier key may not also be among the modifiers held with it.
    static bool repeatsModifier(const std::string &mods, const std::string &name)
    {
        return (name == "Shift" || name == "Ctrl" || name == "Alt") && mods.find(name + "+") != std::string::npos;
    }

    void key(std::string &out)
    {
        std::string mods = modifiers(), name = keyName();
        while (repeatsModifier(mods, name)) name = keyName();
        if (spec_.closingKeyEvery) {
            // Keys that end a dialog come only once in closingKeyEvery keys.
            if (below(unsigned(spec_.closingKeyEvery)) == 0) {
                constexpr std::array<std::string_view, 3> closing{"Enter", "Esc", "Alt+F4"};
                out += "key " + std::string(closing[below(3)]) + "\n";
                return;
            }
            // Both parts are drawn again, so the new pair has to pass the repeated-modifier test
            // once more. Without this loop the table's own Enter and Esc, or F4 with Alt, would
            // come on top of the one in closingKeyEvery.
            while (closesDialog(mods, name) || repeatsModifier(mods, name)) {
                mods = modifiers();
                name = keyName();
            }
        }
        out += "key " + mods + name + "\n";
    }

    // A random subset of the modifiers, in a random order, before the key.
    std::string modifiers()
    {
        std::vector<std::string> mods;
        if (below(4) == 0) mods.push_back("Shift");
        if (below(6) == 0) mods.push_back("Ctrl");
        if (below(6) == 0) mods.push_back("Alt");
        // The standard does not fix how shuffle uses the engine, so one seed may give different
        // scripts with different standard libraries.
        std::shuffle(mods.begin(), mods.end(), rng_);
        std::string s;
        for (const std::string &m : mods) s += m + "+";
        return s;
    }

    void typeText(std::string &out)
    {
        std::string text;
        // Counts characters, not bytes: each entry of latinText takes two or three bytes.
        const unsigned length = 1 + below(12);
        for (unsigned i = 0; i < length; ++i) {
            if (below(12) == 0) {
                text += latinText[below(unsigned(latinText.size()))];
                continue;
            }
            char c;
            // 0x20 to 0x7E, the printable ASCII characters with the space.
            do c = char(0x20 + below(0x5F));
            while (excluded(c));
            text += c;
        }
        out += "type " + text + "\n";
    }

    // Mostly small steps around the pointer (some within the 3-pixel rule),
    // sometimes a jump anywhere, now and then off the screen.
    void move(std::string &out)
    {
        const unsigned how = below(10);
        if (how < 5) {
            x_ += int(below(9)) - 4;
            y_ += int(below(9)) - 4;
        } else if (how < 9) {
            x_ = int(below(unsigned(spec_.screenWidth)));
            y_ = int(below(unsigned(spec_.screenHeight)));
        } else {
            // Covers three screen widths, one to either side: for a width of 640 the result runs
            // from -640 to 1279. Later small steps go on from there, as the position is not
            // clamped.
            x_ = int(below(unsigned(spec_.screenWidth) * 3)) - spec_.screenWidth;
            y_ = int(below(unsigned(spec_.screenHeight) * 3)) - spec_.screenHeight;
        }
        out += "move " + std::to_string(x_) + " " + std::to_string(y_) + "\n";
    }

    std::string button()
    {
        constexpr std::array<std::string_view, 3> names{"left", "right", "middle"};
        const unsigned b = below(10);
        return std::string(names[b < 7 ? 0 : b < 9 ? 1 : 2]);
    }

    void click(std::string &out)
    {
        x_ = int(below(unsigned(spec_.screenWidth)));
        y_ = int(below(unsigned(spec_.screenHeight)));
        out += "click " + std::to_string(x_) + " " + std::to_string(y_) + " " + button() + "\n";
    }

    // The script has no button-held moves; a drag is a press somewhere and
    // a run of moves ending in another click, each its own event.
    void drag(std::string &out, StormScript &s)
    {
        click(out);
        const unsigned steps = 1 + below(4);
        // The caller counts one event itself after drag returns, so the tests keep one in reserve.
        // With 98 of 100 events done, the press is written, one move brings the count to 99, the
        // closing click is left out, and the caller's increment ends on exactly 100.
        for (unsigned i = 0; i < steps && s.events + 1 < spec_.events; ++i) {
            x_ += int(below(41)) - 20;
            y_ += int(below(41)) - 20;
            out += "move " + std::to_string(x_) + " " + std::to_string(y_) + "\n";
            ++s.events;
        }
        if (s.events + 1 < spec_.events) {
            out += "click " + std::to_string(x_) + " " + std::to_string(y_) + " left\n";
            ++s.events;
        }
    }

    void clickControl(std::string &out)
    {
        // With no ids to choose from, a move takes the event's place, so the count in run still
        // matches the commands written.
        if (controls_.empty()) return move(out);
        // The pointer position stays as it was, since the place of the control is not known here.
        out += "click #" + std::to_string(controls_[below(unsigned(controls_.size()))]);
        if (below(3) == 0) out += " " + std::to_string(below(30)) + " " + std::to_string(below(12));
        out += " if-present\n"; // the active window may not have it
    }

    // Held by reference, so the spec must outlive the Generator.
    const StormSpec &spec_;
    std::mt19937 rng_;
    std::string letters_;
    std::vector<int> controls_;
    int x_ = 0, y_ = 0;
};

} // namespace

StormScript makeStorm(const StormSpec &spec)
{
    // A new Generator for each call starts the engine from the seed again; a second run on the
    // same object would carry on the sequence instead.
    return Generator(spec).run();
}

} // namespace storm

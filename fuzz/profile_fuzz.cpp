// The profile reader and writer: any file bytes, then a run of reads, writes
// and removals decoded from the input.  After every edit the text still
// splits into lines that cover it exactly, a written value reads back, every
// line the edit had no business with keeps its bytes, and every other value
// reads as before.  Some inputs also go through the ProfileStore on disk,
// whose file must hold what the in-memory edit gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <stdlib.h>
#include <cctype>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/ansi.h"
#include "kernel/ini_text.h"
#include "kernel/profile_store.h"

using platform::ini::IniText;
using platform::ini::Line;

namespace {

void require(bool ok, const char *what)
{
    if (ok) return;
    std::fprintf(stderr, "profile fuzz: %s\n", what);
    std::abort();
}

std::string lower(std::string_view s)
{
    std::string out;
    for (char c : s) out += platform::ansiLower(c);
    return out;
}

// The lines cover the text exactly, in order, each ending where the next
// begins; a UTF-8 byte order mark at the start belongs to no line.
void checkLines(const IniText &text)
{
    std::size_t at = text.bytes().starts_with("\xEF\xBB\xBF") ? 3 : 0;
    for (const Line &l : text.lines()) {
        require(l.begin == at, "a gap between lines");
        require(l.begin <= l.contentEnd && l.contentEnd <= l.end && l.end <= text.bytes().size(), "line bounds");
        require(l.end > l.begin, "an empty line record");
        at = l.end;
    }
    require(at == text.bytes().size(), "lines do not reach the end");
}

std::string lineBytes(const IniText &text, const Line &l)
{
    return text.bytes().substr(l.begin, l.end - l.begin);
}

std::vector<std::string> allLineBytes(const IniText &text)
{
    std::vector<std::string> out;
    for (const Line &l : text.lines()) out.push_back(lineBytes(text, l));
    return out;
}

// Every (section, key) pair the file has, by folded names, with its value as
// a lookup gives it.
std::map<std::pair<std::string, std::string>, std::optional<std::string>> allValues(const IniText &text)
{
    std::map<std::pair<std::string, std::string>, std::optional<std::string>> out;
    std::optional<std::string_view> section;
    for (const Line &l : text.lines()) {
        if (l.kind == Line::Kind::Section) section = l.name;
        if (l.kind == Line::Kind::Key && section) {
            auto id = std::make_pair(lower(*section), lower(l.name));
            if (!out.count(id)) out[id] = text.value(*section, l.name);
        }
    }
    return out;
}

// A line keeps its bytes, or (the file's last line, which had no line end)
// gains one: LF, CRLF or a lone CR, whichever the file uses.
bool sameLine(const std::string &before, const std::string &after, bool wasLast)
{
    if (before == after) return true;
    if (!wasLast || before.empty() || before.back() == '\n' || before.back() == '\r') return false;
    return after == before + "\n" || after == before + "\r\n" || after == before + "\r";
}

// old lines appear in new, in order and unchanged, with only the inserted
// lines between them.
bool keptWithInsertions(const std::vector<std::string> &old, const std::vector<std::string> &now, std::size_t inserted)
{
    if (now.size() != old.size() + inserted) return false;
    std::size_t j = 0, extra = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
        while (j < now.size() && !sameLine(old[i], now[j], i + 1 == old.size())) {
            ++j;
            ++extra;
        }
        if (j == now.size()) return false;
        ++j;
    }
    return extra + (now.size() - j) == inserted;
}

// now is old without some of its lines; each removed line satisfies gone.
template <typename Gone>
bool keptWithRemovals(const IniText &oldText, const std::vector<std::string> &now, Gone gone)
{
    const std::vector<Line> ls = oldText.lines();
    std::size_t j = 0;
    for (std::size_t i = 0; i < ls.size(); ++i) {
        const std::string bytes = lineBytes(oldText, ls[i]);
        if (j < now.size() && now[j] == bytes && !gone(i)) {
            ++j;
            continue;
        }
        if (!gone(i)) return false;
        // A removal between a lone CR and an LF leaves a blank line that keeps them apart.
        if (j > 0 && j < now.size() && now[j] == "\r\n" && now[j - 1].ends_with('\r') && i + 1 < ls.size() &&
            !gone(i + 1) && lineBytes(oldText, ls[i + 1]).starts_with('\n'))
            ++j;
    }
    return j == now.size();
}

std::string pickName(FuzzedDataProvider &in, const std::vector<std::string> &known)
{
    const unsigned how = in.ConsumeIntegralInRange<unsigned>(0, 3);
    if (how < 2 && !known.empty()) {
        std::string name = known[in.ConsumeIntegralInRange<std::size_t>(0, known.size() - 1)];
        if (how == 1) { // the same name in another case, with blanks around it
            for (char &c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            name = " " + name + "\t";
        }
        return name;
    }
    if (how == 2) {
        static const char *const fixed[] = {"ScreenSaver", "ScreenSaver.Glimmets", "Password", "PWProtected",
                                            "Max_Snow", "", " ", "a=b", "[x", ";c"};
        return fixed[in.ConsumeIntegralInRange<std::size_t>(0, std::size(fixed) - 1)];
    }
    return in.ConsumeRandomLengthString(24);
}

const std::filesystem::path &storeDirectory()
{
    static const std::filesystem::path dir = [] {
        const char *base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/frima-profile-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] { std::filesystem::remove_all(storeDirectory()); });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

std::string cString(const std::string &s)
{
    return s.substr(0, s.find('\0'));
}

// The same edit through the disk layer.  The store's names are C strings.
void throughStore(const IniText &before, const std::string &section, const std::string &key, const std::string &value)
{
    const std::filesystem::path file = storeDirectory() / "control.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << before.bytes();
    }
    platform::ProfileStore store(storeDirectory());
    const std::string s = cString(section), k = cString(key), v = cString(value);

    // Reads: the value cut to the buffer, else the default.
    char buffer[32];
    std::memset(buffer, 0x55, sizeof buffer);
    const int n = store.getString(s.c_str(), k.c_str(), "dflt", buffer, 21, "control.ini");
    const std::optional<std::string> expected = before.value(s, k);
    const std::string shown = expected.value_or("dflt").substr(0, 20);
    require(n == int(shown.size()) && std::string(buffer, std::size_t(n)) == shown && buffer[n] == '\0',
            "getString differs from the in-memory lookup");
    require(buffer[21] == 0x55, "getString wrote past its buffer");
    const unsigned i = store.getInt(s.c_str(), k.c_str(), 77, "control.ini");
    require(i == (expected && !expected->empty() ? platform::ini::parseInt(*expected) : 77u),
            "getInt differs from the in-memory lookup");

    IniText edited = before;
    const bool ok = edited.set(s, k, v);
    const bool written = store.writeString(s.c_str(), k.c_str(), v.c_str(), "control.ini");
    require(ok == written, "writeString and set disagree");
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    require(bytes.str() == edited.bytes(), "the file differs from the in-memory edit");
    for (const auto &entry : std::filesystem::directory_iterator(storeDirectory()))
        require(entry.path().filename() == "control.ini", "a temporary file stayed behind");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    IniText text(in.ConsumeRandomLengthString(4096));
    checkLines(text);

    for (int op = 0; op < 16 && in.remaining_bytes() > 0; ++op) {
        std::vector<std::string> sections = text.sectionNames();
        const unsigned what = in.ConsumeIntegralInRange<unsigned>(0, 4);
        const std::string section = pickName(in, sections);
        const std::string key = pickName(in, text.keyNames(section));
        const IniText before = text;
        const std::vector<std::string> oldLines = allLineBytes(before);
        auto oldValues = allValues(before);
        const auto id = std::make_pair(lower(platform::ini::trimBlanks(section)), lower(platform::ini::trimBlanks(key)));

        if (what <= 1) {
            const std::string value = in.ConsumeRandomLengthString(40);
            if (what == 1 && in.ConsumeBool()) {
                throughStore(before, section, key, value);
                continue;
            }
            const bool valid = platform::ini::validSectionName(section) && platform::ini::validKeyName(key) &&
                               platform::ini::validValue(value);
            const bool existed = before.value(section, key).has_value();
            const bool ok = text.set(section, key, value);
            require(ok == valid, "set accepted or refused the wrong names");
            checkLines(text);
            if (!ok) {
                require(text.bytes() == before.bytes(), "a refused set changed the text");
                continue;
            }
            const std::string expected(platform::ini::unquote(platform::ini::trimBlanks(value)));
            require(text.value(section, key) == expected, "the written value does not read back");
            const std::vector<std::string> now = allLineBytes(text);
            if (existed) {
                // One line changed: the key's own, keeping its line end.
                require(now.size() == oldLines.size(), "replacing a value changed the number of lines");
                int changed = 0;
                for (std::size_t i = 0; i < now.size(); ++i) changed += now[i] != oldLines[i];
                require(changed <= 1, "replacing a value changed other lines");
            } else {
                const std::size_t added = now.size() - std::min(now.size(), oldLines.size());
                require(added >= 1 && added <= 3, "a new key added too many lines");
                require(keptWithInsertions(oldLines, now, added), "a new key changed existing lines");
            }
            oldValues.erase(id);
        } else if (what == 2) {
            const bool existed = before.value(section, key).has_value();
            const bool removed = text.removeKey(section, key);
            checkLines(text);
            require(removed == existed, "removeKey's result is wrong");
            require(!text.value(section, key), "a removed key still reads");
            // Only lines of that key in the first section of the name went.
            const std::vector<Line> ls = before.lines();
            std::size_t first = ls.size();
            for (std::size_t i = 0; i < ls.size() && first == ls.size(); ++i)
                if (ls[i].kind == Line::Kind::Section &&
                    platform::ansiEqualNoCase(ls[i].name, platform::ini::trimBlanks(section)))
                    first = i;
            auto gone = [&](std::size_t i) {
                if (ls[i].kind != Line::Kind::Key || i <= first) return false;
                for (std::size_t j = first + 1; j < i; ++j)
                    if (ls[j].kind == Line::Kind::Section) return false;
                return platform::ansiEqualNoCase(ls[i].name, platform::ini::trimBlanks(key));
            };
            require(keptWithRemovals(before, allLineBytes(text), gone), "removeKey changed other lines");
            oldValues.erase(id);
        } else if (what == 3) {
            const bool removed = text.removeSection(section);
            checkLines(text);
            require(!removed || !text.value(section, key), "a removed section still reads");
            for (const std::string &name : text.sectionNames())
                require(!platform::ansiEqualNoCase(name, platform::ini::trimBlanks(section)),
                        "a removed section is still listed");
            const std::vector<Line> ls = before.lines();
            std::vector<bool> inRemoved(ls.size(), false);
            bool inside = false;
            for (std::size_t i = 0; i < ls.size(); ++i) {
                if (ls[i].kind == Line::Kind::Section)
                    inside = platform::ansiEqualNoCase(ls[i].name, platform::ini::trimBlanks(section));
                inRemoved[i] = inside;
            }
            require(keptWithRemovals(before, allLineBytes(text), [&](std::size_t i) { return bool(inRemoved[i]); }),
                    "removeSection changed other lines");
            for (auto it = oldValues.begin(); it != oldValues.end();)
                it = it->first.first == id.first ? oldValues.erase(it) : std::next(it);
        } else {
            // Reads only: names as listed, each once.
            const std::vector<std::string> keys = text.keyNames(section);
            for (std::size_t a = 0; a < keys.size(); ++a) {
                require(text.value(section, keys[a]).has_value(), "a listed key does not read");
                for (std::size_t b = a + 1; b < keys.size(); ++b)
                    require(!platform::ansiEqualNoCase(keys[a], keys[b]), "a key listed twice");
            }
            (void)platform::ini::parseInt(text.value(section, key).value_or(""));
        }
        // Every other value reads as before.  Known exception: when the last
        // line has no line end but ends in a CR, the line end an edit adds
        // makes that CR part of a CR LF, and the value loses it.
        const bool loneCrAtEnd = !before.bytes().empty() && before.bytes().back() == '\r';
        const auto now = allValues(text);
        for (const auto &[pair, value] : oldValues) {
            auto it = now.find(pair);
            require(it != now.end(), "an untouched key went");
            if (loneCrAtEnd && value && it->second && *value == *it->second + "\r") continue;
            require(it->second == value, "an untouched value changed");
        }
    }
    return 0;
}

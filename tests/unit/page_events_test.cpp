// The web page sends input as numbers of InputEvent::Kind, written out again
// in its script (web/page_input.js): the script's numbers must be the enum's,
// and the driver takes those and drops any other number.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "backend/web/page_events.h"
#include "core/backend.h"

using Kind = platform::InputEvent::Kind;

namespace {

// The script's `var Kind = { Name: number, ... };`, as name to number.
std::map<std::string, int> scriptKinds(const std::string &script)
{
    std::map<std::string, int> kinds;
    std::smatch table;
    if (!std::regex_search(script, table, std::regex(R"(var Kind = \{([^}]*)\})"))) return kinds;
    const std::string entries = table[1];
    const std::regex entry(R"((\w+)\s*:\s*(\d+))");
    for (auto it = std::sregex_iterator(entries.begin(), entries.end(), entry); it != std::sregex_iterator(); ++it)
        kinds[(*it)[1]] = std::stoi((*it)[2]);
    return kinds;
}

std::string pageScript()
{
    std::ifstream file(FRIMA_SOURCE_DIR "/platform/backend/web/page_input.js");
    std::stringstream script;
    script << file.rdbuf();
    return script.str();
}

} // namespace

TEST(PageEvents, TheScriptNumbersTheKindsAsTheDriverDoes)
{
    const std::string script = pageScript();
    ASSERT_FALSE(script.empty()) << "page_input.js not found";

    // Every kind the page reports (Close comes only from a desktop's window manager).
    const std::map<std::string, Kind> driverKinds = {
        {"MouseMove", Kind::MouseMove}, {"ButtonDown", Kind::ButtonDown}, {"ButtonUp", Kind::ButtonUp},
        {"KeyDown", Kind::KeyDown},     {"KeyUp", Kind::KeyUp},           {"Character", Kind::Character},
        {"Activate", Kind::Activate},   {"Deactivate", Kind::Deactivate},
    };
    const std::map<std::string, int> kinds = scriptKinds(script);
    EXPECT_EQ(kinds.size(), driverKinds.size()) << "the script's Kind table has other names than the driver's";
    for (const auto &[name, number] : kinds) {
        auto known = driverKinds.find(name);
        if (known == driverKinds.end()) {
            ADD_FAILURE() << "the script sends a kind the driver does not know: " << name;
            continue;
        }
        EXPECT_EQ(number, int(known->second)) << name;
    }
}

TEST(PageEvents, TheDriverTakesTheScriptsNumbersAndDropsAnyOther)
{
    const std::map<std::string, int> kinds = scriptKinds(pageScript());
    ASSERT_FALSE(kinds.empty()) << "no Kind table in page_input.js";
    std::map<int, std::string> sent;
    for (const auto &[name, number] : kinds) {
        sent[number] = name;
        const auto kind = platform::web::kindFromPage(number);
        ASSERT_TRUE(kind.has_value()) << name << " (" << number << ") is dropped";
        EXPECT_EQ(int(*kind), number) << name;
    }
    // Numbers the page does not send: the desktop's kinds past its table,
    // beyond the enum, negative, and the extremes of what HEAP32 can hold.
    for (int number : {-1, int(Kind::Close), int(Kind::ScreenSize), int(Kind::ScreenSize) + 1, 255, 65536, INT_MIN,
                       INT_MAX}) {
        if (sent.count(number)) continue;
        EXPECT_FALSE(platform::web::kindFromPage(number).has_value()) << number << " is taken";
    }
}

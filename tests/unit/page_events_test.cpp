// The web page sends input as numbers of InputEvent::Kind, written out again
// in its script (web/page_input.js), which the driver takes as they come:
// the script's numbers must be the enum's.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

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

} // namespace

TEST(PageEvents, TheScriptNumbersTheKindsAsTheDriverDoes)
{
    std::ifstream file(FRIMA_SOURCE_DIR "/platform/backend/web/page_input.js");
    ASSERT_TRUE(file) << "page_input.js not found";
    std::stringstream script;
    script << file.rdbuf();

    // Every kind the page reports (Close comes only from a desktop's window manager).
    const std::map<std::string, Kind> driverKinds = {
        {"MouseMove", Kind::MouseMove}, {"ButtonDown", Kind::ButtonDown}, {"ButtonUp", Kind::ButtonUp},
        {"KeyDown", Kind::KeyDown},     {"KeyUp", Kind::KeyUp},           {"Character", Kind::Character},
        {"Activate", Kind::Activate},   {"Deactivate", Kind::Deactivate},
    };
    const std::map<std::string, int> kinds = scriptKinds(script.str());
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

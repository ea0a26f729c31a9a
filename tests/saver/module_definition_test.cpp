// The module definition resources/frima.def: the description the desktop
// settings show and the exported procedures with their ordinals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path definitionFile()
{
    // tests/saver/ -> the source tree's root.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "resources" / "frima.def";
}

// The statements of a .def file: each keyword at the start of a line with
// the rest of its line, comments (from ';') removed.  Lines that start with
// blanks continue the section above (the exports).
struct Definition {
    std::map<std::string, std::string> statements;
    std::vector<std::string> exportLines;
};

std::string trim(const std::string &s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::string collapseBlanks(const std::string &s)
{
    std::istringstream in(s);
    std::string word, out;
    while (in >> word) out += (out.empty() ? "" : " ") + word;
    return out;
}

Definition readDefinition()
{
    std::ifstream in(definitionFile());
    EXPECT_TRUE(in) << definitionFile();
    Definition d;
    std::string section, line;
    while (std::getline(in, line)) {
        // A ';' inside the quoted description does not start a comment.
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\'') quoted = !quoted;
            if (line[i] == ';' && !quoted) {
                line.resize(i);
                break;
            }
        }
        if (trim(line).empty()) continue;
        if (line[0] == ' ' || line[0] == '\t') {
            if (section == "EXPORTS") d.exportLines.push_back(collapseBlanks(line));
            continue;
        }
        const std::string t = trim(line);
        const auto blank = t.find_first_of(" \t");
        section = t.substr(0, blank);
        d.statements[section] = blank == std::string::npos ? "" : collapseBlanks(t.substr(blank));
    }
    return d;
}

TEST(ModuleDefinition, NamesTheModuleAndDescribesTheSaver)
{
    const Definition d = readDefinition();
    ASSERT_TRUE(d.statements.count("NAME"));
    EXPECT_EQ(d.statements.at("NAME").substr(0, d.statements.at("NAME").find(' ')), "FRIMA");
    // The desktop settings show the text after "SCRNSAVE :".
    EXPECT_EQ(d.statements.at("DESCRIPTION"), "'SCRNSAVE :Orvel-Glimmets'");
    const std::map<std::string, std::string> expected = {
        {"EXETYPE", "WINDOWS 3.10"},
        {"CODE", "MOVEABLE PRELOAD DISCARDABLE"},
        {"DATA", "MOVEABLE PRELOAD MULTIPLE"},
        {"HEAPSIZE", "4000"},
        {"STACKSIZE", "5000"},
    };
    for (const auto &[keyword, value] : expected) {
        ASSERT_TRUE(d.statements.count(keyword)) << keyword;
        EXPECT_EQ(d.statements.at(keyword), value) << keyword;
    }
    EXPECT_FALSE(d.statements.count("IMPORTS")); // KERNEL, GDI and USER need none
}

TEST(ModuleDefinition, ExportsTheFiveProceduresByNameAndOrdinal)
{
    const Definition d = readDefinition();
    ASSERT_TRUE(d.statements.count("EXPORTS"));
    const std::vector<std::string> expected = {
        "SCREENSAVERPROC @1",   "SCREENSAVERCONFIGUREDIALOG @2", "DLGCHANGEPASSWORD @3",
        "DLGGETPASSWORD @4",    "DLGINVALIDPASSWORD @5",
    };
    // No RESIDENTNAME or NONAME: the names stay in the non-resident table.
    EXPECT_EQ(d.exportLines, expected);
}

} // namespace

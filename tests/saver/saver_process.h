// Runs a piece of the saver inside a fresh child process on the headless
// platform, so that each case starts with the program's module-level state
// as a new run of the program would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/options.h"

namespace saver_test {

struct ChildSetup {
    platform::Options options; // headless is forced on
    std::string script;        // event script text
    std::string controlIni;    // written to the windows directory first, when not empty
};

// Runs body in a child process after building the platform; body returns the
// failures it found, one per line (empty when all went well).  Returns them.
std::string runInChild(const ChildSetup &, const std::function<std::string()> &body);

// The trace file the child writes when ChildSetup asked for none.
const char *traceLinesPath();
std::vector<std::string> readTrace();

} // namespace saver_test

// Runs the real frima executable headless, with an event script, a private
// windows directory and a message trace, and collects what it did.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace e2e {

struct RunResult {
    int status = -1; // exit status; 128 + signal when killed
    std::string out;
    std::string err;
    std::vector<std::string> trace; // lines of the message trace
    bool traceHas(const std::string &fragment) const;
    int traceCount(const std::string &fragment) const;
};

struct FrimaRun {
    std::filesystem::path executable;   // defaults to the frima of this build
    std::vector<std::string> options;   // before the saver's command line
    std::vector<std::string> saverArgs; // after "--"
    std::string script;                 // event script text; none when empty
    std::filesystem::path windir;       // defaults to a fresh directory of the run
    std::filesystem::path runtimeDir;   // XDG_RUNTIME_DIR; defaults to a fresh directory of the run
    bool trace = true;
    // A command that runs frima (setpriv to another user, a debugger); the
    // run's scratch files are then open to every user.
    std::vector<std::string> prefix;

    RunResult run() const;
};

// Lines of the trace that contain fragment, in order.
std::vector<std::string> grep(const std::vector<std::string> &lines, const std::string &fragment);

} // namespace e2e

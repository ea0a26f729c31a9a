/*
 * Writes the inputs into a scratch directory, forks a child that executes the assembled command
 * line with its output sent to files, and waits for it to end. The output files and the trace are
 * then loaded into a RunResult, which must happen before run returns because the scratch directory
 * is removed with it. The trace queries search those lines by plain substring.
 */
#include "frima_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace e2e {

using support::readFile;
using support::TempDir;
using support::writeFile;

bool RunResult::traceHas(const std::string &fragment) const
{
    return traceCount(fragment) > 0;
}

int RunResult::traceCount(const std::string &fragment) const
{
    int n = 0;
    for (const auto &l : trace)
        if (l.find(fragment) != std::string::npos) ++n;
    return n;
}

std::vector<std::string> grep(const std::vector<std::string> &lines, const std::string &fragment)
{
    std::vector<std::string> out;
    for (const auto &l : lines)
        if (l.find(fragment) != std::string::npos) out.push_back(l);
    return out;
}

RunResult FrimaRun::run() const
{
    TempDir scratch;
    std::filesystem::path dir = windir.empty() ? scratch / "windows" : windir;
    std::filesystem::create_directories(dir);
    // mkdtemp opens the directory to its owner alone, so a prefix that switches user could not
    // otherwise reach the script or create the trace.
    if (!prefix.empty()) std::filesystem::permissions(scratch.path(), std::filesystem::perms::all);
    std::vector<std::string> argv = prefix;
    argv.insert(argv.end(), {executable.empty() ? std::string(FRIMA_EXE) : executable.string(), "--headless",
                             "--windir", dir.string()});
    if (trace) {
        argv.push_back("--trace");
        argv.push_back((scratch / "trace.txt").string());
    }
    if (!script.empty()) {
        writeFile(scratch / "script.txt", script);
        argv.push_back("--input");
        argv.push_back((scratch / "script.txt").string());
    }
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("--");
    argv.insert(argv.end(), saverArgs.begin(), saverArgs.end());

    std::string outPath = (scratch / "out.txt").string(), errPath = (scratch / "err.txt").string();
    pid_t pid = fork();
    if (pid == 0) {
        // Opened before the exec, so the program inherits the descriptors and can write despite
        // the 0600 mode when a prefix changes its user.
        int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char *> args;
        for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        // A private runtime folder keeps parallel tests from seeing each other as another copy.
        setenv("XDG_RUNTIME_DIR", runtimeDir.empty() ? scratch.path().c_str() : runtimeDir.c_str(), 1);
        if (prefix.empty())
            execv(args[0], args.data());
        else
            execvp(args[0], args.data());
        // Reached only when the exec failed. _exit skips the exit handlers and the stdio buffers
        // copied from the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    // Without a trace file readFile gives an empty string, and the trace stays empty.
    std::istringstream t(readFile(scratch / "trace.txt"));
    for (std::string line; std::getline(t, line);) r.trace.push_back(line);
    return r;
}

} // namespace e2e

/*
 * Runs a test body in a forked child that has its own headless runtime, and brings the body's
 * string back through a pipe. The child's files live in a temporary directory, which the parent
 * removes once the child has ended. Setup errors and abnormal ends come back in the same string,
 * so a caller that compares it with the expected text sees them too. The trace functions work
 * inside the body only, since the trace path is set after the fork.
 */
#include "saver_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/script.h"
#include "startup/runtime.h"

namespace saver_test {

namespace {
std::string tracePath;
}

const char *traceLinesPath()
{
    return tracePath.c_str();
}

std::vector<std::string> readTrace()
{
    std::ifstream in(tracePath);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string runInChild(const ChildSetup &setup, const std::function<std::string()> &body)
{
    char pattern[] = "/tmp/frima-saver-XXXXXX";
    std::string dir = mkdtemp(pattern);
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        platform::Options o = setup.options;
        o.headless = true;
        if (!o.forMs) o.forMs = 120000; // a runaway case stops instead of running forever
        o.windowsDirectory = dir + "/windows";
        std::filesystem::create_directories(o.windowsDirectory);
        // With an empty controlIni no file is created at all, so the saver starts without a
        // control.ini.
        if (!setup.controlIni.empty()) std::ofstream(o.windowsDirectory + "/control.ini") << setup.controlIni;
        if (o.traceFile.empty()) o.traceFile = dir + "/trace.txt";
        tracePath = o.traceFile;
        std::vector<platform::ScriptEvent> events;
        std::istringstream in(setup.script);
        platform::ParsedScript parsed = platform::parseScript(in);
        std::string failures;
        if (auto *e = std::get_if<platform::ScriptError>(&parsed))
            failures = "script line " + std::to_string(e->line) + ": " + e->message;
        else
            events = std::get<std::vector<platform::ScriptEvent>>(parsed);
        std::string error;
        auto runtime = failures.empty() ? platform::createRuntime(o, events, error) : nullptr;
        if (!runtime && failures.empty()) failures = "no runtime: " + error;
        if (failures.empty()) failures = body();
        if (write(fds[1], failures.data(), failures.size()) < 0) _exit(3);
        // _exit skips the exit handlers and the output buffers copied from the parent, which would
        // otherwise be written twice.
        _exit(0);
    }
    // Without this the parent itself would keep the pipe open and the read loop would never see
    // its end.
    close(fds[1]);
    std::string out;
    char buffer[4096];
    // Reading comes before waitpid: a child with more text than the pipe holds blocks in write
    // until someone reads.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(dir);
    if (!WIFEXITED(status)) return out + "\nchild ended by signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0) return out + "\nchild exited with " + std::to_string(WEXITSTATUS(status));
    return out;
}

} // namespace saver_test

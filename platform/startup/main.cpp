// The platform's start-up code: reads the executable's options and script,
// builds the platform and calls the program's WinMain.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include "core/backend.h"
#include "core/options.h"
#include "core/run_results.h"
#include "core/tracer.h"
#include "core/secrets/secret_pages.h"
#include "core/secrets/wipe.h"
#include "startup/runtime.h"
#include "startup/xscreensaver_setup.h"

using namespace platform;

namespace {

int fail(const std::string &message)
{
    std::fprintf(stderr, "frima: %s\n", message.c_str());
    return 2;
}

// Prints text on stdout; a failed write (a full disk, a closed pipe) is an
// error with its message, as for any other command-line tool.
int print(const std::string &text)
{
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail(std::string("write error: ") + std::strerror(errno));
    return 0;
}

// The whole of a script file into text; false with a reason when it is not a
// regular file that can be read.
bool readScriptFile(const std::string &path, std::string &text, std::string &reason)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) reason = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) ok = false, reason = "not a regular file";
    if (ok) {
        text.reserve(std::size_t(st.st_size) + 1); // one buffer, so that wiping it wipes every copy
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n == 0) break;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = false;
                reason = std::strerror(errno);
                break;
            }
            text.append(chunk, std::size_t(n));
        }
        wipe(chunk);
    }
    ::close(fd);
    return ok;
}

// Runs WinMain with the saver's command line; its result is the exit status.
int runProgram(Context &ctx)
{
    std::vector<char> commandLine(ctx.options.commandLine.begin(), ctx.options.commandLine.end());
    commandLine.push_back(0);
    int result = WinMain(ctx.instance, ctx.previousInstance, commandLine.data(), SW_SHOWNORMAL);
    return finishRun(*ctx.backend, result);
}

} // namespace

int main(int argc, char **argv)
{
    // Every run asks for or keeps a password (the saver, the settings dialogs).
    makeProcessUndumpable();
    ParsedOptions parsed = parseOptions(argc, argv);
    if (auto *e = std::get_if<OptionsError>(&parsed)) return fail(e->message + " (see frima --help)");
    if (std::holds_alternative<ShowHelp>(parsed)) return print(usageText());
    if (std::holds_alternative<ShowVersion>(parsed)) return print("frima " FRIMA_VERSION "\n");
    if (auto *change = std::get_if<ChangeXScreenSaverList>(&parsed))
        return change->add ? addToXScreenSaver(xscreensaverSetup()) : removeFromXScreenSaver(xscreensaverSetup());
    Options options = std::get<Options>(parsed);
    // In a host's window the program is its screen saver, whatever the line says.
    if (runsHosted(options, std::getenv("XSCREENSAVER_WINDOW"))) options.commandLine = "/s";

    std::vector<ScriptEvent> script;
    if (!options.inputFile.empty()) {
        if (!options.headless) return fail("--input needs --headless");
        std::string text, reason;
        const bool read = readScriptFile(options.inputFile, text, reason);
        ParsedScript s = read ? parseScript(std::string_view(text)) : ParsedScript{};
        wipe(text); // typed text may be a password
        if (!read) return fail("cannot read the event script " + options.inputFile + ": " + reason);
        if (auto *e = std::get_if<ScriptError>(&s))
            return fail(options.inputFile + ":" + std::to_string(e->line) + ": " + e->message);
        script = std::get<std::vector<ScriptEvent>>(std::move(s));
    }
    if (!options.headless && (options.forMs || !options.snapshotFile.empty()))
        return fail("--for and --snapshot need --headless");

    std::string error;
    std::unique_ptr<Runtime> runtime = createRuntime(options, std::move(script), error);
    if (!runtime) return fail(error);
    int result = runProgram(*runtime->context);
    if (const Tracer *tracer = runtime->context->tracer.get(); tracer && !tracer->ok())
        result = fail("cannot write the trace file " + options.traceFile + ": " + tracer->error());
    std::fflush(nullptr);
    // What the program left behind goes with the process, as it went with the
    // task; the platform is not torn down piece by piece.
    std::_Exit(result);
}

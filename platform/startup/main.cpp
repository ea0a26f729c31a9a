// The platform's start-up code: reads the executable's options and script,
// builds the platform and calls the program's WinMain.
#include <cstdio>
#include <fstream>

#include <windows.h>

#include "core/backend.h"
#include "core/options.h"
#include "startup/runtime.h"

using namespace platform;

namespace {

int fail(const std::string &message)
{
    std::fprintf(stderr, "frima: %s\n", message.c_str());
    return 2;
}

// Runs WinMain with the saver's command line; its result is the exit status.
int runProgram(Context &ctx)
{
    std::vector<char> commandLine(ctx.options.commandLine.begin(), ctx.options.commandLine.end());
    commandLine.push_back(0);
    int result = WinMain(ctx.instance, ctx.previousInstance, commandLine.data(), SW_SHOWNORMAL);
    ctx.backend->finish(result);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    ParsedOptions parsed = parseOptions(argc, argv);
    if (auto *e = std::get_if<OptionsError>(&parsed)) return fail(e->message + " (see frima --help)");
    if (std::holds_alternative<ShowHelp>(parsed)) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    Options options = std::get<Options>(parsed);

    std::vector<ScriptEvent> script;
    if (!options.inputFile.empty()) {
        if (!options.headless) return fail("--input needs --headless");
        std::ifstream in(options.inputFile, std::ios::binary);
        if (!in) return fail("cannot read the event script " + options.inputFile);
        ParsedScript s = parseScript(in);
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
    std::fflush(nullptr);
    // What the program left behind goes with the process, as it went with the
    // task; the platform is not torn down piece by piece.
    std::_Exit(result);
}

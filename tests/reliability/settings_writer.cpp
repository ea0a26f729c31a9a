// A helper for the crash-safety test: writes one profile value after another
// with WritePrivateProfileString, and after each write that returned TRUE
// writes its number on a line to stdout (unbuffered), so that whoever kills
// it knows which writes were complete.
//
//   settings_writer DIR SECTION KEY COUNT [--key-per-write]
//
// Write i (1..COUNT; COUNT 0 for no end) sets KEY, or KEY followed by i with
// --key-per-write, to the value "value-i" in DIR/control.ini.  Exit status 0
// after the last write, 1 when a write fails, 2 for a bad command line.
#include <windows.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/context.h"
#include "startup/platform_builder.h"

int main(int argc, char **argv)
{
    if (argc < 5 || argc > 6 || (argc == 6 && std::strcmp(argv[5], "--key-per-write") != 0)) {
        std::fprintf(stderr, "usage: settings_writer DIR SECTION KEY COUNT [--key-per-write]\n");
        return 2;
    }
    const bool keyPerWrite = argc == 6;
    const unsigned long count = std::strtoul(argv[4], nullptr, 10);

    platform::Context context;
    platform::PlatformBuilder(context).profiles(argv[1]);

    for (unsigned long i = 1; count == 0 || i <= count; ++i) {
        const std::string key = keyPerWrite ? argv[3] + std::to_string(i) : std::string(argv[3]);
        const std::string value = "value-" + std::to_string(i);
        if (!WritePrivateProfileString(argv[2], key.c_str(), value.c_str(), "control.ini")) {
            std::fprintf(stderr, "settings_writer: write %lu failed\n", i);
            return 1;
        }
        const std::string done = std::to_string(i) + "\n";
        if (::write(1, done.data(), done.size()) < 0) return 1;
    }
    platform::installContext(nullptr);
    return 0;
}

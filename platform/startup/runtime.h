// Building the running platform: the context with its display, resources,
// settings store, window manager and queue, ready for WinMain.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/script.h"
#include "core/context.h"
#include "core/options.h"

namespace platform {

class InstanceLock;
class BackendHost;

struct Runtime {
    Runtime();
    ~Runtime();
    // What the backend may ask of the platform; it outlives the backend.
    std::unique_ptr<BackendHost> host;
    std::unique_ptr<Context> context;
    std::unique_ptr<InstanceLock> instanceLock;
};

// Makes and installs the context; null with a one-line reason when the
// display cannot be opened or a file named in the options cannot be used.
std::unique_ptr<Runtime> createRuntime(const Options &, std::vector<ScriptEvent> script, std::string &error);


} // namespace platform

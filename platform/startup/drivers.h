// The display drivers this build has, by the name --display-driver takes, and
// the choice among them when the option is not given.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/script.h"
#include "core/backend.h"
#include "core/options.h"

namespace platform {

// The driver the options ask for, or the one this session calls for, made
// but not yet opened; null with a one-line reason when this build has no such
// driver or it cannot be made.
std::unique_ptr<Backend> makeDisplayDriver(const Options &, std::vector<ScriptEvent> script, std::string &error);

} // namespace platform

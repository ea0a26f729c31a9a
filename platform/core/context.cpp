#include "context.h"

#include "backend/backend.h"
#include "core/tracer.h"
#include "gdi/gdi_state.h"
#include "kernel/profile.h"
#include "kernel/resource_module.h"
#include "user/message_queue.h"
#include "user/user_state.h"
#include "user/window_manager.h"

namespace platform {

namespace {
Context *current = nullptr;
}

Context::Context() = default;
Context::~Context()
{
    if (current == this) current = nullptr;
}

Context &context()
{
    return *current;
}

void installContext(Context *c)
{
    current = c;
}

} // namespace platform

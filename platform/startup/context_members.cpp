// The context's constructor and destructor, defined here at the top, where
// every part the context owns is a complete type.
#include "core/context.h"

#include "core/backend.h"
#include "core/tracer.h"
#include "gdi/bitmap.h"
#include "gdi/gdi_state.h"
#include "kernel/profile_overlay.h"
#include "kernel/profile_store.h"
#include "kernel/resource_module.h"
#include "user/message_queue.h"
#include "user/user_state.h"
#include "user/window_manager.h"

namespace platform {

Context::Context() = default;

Context::~Context()
{
    uninstallContext(this);
}

} // namespace platform

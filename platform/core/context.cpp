// Which platform context is the running program's.
#include "context.h"

namespace platform {

Context *detail::installed = nullptr;

void installContext(Context *c)
{
    detail::installed = c;
}

void uninstallContext(const Context *c)
{
    if (detail::installed == c) detail::installed = nullptr;
}

} // namespace platform

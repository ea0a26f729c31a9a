#include "context.h"

namespace platform {

namespace {
Context *current = nullptr;
}

Context &context()
{
    return *current;
}

Context *installedContext()
{
    return current;
}

void installContext(Context *c)
{
    current = c;
}

void uninstallContext(const Context *c)
{
    if (current == c) current = nullptr;
}

} // namespace platform

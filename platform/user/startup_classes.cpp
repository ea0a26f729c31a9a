#include "startup_classes.h"

namespace platform {

void registerSystemClasses()
{
}

} // namespace platform

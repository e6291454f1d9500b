/*
 * Reports the version text compiled in from the build configuration.
 */
#include "app/app_library.h"

#include "wb_build_config.h"

namespace wb {

const char* appLibraryVersion()
{
    return WB_VERSION;
}

} // namespace wb

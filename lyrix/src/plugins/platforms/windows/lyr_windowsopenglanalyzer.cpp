#include "plugins/platforms/windows/lyr_windowsopenglanalyzer.h"

#include "corelib/io/lyr_resource_p.h"

namespace LYR {

int RegisterOpenGLBlacklistResource()
{
    // A bundle already registered is kept as it is.
    (void)detail::lyr_RegisterResourcesBlacklist();
    return 1;
}

} // namespace LYR

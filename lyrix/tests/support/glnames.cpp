/*
 * Decides from w32's command table whether a context offers a command, first by version and then
 * by the extensions that carry it.
 */
#include "glnames.h"

#include <w32/glcommands.h>

#include <sstream>

namespace lyr_test {

bool lyr_IsCommandOffered(const std::string& name, const GLContextInfo& info)
{
    W32GLCOMMANDINFO command;
    if (!w32GetGLCommandInfo(name.c_str(), &command))
        return false;
    if (info.m_es) {
        if (command.esVersion != 0 && command.esVersion <= info.m_version)
            return true;
    } else if (command.desktopVersion != 0 && command.desktopVersion <= info.m_version) {
        // A command removed in 3.1 (31) is refused to a 4.5 core context (45), unless an extension
        // below still brings it.
        const bool removed =
            info.m_core && command.removedFromCoreVersion != 0 && command.removedFromCoreVersion <= info.m_version;
        if (!removed)
            return true;
    }
    std::istringstream extensions(command.extensions);
    std::string extension;
    while (extensions >> extension) {
        if (info.m_extensions.count(extension))
            return true;
    }
    return false;
}

} // namespace lyr_test

#include "glnames.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace lyr_test {

bool lyr_IsCommandOffered(const std::string& name, const GLContextInfo& info)
{
    const GLNameEntry* end = kGLNames + kGLNameCount;
    const GLNameEntry* it = std::lower_bound(kGLNames, end, name.c_str(), [](const GLNameEntry& e, const char* n) {
        return std::strcmp(e.m_name, n) < 0;
    });
    if (it == end || name != it->m_name)
        return false;
    if (info.m_es) {
        if (it->m_es != 0 && it->m_es <= info.m_version)
            return true;
    } else if (it->m_desktop != 0 && it->m_desktop <= info.m_version) {
        const bool removed = info.m_core && it->m_removedFromCore != 0 && it->m_removedFromCore <= info.m_version;
        if (!removed)
            return true;
    }
    std::istringstream extensions(it->m_extensions);
    std::string extension;
    while (extensions >> extension) {
        if (info.m_extensions.count(extension))
            return true;
    }
    return false;
}

} // namespace lyr_test

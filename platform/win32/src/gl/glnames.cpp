#include "gl/glnames.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace w32::detail {

namespace {

constexpr unsigned kGlVersion = 0x1F02;
constexpr unsigned kGlExtensions = 0x1F03;
constexpr unsigned kGlNumExtensions = 0x821D;
constexpr unsigned kGlContextProfileMask = 0x9126;
constexpr int kCoreProfileBit = 0x1;

const std::unordered_map<std::string_view, const GLNameEntry*>& nameIndex()
{
    static const auto* index = [] {
        auto* map = new std::unordered_map<std::string_view, const GLNameEntry*>;
        map->reserve(kGLNameCount);
        for (std::size_t i = 0; i < kGLNameCount; ++i)
            map->emplace(kGLNames[i].m_name, &kGLNames[i]);
        return map;
    }();
    return *index;
}

} // namespace

const GLNameEntry* findGLName(const char* name)
{
    if (!name)
        return nullptr;
    const auto& index = nameIndex();
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

bool isGLCommandOffered(const char* name, const GLContextInfo& info)
{
    const GLNameEntry* e = findGLName(name);
    return e && isGLCommandOffered(*e, info);
}

bool isGLCommandOffered(const GLNameEntry& entry, const GLContextInfo& info)
{
    const GLNameEntry* e = &entry;
    if (info.m_es) {
        if (e->m_es != 0 && e->m_es <= info.m_version)
            return true;
    } else if (e->m_desktop != 0 && e->m_desktop <= info.m_version) {
        const bool removed = info.m_core && e->m_removedFromCore != 0 && e->m_removedFromCore <= info.m_version;
        if (!removed)
            return true;
    }
    // The registry's list is single-spaced; walked in place (first resolutions ask it per name).
    const std::string_view list(e->m_extensions);
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(' ', start);
        if (end == std::string_view::npos)
            end = list.size();
        if (end > start && info.m_extensions.find(list.substr(start, end - start)) != info.m_extensions.end())
            return true;
        start = end + 1;
    }
    return false;
}

bool isGLLegacyExport(const char* name)
{
    const GLNameEntry* e = findGLName(name);
    return e && isGLLegacyExport(*e);
}

bool isGLLegacyExport(const GLNameEntry& entry)
{
    return entry.m_desktop == 10 || entry.m_desktop == 11;
}

GLContextInfo readCurrentGLContext(GLGetStringFn getString, GLGetIntegervFn getIntegerv, GLGetStringiFn getStringi)
{
    GLContextInfo info;
    const char* version = getString ? reinterpret_cast<const char*>(getString(kGlVersion)) : nullptr;
    if (!version)
        return info;
    const char* p = version;
    constexpr char kEs[] = "OpenGL ES";
    if (std::strncmp(p, kEs, sizeof kEs - 1) == 0) {
        info.m_es = true;
        p += sizeof kEs - 1;
        while (*p && (*p < '0' || *p > '9'))
            ++p;
    }
    int major = 0, minor = 0;
    if (std::sscanf(p, "%d.%d", &major, &minor) == 2)
        info.m_version = major * 10 + minor;
    if (!info.m_es && info.m_version >= 32 && getIntegerv) {
        int mask = 0;
        getIntegerv(kGlContextProfileMask, &mask);
        info.m_core = (mask & kCoreProfileBit) != 0;
    }
    if (info.m_version >= 30 && getStringi && getIntegerv) {
        int count = 0;
        getIntegerv(kGlNumExtensions, &count);
        for (int i = 0; i < count; ++i)
            if (const unsigned char* name = getStringi(kGlExtensions, static_cast<unsigned>(i)))
                info.m_extensions.emplace(reinterpret_cast<const char*>(name));
    } else if (const unsigned char* all = getString(kGlExtensions)) {
        std::istringstream list(reinterpret_cast<const char*>(all));
        std::string name;
        while (list >> name)
            info.m_extensions.insert(name);
    }
    return info;
}

} // namespace w32::detail

/*
 * Decides whether a GL context offers a command, by matching a static registry table against what
 * the context reports about itself. The table is hashed once, at the first lookup, into an index
 * that is read-only from then on, so lookups need no lock. readCurrentGLContext fills a
 * GLContextInfo from the current context, and isGLCommandOffered compares a table entry with it:
 * version first, then extensions. A context whose version could not be read has version 0 and no
 * extensions, and so is offered nothing.
 */
#include "gl/glnames.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string_view>

namespace w32::detail {

namespace {

constexpr unsigned kGlVersion = 0x1F02;
constexpr unsigned kGlExtensions = 0x1F03;
constexpr unsigned kGlNumExtensions = 0x821D;
constexpr unsigned kGlContextProfileMask = 0x9126;
constexpr int kCoreProfileBit = 0x1;

std::uint64_t nameHash(const char* name, std::size_t length)
{
    std::uint64_t h = 14695981039346656037ull; // 64-bit FNV-1a
    for (std::size_t i = 0; i < length; ++i)
        h = (h ^ static_cast<unsigned char>(name[i])) * 1099511628211ull;
    return h;
}

// The registry's names by hash, open addressing. A caller resolving a whole function table asks
// about a thousand names, each right after a GLX call that leaves the caches cold, so a lookup
// touches one slot and nothing else. The 64-bit hash and the length stand for the name (no two
// registry names share them, checked when the index is built; else every hit compares the text).
class NameIndex
{
public:
    NameIndex()
    {
        // The slot count stays a power of two, so `& m_mask` can stand for a modulo, and at least
        // twice the number of names. With 3000 names the mask grows from 1023 to 8191. The table
        // is therefore at most half full, and every probe meets an empty slot, which is what ends
        // the loops here and in find.
        while (m_mask + 1 < 2 * kGLNameCount)
            m_mask = m_mask * 2 + 1;
        m_slots = std::make_unique<GLNameSlot[]>(m_mask + 1);
        for (std::size_t i = 0; i < kGLNameCount; ++i) {
            const GLNameEntry& e = kGLNames[i];
            const std::size_t length = std::strlen(e.m_name);
            const std::uint64_t h = nameHash(e.m_name, length);
            std::size_t at = h & m_mask;
            // Names with equal hashes start at the same slot, so the later one must walk past the
            // earlier one here. That is why this check during insertion sees every pair that hash
            // and length can not tell apart.
            for (; m_slots[at].m_entry; at = (at + 1) & m_mask) {
                if (m_slots[at].m_hash == h && m_slots[at].m_length == length)
                    m_compareText = true;
            }
            m_slots[at] = {h,
                           &e,
                           e.m_extensions,
                           static_cast<std::uint16_t>(length),
                           static_cast<std::int16_t>(e.m_desktop),
                           static_cast<std::int16_t>(e.m_removedFromCore),
                           static_cast<std::int16_t>(e.m_es)};
        }
    }

    [[nodiscard]] const GLNameSlot* find(const char* name) const
    {
        const std::size_t length = std::strlen(name);
        const std::uint64_t h = nameHash(name, length);
        for (std::size_t at = h & m_mask; m_slots[at].m_entry; at = (at + 1) & m_mask) {
            const GLNameSlot& s = m_slots[at];
            if (s.m_hash == h && s.m_length == length &&
                (!m_compareText || std::strcmp(name, s.m_entry->m_name) == 0))
                return &s;
        }
        // An empty slot was reached: insertion would have used it, so the name is not in the
        // table.
        return nullptr;
    }

private:
    std::size_t m_mask = 1023;
    std::unique_ptr<GLNameSlot[]> m_slots;
    bool m_compareText = false;
};

} // namespace

const GLNameSlot* findGLNameSlot(const char* name)
{
    if (!name)
        return nullptr;
    static const NameIndex index;
    return index.find(name);
}

const GLNameEntry* findGLName(const char* name)
{
    const GLNameSlot* slot = findGLNameSlot(name);
    return slot ? slot->m_entry : nullptr;
}

bool isGLCommandOffered(const char* name, const GLContextInfo& info)
{
    const GLNameEntry* e = findGLName(name);
    return e && isGLCommandOffered(*e, info);
}

bool isGLCommandOffered(const GLNameEntry& entry, const GLContextInfo& info)
{
    const GLNameEntry* e = &entry;
    // Desktop and ES versions are kept apart: version 32 means ES 3.2 here and desktop 3.2 in the
    // other branch. A command that fails its version test can still be offered by an extension
    // below.
    if (info.m_es) {
        if (e->m_es != 0 && e->m_es <= info.m_version)
            return true;
    } else if (e->m_desktop != 0 && e->m_desktop <= info.m_version) {
        // A command with m_desktop 10 and m_removedFromCore 31 is refused by version in a 3.3 core
        // context (31 <= 33), but offered in a 3.3 compatibility context.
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
        // The whole name is looked up as a set key, so an extension whose name merely begins with
        // another's does not match. The set's transparent comparator lets the string_view be
        // searched without building a string.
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
        // Skips what stands between the prefix and the number, as in "OpenGL ES-CM 1.1", which
        // gives 11.
        while (*p && (*p < '0' || *p > '9'))
            ++p;
    }
    int major = 0, minor = 0;
    // "4.6.0" gives 4 * 10 + 6 = 46. If the text does not parse, the version stays 0.
    if (std::sscanf(p, "%d.%d", &major, &minor) == 2)
        info.m_version = major * 10 + minor;
    // The profile mask can be queried only from desktop 3.2 on; asking an older context would
    // raise a GL error.
    if (!info.m_es && info.m_version >= 32 && getIntegerv) {
        int mask = 0;
        getIntegerv(kGlContextProfileMask, &mask);
        info.m_core = (mask & kCoreProfileBit) != 0;
    }
    // A core profile rejects GL_EXTENSIONS in glGetString, so from 3.0 on the names are read one
    // by one. Older contexts, or a missing entry point, use the single string below.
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

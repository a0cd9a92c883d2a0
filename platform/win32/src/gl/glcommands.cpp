#include <w32/glcommands.h>

#include "gl/glnames.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace w32::detail {

namespace {

std::uint64_t glCommandHash(const char* name, std::size_t length)
{
    std::uint64_t h = 14695981039346656037ull; // 64-bit FNV-1a
    for (std::size_t i = 0; i < length; ++i)
        h = (h ^ static_cast<unsigned char>(name[i])) * 1099511628211ull;
    return h;
}

// The registry's names by hash, open addressing, one slot a cache line half. A caller resolving a
// whole function table asks about a thousand names, each right after a GLX call that leaves the
// caches cold, so a lookup touches one slot and nothing else. The 64-bit hash and the length stand
// for the name (no two registry names share them, checked when the index is built; else every hit
// compares the text).
class GLCommandIndex
{
public:
    struct Slot {
        std::uint64_t m_hash = 0;
        const char* m_name = nullptr;
        const char* m_extensions = nullptr;
        std::uint16_t m_length = 0;
        std::int16_t m_desktop = 0;
        std::int16_t m_removedFromCore = 0;
        std::int16_t m_es = 0;
    };

    GLCommandIndex()
    {
        while (m_mask + 1 < 2 * kGLNameCount)
            m_mask = m_mask * 2 + 1;
        m_slots = std::make_unique<Slot[]>(m_mask + 1);
        for (std::size_t i = 0; i < kGLNameCount; ++i) {
            const GLNameEntry& e = kGLNames[i];
            const std::size_t length = std::strlen(e.m_name);
            const std::uint64_t h = glCommandHash(e.m_name, length);
            std::size_t at = h & m_mask;
            for (; m_slots[at].m_name; at = (at + 1) & m_mask) {
                if (m_slots[at].m_hash == h && m_slots[at].m_length == length)
                    m_compareText = true;
            }
            m_slots[at] = {h,
                           e.m_name,
                           e.m_extensions,
                           static_cast<std::uint16_t>(length),
                           static_cast<std::int16_t>(e.m_desktop),
                           static_cast<std::int16_t>(e.m_removedFromCore),
                           static_cast<std::int16_t>(e.m_es)};
        }
    }

    [[nodiscard]] const Slot* find(const char* name) const
    {
        const std::size_t length = std::strlen(name);
        const std::uint64_t h = glCommandHash(name, length);
        for (std::size_t at = h & m_mask; m_slots[at].m_name; at = (at + 1) & m_mask) {
            const Slot& s = m_slots[at];
            if (s.m_hash == h && s.m_length == length && (!m_compareText || std::strcmp(name, s.m_name) == 0))
                return &s;
        }
        return nullptr;
    }

private:
    std::size_t m_mask = 1023;
    std::unique_ptr<Slot[]> m_slots;
    bool m_compareText = false;
};

} // namespace

} // namespace w32::detail

extern "C" BOOL WINAPI w32GetGLCommandInfo(LPCSTR name, W32GLCOMMANDINFO* info)
{
    if (!name || !info)
        return FALSE;
    static const w32::detail::GLCommandIndex index;
    const w32::detail::GLCommandIndex::Slot* slot = index.find(name);
    if (!slot)
        return FALSE;
    info->desktopVersion = slot->m_desktop;
    info->removedFromCoreVersion = slot->m_removedFromCore;
    info->esVersion = slot->m_es;
    info->extensions = slot->m_extensions;
    return TRUE;
}

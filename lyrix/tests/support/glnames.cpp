#include "glnames.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>

namespace lyr_test {

namespace {

std::uint64_t lyr_NameHash(const char* name, std::size_t length)
{
    std::uint64_t h = 14695981039346656037ull; // 64-bit FNV-1a
    for (std::size_t i = 0; i < length; ++i)
        h = (h ^ static_cast<unsigned char>(name[i])) * 1099511628211ull;
    return h;
}

// The registry's names by hash, open addressing. A table initialisation asks for about a thousand
// names, each right after a GLX call that leaves the caches and TLB cold: a binary search over the
// sorted table touched a dozen pages per name, a slot here touches one. The slot keeps what the
// version test needs; the 64-bit hash and the length stand for the name (no two registry names
// share them, checked when the index is built, else every hit compares the text).
class NameIndex
{
public:
    NameIndex()
    {
        while (m_mask + 1 < 2 * kGLNameCount)
            m_mask = m_mask * 2 + 1;
        m_slots = std::make_unique<Slot[]>(m_mask + 1);
        for (std::size_t i = 0; i < kGLNameCount; ++i) {
            const GLNameEntry& e = kGLNames[i];
            const std::size_t length = std::strlen(e.m_name);
            const std::uint64_t h = lyr_NameHash(e.m_name, length);
            std::size_t at = h & m_mask;
            for (; m_slots[at].m_entry; at = (at + 1) & m_mask) {
                if (m_slots[at].m_hash == h && m_slots[at].m_length == length)
                    m_compareText = true;
            }
            m_slots[at] = {h, &e, static_cast<std::uint32_t>(length), e.m_desktop, e.m_removedFromCore, e.m_es};
        }
    }

    struct Slot {
        std::uint64_t m_hash = 0;
        const GLNameEntry* m_entry = nullptr;
        std::uint32_t m_length = 0;
        int m_desktop = 0;
        int m_removedFromCore = 0;
        int m_es = 0;
    };

    const Slot* Find(const std::string& name) const
    {
        const std::uint64_t h = lyr_NameHash(name.data(), name.size());
        for (std::size_t at = h & m_mask; m_slots[at].m_entry; at = (at + 1) & m_mask) {
            const Slot& s = m_slots[at];
            if (s.m_hash == h && s.m_length == name.size() && (!m_compareText || name == s.m_entry->m_name))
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

bool lyr_IsCommandOffered(const std::string& name, const GLContextInfo& info)
{
    static const NameIndex index;
    const NameIndex::Slot* it = index.Find(name);
    if (!it)
        return false;
    if (info.m_es) {
        if (it->m_es != 0 && it->m_es <= info.m_version)
            return true;
    } else if (it->m_desktop != 0 && it->m_desktop <= info.m_version) {
        const bool removed = info.m_core && it->m_removedFromCore != 0 && it->m_removedFromCore <= info.m_version;
        if (!removed)
            return true;
    }
    std::istringstream extensions(it->m_entry->m_extensions);
    std::string extension;
    while (extensions >> extension) {
        if (info.m_extensions.count(extension))
            return true;
    }
    return false;
}

} // namespace lyr_test

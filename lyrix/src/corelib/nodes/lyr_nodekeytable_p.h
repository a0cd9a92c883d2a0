#pragma once

// A flat multimap from node keys to small values for the scene tables: one array of
// slots with linear probing, so that registering a node allocates nothing beyond the
// occasional growth of the array, which never shrinks. Entries of one key keep the order they
// were added in.
// Not thread-safe: the scene tables guard it with their lock.

#include "corelib/nodes/lyr_nodekey.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace LYR::detail {

template <class V>
class NodeKeyTable
{
public:
    [[nodiscard]] std::size_t Size() const { return m_size; }
    [[nodiscard]] bool IsEmpty() const { return m_size == 0; }

    // Adds (key, value) after the key's other entries.
    void Insert(NodeKey key, V value)
    {
        if ((m_size + 1) * 2 > m_slots.size())
            Rehash(m_slots.empty() ? kMinSlots : m_slots.size() * 2);
        std::size_t i = Home(key);
        while (m_slots[i].m_used)
            i = Next(i);
        m_slots[i] = Slot{key, std::move(value), true};
        ++m_size;
    }

    // Adds (key, value) unless the key has an entry already; false then.
    bool InsertIfAbsent(NodeKey key, V value)
    {
        if ((m_size + 1) * 2 > m_slots.size())
            Rehash(m_slots.empty() ? kMinSlots : m_slots.size() * 2);
        std::size_t i = Home(key);
        for (; m_slots[i].m_used; i = Next(i)) {
            if (m_slots[i].m_key == key)
                return false;
        }
        m_slots[i] = Slot{key, std::move(value), true};
        ++m_size;
        return true;
    }

    // The value of the key's first entry; null when the key has none.
    [[nodiscard]] const V* FindFirst(NodeKey key) const
    {
        if (m_size == 0)
            return nullptr;
        for (std::size_t i = Home(key); m_slots[i].m_used; i = Next(i)) {
            if (m_slots[i].m_key == key)
                return &m_slots[i].m_value;
        }
        return nullptr;
    }

    // Calls f(value) for each entry of the key, in the order they were added. `f` must not
    // change the table.
    template <class F>
    void ForEach(NodeKey key, F&& f) const
    {
        if (m_size == 0)
            return;
        for (std::size_t i = Home(key); m_slots[i].m_used; i = Next(i)) {
            if (m_slots[i].m_key == key)
                f(m_slots[i].m_value);
        }
    }

    // Removes the key's entries whose value satisfies `pred`; returns how many went.
    template <class P>
    std::size_t EraseIf(NodeKey key, P&& pred)
    {
        if (m_size == 0)
            return 0;
        std::size_t erased = 0;
        std::size_t i = Home(key);
        while (m_slots[i].m_used) {
            if (m_slots[i].m_key == key && pred(static_cast<const V&>(m_slots[i].m_value))) {
                EraseAt(i);
                ++erased;
                continue; // slot i now holds the next entry of the cluster, if any
            }
            i = Next(i);
        }
        // The slots are kept, like a standard hash map's buckets: a scene emptied is mostly
        // filled again, and growing back means rehashing and touching fresh pages each time.
        return erased;
    }

private:
    struct Slot {
        NodeKey m_key;
        V m_value{};
        bool m_used = false;
    };

    static constexpr std::size_t kMinSlots = 16;

    [[nodiscard]] std::size_t Home(NodeKey key) const
    {
        // Keys come from a counter: spread them with a Fibonacci multiplier.
        const std::uint64_t mixed = static_cast<std::uint64_t>(key.GetKey()) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(mixed >> m_shift);
    }
    [[nodiscard]] std::size_t Next(std::size_t i) const { return (i + 1) & (m_slots.size() - 1); }

    // Backward-shift deletion: entries after the hole move up when their home allows it,
    // which keeps every probe chain unbroken and the entries of a key in order.
    void EraseAt(std::size_t hole)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t j = hole;
        for (;;) {
            j = Next(j);
            if (!m_slots[j].m_used)
                break;
            const std::size_t home = Home(m_slots[j].m_key);
            // The entry may fill the hole when its home is not in (hole, j].
            if (((j - home) & mask) >= ((j - hole) & mask)) {
                m_slots[hole] = std::move(m_slots[j]);
                hole = j;
            }
        }
        m_slots[hole] = Slot{};
        --m_size;
    }

    void Rehash(std::size_t count)
    {
        std::vector<Slot> old(count);
        old.swap(m_slots);
        unsigned bits = 0;
        while ((std::size_t{1} << bits) < count)
            ++bits;
        m_shift = 64 - bits;
        if (old.empty())
            return;
        // Start after a free slot, so that each chain is walked from its beginning and the
        // entries of a key are added again in their order.
        std::size_t start = 0;
        while (old[start].m_used)
            ++start;
        for (std::size_t n = 0; n < old.size(); ++n) {
            Slot& slot = old[(start + n) & (old.size() - 1)];
            if (!slot.m_used)
                continue;
            std::size_t i = Home(slot.m_key);
            while (m_slots[i].m_used)
                i = Next(i);
            m_slots[i] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
    unsigned m_shift = 64;
};

} // namespace LYR::detail

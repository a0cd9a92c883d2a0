#pragma once

// A fixed table of slots named by handles (see lyr_handleprivate.h). Released slots are
// reused last in, first out, each time with a counter one higher, so stale handles stop
// resolving. No lock: the owner decides. Every failed check throws through lyr_Assert and
// leaves the table as it was.
//
// The table's memory is reserved at full size but its slots are written only as they are first
// handed out: a scene has a dozen tables and most hold a few hundred entries, and writing
// 65,536 slots of each up front cost every new scene tens of milliseconds in page faults. A slot
// not written yet is free, with counter 0, and the free list continues to the next one.

#include "corelib/resources/lyr_handleprivate.h"

#include <cstdint>
#include <vector>

namespace LYR {

template <class T, int IndexBits = 16>
class HandleManager
{
public:
    using Layout = qHandle::Layout<IndexBits>;

    HandleManager() { m_entries.reserve(std::size_t(Layout::MaxIndex) + 1); }

    // Every slot free, every counter 0; the free list runs 0, 1, 2, ...
    void Reset()
    {
        m_activeEntryCount = 0;
        m_firstFreeEntry = 0;
        m_entries.clear();
    }

    // A new handle for `data`. At most MaxIndex slots are active at once.
    [[nodiscard]] Handle Acquire(T* data)
    {
        if (!(std::uint32_t(m_activeEntryCount) < Layout::MaxIndex))
            lyr_Assert("m_activeEntryCount < qHandle::MaxIndex", "lyr_handlemanagerprivate", 84);
        const std::uint32_t newIndex = m_firstFreeEntry;
        if (!(newIndex < Layout::MaxIndex))
            lyr_Assert("newIndex < qHandle::MaxIndex", "lyr_handlemanagerprivate", 87);
        if (newIndex == m_entries.size())
            m_entries.push_back(Entry{nullptr, (newIndex + 1) & Layout::kIndexMask});
        Entry& entry = m_entries[newIndex];
        if (entry.m_link & Layout::kActiveBit)
            lyr_Assert("m_entries[newIndex].m_active == false", "lyr_handlemanagerprivate", 88);
        if (entry.m_link & Layout::kEndOfFreeListBit)
            lyr_Assert("!m_entries[newIndex].m_endOfFreeList", "lyr_handlemanagerprivate", 89);
        std::uint32_t counter = ((entry.m_link & Layout::kCounterMask) >> IndexBits) + 1;
        counter &= Layout::MaxCounter;
        if (counter == Layout::MaxCounter)
            counter = 0;
        if (counter == 0)
            counter = 1;
        const Handle handle = Layout::Make(newIndex, counter);
        m_firstFreeEntry = entry.m_link & Layout::kIndexMask;
        entry.m_link = (counter << IndexBits) | Layout::kActiveBit;
        entry.m_data = data;
        ++m_activeEntryCount;
        return handle;
    }

    // Expects a handle from Acquire that was not released since (lyr_Assert otherwise).
    void Release(Handle handle)
    {
        const std::uint32_t index = Layout::Index(handle);
        if (index >= m_entries.size())
            lyr_Assert("m_entries[index].m_counter == handle.counter()", "lyr_handlemanagerprivate", 111);
        Entry& entry = m_entries[index];
        if ((entry.m_link & Layout::kCounterMask) != (handle & Layout::kCounterMask))
            lyr_Assert("m_entries[index].m_counter == handle.counter()", "lyr_handlemanagerprivate", 111);
        if (!(entry.m_link & Layout::kActiveBit))
            lyr_Assert("m_entries[index].m_active == true", "lyr_handlemanagerprivate", 112);
        entry.m_link = (entry.m_link & ~(Layout::kIndexMask | Layout::kActiveBit)) | m_firstFreeEntry;
        --m_activeEntryCount;
        m_firstFreeEntry = index;
    }

    // The stored pointer, or null for a stale, released or null handle.
    [[nodiscard]] T* GetData(Handle handle) const
    {
        const std::uint32_t index = Layout::Index(handle);
        if (index >= m_entries.size())
            return nullptr;
        const Entry& entry = m_entries[index];
        if (((handle ^ entry.m_link) & Layout::kCounterMask) || !(entry.m_link & Layout::kActiveBit))
            return nullptr;
        return entry.m_data;
    }

    [[nodiscard]] int GetActiveEntryCount() const { return m_activeEntryCount; }

private:
    struct Entry {
        T* m_data = nullptr;
        std::uint32_t m_link = 0;
    };

    std::uint32_t m_firstFreeEntry = 0;
    std::int32_t m_activeEntryCount = 0;
    std::vector<Entry> m_entries;
};

} // namespace LYR

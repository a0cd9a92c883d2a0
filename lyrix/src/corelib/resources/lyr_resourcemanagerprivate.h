#pragma once

// Storage of the engine's back-end twins: elements in fixed buckets that are allocated on
// first use and never moved, constructed once and reused as their last user left them;
// and the resource manager that names them by handle and finds them by node key, without a
// lock or under one read-write lock of its own.

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "corelib/resources/lyr_handlemanagerprivate.h"
#include "corelib/thread/lyr_readwritelock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>
#include <vector>

namespace LYR {

namespace detail {

struct NodeKeyHash {
    std::size_t operator()(NodeKey key) const noexcept { return std::hash<unsigned long long>()(key.GetKey()); }
};

} // namespace detail

// Indices 0, 1, 2 ... are handed out first; released ones come back last in, first out.
// A released element is neither destroyed nor cleared: whoever takes it again sets every
// field it reads.
template <class T, int ElementsPerBucket, int MaxBuckets>
class BucketAllocator
{
public:
    static constexpr int kCapacity = ElementsPerBucket * MaxBuckets;

    BucketAllocator() { Reset(); }
    ~BucketAllocator() { DestroyAll(); }
    BucketAllocator(const BucketAllocator&) = delete;
    BucketAllocator& operator=(const BucketAllocator&) = delete;

    // A constructed element; asserts when every index is in use.
    [[nodiscard]] T* Allocate()
    {
        // Indices given back come first, last in first out; then the ones never handed out.
        if (m_freeList.empty() && m_nextFresh >= kCapacity)
            lyr_Assert("!m_freeList.empty()", "lyr_resourcemanagerprivate", 190);
        const std::int32_t idx = m_freeList.empty() ? m_nextFresh : m_freeList.back();
        const std::int32_t bucketIdx = idx / ElementsPerBucket;
        if (bucketIdx > m_numBuckets)
            lyr_Assert("bucketIdx <= m_numBuckets", "lyr_resourcemanagerprivate", 195);
        if (idx > m_numConstructed)
            lyr_Assert("idx <= m_numConstructed", "lyr_resourcemanagerprivate", 204);
        if (bucketIdx == m_numBuckets) {
            void* memory = std::calloc(ElementsPerBucket, sizeof(T));
            if (!memory)
                throw std::bad_alloc();
            m_buckets[std::size_t(bucketIdx)] = static_cast<T*>(memory);
            ++m_numBuckets;
        }
        T* element = m_buckets[std::size_t(bucketIdx)] + idx % ElementsPerBucket;
        if (idx == m_numConstructed) {
            new (element) T();
            ++m_numConstructed;
        }
        if (m_freeList.empty())
            ++m_nextFresh;
        else
            m_freeList.pop_back();
        return element;
    }

    // Gives the element's index back; a pointer outside every bucket is ignored.
    void Deallocate(T* element)
    {
        for (std::int32_t b = 0; b < m_numBuckets; ++b) {
            T* start = m_buckets[std::size_t(b)];
            if (std::less_equal<T*>()(start, element) && std::less<T*>()(element, start + ElementsPerBucket)) {
                m_freeList.push_back(b * ElementsPerBucket + std::int32_t(element - start));
                return;
            }
        }
    }

    // Destroys every constructed element (highest index first) and frees the buckets.
    void DestroyAll()
    {
        while (m_numConstructed > 0) {
            --m_numConstructed;
            ElementAt(m_numConstructed)->~T();
        }
        while (m_numBuckets > 0) {
            --m_numBuckets;
            std::free(m_buckets[std::size_t(m_numBuckets)]);
            m_buckets[std::size_t(m_numBuckets)] = nullptr;
        }
    }

    void Reset()
    {
        DestroyAll();
        m_freeList.clear();
        m_nextFresh = 0;
    }

    [[nodiscard]] int GetBucketCount() const { return m_numBuckets; }
    [[nodiscard]] int GetConstructedCount() const { return m_numConstructed; }

private:
    T* ElementAt(std::int32_t idx)
    {
        return m_buckets[std::size_t(idx / ElementsPerBucket)] + idx % ElementsPerBucket;
    }

    std::array<T*, std::size_t(MaxBuckets)> m_buckets{};
    std::vector<std::int32_t> m_freeList; // indices given back
    std::int32_t m_nextFresh = 0;         // below it every index has been handed out once
    std::int32_t m_numBuckets = 0;
    std::int32_t m_numConstructed = 0;
};

// No lock: the owner serialises every use of the manager.
struct ResourceNoLock {
    struct ReadLocker {
        explicit ReadLocker(const ResourceNoLock&) {}
    };
    using WriteLocker = ReadLocker;
};

// One read-write lock for the whole manager.
class ResourceReadWriteLock
{
public:
    class ReadLocker
    {
    public:
        explicit ReadLocker(const ResourceReadWriteLock& lock) : m_lock(lock.m_lock) { m_lock.lockForRead(); }
        ~ReadLocker() { m_lock.unlock(); }
        ReadLocker(const ReadLocker&) = delete;
        ReadLocker& operator=(const ReadLocker&) = delete;

    private:
        ReadWriteLock& m_lock;
    };
    class WriteLocker
    {
    public:
        explicit WriteLocker(const ResourceReadWriteLock& lock) : m_lock(lock.m_lock) { m_lock.lockForWrite(); }
        ~WriteLocker() { m_lock.unlock(); }
        WriteLocker(const WriteLocker&) = delete;
        WriteLocker& operator=(const WriteLocker&) = delete;

    private:
        ReadWriteLock& m_lock;
    };

private:
    mutable ReadWriteLock m_lock;
};

// Back-end twins of one kind by node key. Index bits 8, 16 or 20 fix the table: buckets of
// 2^min(bits, 10) elements, as many as make 2^bits. LockPolicy is ResourceNoLock (the owner
// serialises every use) or ResourceReadWriteLock (lookups share one lock, changes take it
// alone).
template <class T, int IndexBits = 16, class LockPolicy = ResourceNoLock>
class ResourceManager
{
    using Layout = qHandle::Layout<IndexBits>;

public:
    static constexpr int kBucketSize = 1 << (IndexBits < 10 ? IndexBits : 10);
    static constexpr int kMaxSize = 1 << IndexBits;
    static constexpr int kBucketCount = kMaxSize / kBucketSize;

    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The key's handle, allocating an element and a handle the first time. When the handle
    // table is full its assertion propagates and neither the element nor the key is kept.
    Handle GetOrAcquireHandle(const NodeKey& key)
    {
        {
            typename LockPolicy::ReadLocker locker(m_lock);
            const auto it = m_keys.find(key);
            if (it != m_keys.end() && it->second != 0)
                return it->second;
        }
        // Another thread may have acquired the key between the two locks.
        typename LockPolicy::WriteLocker locker(m_lock);
        return AcquireLocked(key);
    }
    Handle GetOrCreateHandle(const NodeKey& key) { return GetOrAcquireHandle(key); }

    // The key's element, made when new.
    [[nodiscard]] T* GetOrCreateResource(const NodeKey& key) { return GetData(GetOrAcquireHandle(key)); }

    // Null when the key is absent or its handle no longer resolves.
    [[nodiscard]] T* LookupResource(const NodeKey& key) const
    {
        typename LockPolicy::ReadLocker locker(m_lock);
        const auto it = m_keys.find(key);
        if (it == m_keys.end() || it->second == 0)
            return nullptr;
        return m_handles.GetData(it->second);
    }

    // The key's handle; 0 when the key is absent.
    [[nodiscard]] Handle LookupHandle(const NodeKey& key) const
    {
        typename LockPolicy::ReadLocker locker(m_lock);
        const auto it = m_keys.find(key);
        return it == m_keys.end() ? Handle(0) : it->second;
    }

    // Null for a stale, released or null handle.
    [[nodiscard]] T* GetData(Handle handle) const
    {
        typename LockPolicy::ReadLocker locker(m_lock);
        return m_handles.GetData(handle);
    }

    // Releases a live handle and its element; the key map is not touched. A stale or released
    // handle fails the handle table's assertion before anything changes.
    void ReleaseHandle(Handle handle)
    {
        typename LockPolicy::WriteLocker locker(m_lock);
        ReleaseLocked(handle);
    }
    void ReleaseResource(Handle handle) { ReleaseHandle(handle); }

    // Releases the key's element, if any, and forgets the key; an unknown key does nothing.
    void ReleaseResource(const NodeKey& key)
    {
        RemoveResource(key, [](T&) {});
    }
    void RemoveResource(const NodeKey& key) { ReleaseResource(key); }
    // The same, calling `beforeRelease` on a resolving element first, under the same lock (so it
    // must not reach this manager).
    template <class F>
    void RemoveResource(const NodeKey& key, F&& beforeRelease)
    {
        typename LockPolicy::WriteLocker locker(m_lock);
        const auto it = m_keys.find(key);
        if (it == m_keys.end())
            return;
        const Handle handle = it->second;
        if (handle != 0) {
            if (T* element = m_handles.GetData(handle))
                beforeRelease(*element);
            ReleaseLocked(handle);
        }
        m_keys.erase(key);
    }

    // A copy of the live handles in acquisition order.
    [[nodiscard]] std::vector<Handle> GetActiveHandles() const
    {
        typename LockPolicy::ReadLocker locker(m_lock);
        std::vector<Handle> handles;
        handles.reserve(m_activeHandles.size() - m_blanks);
        for (const Handle h : m_activeHandles) {
            if (h != 0)
                handles.push_back(h);
        }
        return handles;
    }
    [[nodiscard]] std::size_t GetCount() const
    {
        typename LockPolicy::ReadLocker locker(m_lock);
        return m_activeHandles.size() - m_blanks;
    }
    [[nodiscard]] int GetBucketCount() const
    {
        typename LockPolicy::ReadLocker locker(m_lock);
        return m_allocator.GetBucketCount();
    }

private:
    Handle AcquireLocked(const NodeKey& key)
    {
        const auto found = m_keys.find(key);
        if (found != m_keys.end() && found->second != 0)
            return found->second;
        T* element = m_allocator.Allocate();
        Handle handle = 0;
        try {
            handle = m_handles.Acquire(element);
        } catch (...) {
            // A full table keeps neither the element's index nor the key.
            m_allocator.Deallocate(element);
            throw;
        }
        const std::size_t index = Layout::Index(handle);
        if (index >= m_positions.size())
            m_positions.resize(std::max(index + 1, 2 * m_positions.size()));
        m_positions[index] = std::int32_t(m_activeHandles.size());
        m_activeHandles.push_back(handle);
        m_keys[key] = handle;
        return handle;
    }

    void ReleaseLocked(Handle handle)
    {
        T* element = m_handles.GetData(handle);
        m_handles.Release(handle);
        // The list keeps acquisition order; a released entry is blanked and the list compacted
        // once half of it is blank, so a release costs no shift of the whole list.
        const std::size_t pos = std::size_t(m_positions[Layout::Index(handle)]);
        if (pos < m_activeHandles.size() && m_activeHandles[pos] == handle) {
            m_activeHandles[pos] = 0;
            if (++m_blanks * 2 > m_activeHandles.size())
                Compact();
        }
        if (element)
            m_allocator.Deallocate(element);
    }

    void Compact()
    {
        if (m_blanks == 0)
            return;
        std::size_t out = 0;
        for (const Handle h : m_activeHandles) {
            if (h == 0)
                continue;
            m_positions[Layout::Index(h)] = std::int32_t(out);
            m_activeHandles[out++] = h;
        }
        m_activeHandles.resize(out);
        m_blanks = 0;
    }

    BucketAllocator<T, kBucketSize, kBucketCount> m_allocator;
    LockPolicy m_lock;
    HandleManager<T, IndexBits> m_handles;
    std::unordered_map<NodeKey, Handle, detail::NodeKeyHash> m_keys;
    std::vector<Handle> m_activeHandles;
    std::size_t m_blanks = 0;
    // Per handle index: its place in m_activeHandles; grows with the highest index handed out.
    std::vector<std::int32_t> m_positions;
};

} // namespace LYR

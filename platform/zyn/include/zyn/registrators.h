// Registrators for deep copies and transforms of shared item graphs, the per-item lock and the
// construction-history interface.
#pragma once

#include "zyn/zyn_export.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

class MbMatrix3D;
class MbVector3D;
class MbAxis3D;
class MbRegTransform;

// Remembers the copy made of each original during one deep copy, so that an object shared in
// the original graph is copied once and stays shared in the copy.
class ZYN_API MbRegDuplicate
{
public:
    MbRegDuplicate() = default;
    MbRegDuplicate(const MbRegDuplicate&) = delete;
    MbRegDuplicate& operator=(const MbRegDuplicate&) = delete;

    // True when a copy of `original` was recorded; `copy` receives it.
    bool IsReg(const void* original, const void*& copy) const;
    template <class T>
    bool IsReg(const void* original, T*& copy) const
    {
        const void* c = nullptr;
        if (!IsReg(original, c))
            return false;
        copy = static_cast<T*>(const_cast<void*>(c));
        return true;
    }
    void SetReg(const void* original, const void* copy);
    void Clear() { m_copies.clear(); }

private:
    std::unordered_map<const void*, const void*> m_copies;
};

// The copy of `original` that `reg` recorded, or a new one from `make()`, recorded in `reg` when
// there is one: shared parts of a graph are copied once.
template <class T, class Make>
T* DuplicateRegistered(const T& original, MbRegDuplicate* reg, Make make)
{
    T* copy = nullptr;
    if (reg && reg->IsReg(&original, copy))
        return copy;
    copy = make();
    if (reg)
        reg->SetReg(&original, copy);
    return copy;
}

// Remembers which objects one transform has already reached, so that a shared object is
// transformed once.
class ZYN_API MbRegTransform
{
public:
    MbRegTransform() = default;
    MbRegTransform(const MbRegTransform&) = delete;
    MbRegTransform& operator=(const MbRegTransform&) = delete;

    bool IsReg(const void* object) const { return m_done.count(object) != 0; }
    void SetReg(const void* object) { m_done.insert(object); }
    // Marks the object and answers true the first time, false when it was already reached.
    bool SetReference(const void* object) { return m_done.insert(object).second; }
    void Clear() { m_done.clear(); }

private:
    std::unordered_set<const void*> m_done;
};

// A recursive lock per object. A copy gets a lock of its own.
class ZYN_API MbSyncItem
{
public:
    MbSyncItem() = default;
    MbSyncItem(const MbSyncItem&) {}
    MbSyncItem& operator=(const MbSyncItem&) { return *this; }
    virtual ~MbSyncItem();

    void LockItem() const { m_mutex.lock(); }
    void UnlockItem() const { m_mutex.unlock(); }

private:
    mutable std::recursive_mutex m_mutex;
};

// Holds a locked item for one scope.
class MbScopedItemLock
{
public:
    explicit MbScopedItemLock(const MbSyncItem& item) : m_item(item) { m_item.LockItem(); }
    ~MbScopedItemLock() { m_item.UnlockItem(); }
    MbScopedItemLock(const MbScopedItemLock&) = delete;
    MbScopedItemLock& operator=(const MbScopedItemLock&) = delete;

private:
    const MbSyncItem& m_item;
};

// Construction history of an item. Items here carry none, so every operation succeeds and
// changes nothing.
class ZYN_API MbTransactions
{
public:
    MbTransactions() = default;
    MbTransactions(const MbTransactions&) = default;
    MbTransactions& operator=(const MbTransactions&) = default;
    virtual ~MbTransactions();

    void CreatorsTransform(const MbMatrix3D&, MbRegTransform* = nullptr) {}
    void CreatorsMove(const MbVector3D&, MbRegTransform* = nullptr) {}
    void CreatorsRotate(const MbAxis3D&, double, MbRegTransform* = nullptr) {}
    bool SetCreatorsEqual(const MbTransactions&) { return true; }
    std::size_t GetCreatorsCount() const { return 0; }
};

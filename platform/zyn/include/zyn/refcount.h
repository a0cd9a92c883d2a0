// Reference counting shared by every kernel object, and the pointer containers around it.
#pragma once

#include "zyn/zyn_export.h"

#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

// Intrusive, thread-safe use count. A new object starts at 0; the Release that brings the count
// back to 0 deletes it. The destructor is public: objects that were never shared (count 0) may
// be deleted directly, and deleting one never asserts on its count.
class ZYN_API MbRefItem
{
public:
    MbRefItem() noexcept : m_useCount(0) {}
    // A copy is a new object: it starts unshared.
    MbRefItem(const MbRefItem&) noexcept : m_useCount(0) {}
    MbRefItem& operator=(const MbRefItem&) noexcept { return *this; }
    virtual ~MbRefItem();

    std::size_t AddRef() const noexcept;
    // Decrements and deletes at 0. On an object that holds no reference it does nothing, so a
    // stray Release never wraps the count around.
    std::size_t Release() const noexcept;
    std::size_t GetUseCount() const noexcept { return m_useCount.load(std::memory_order_acquire); }

private:
    mutable std::atomic<std::size_t> m_useCount;
};

// Owning intrusive pointer: holds one reference on its object.
template <class T>
class SPtr
{
public:
    SPtr() noexcept = default;
    SPtr(std::nullptr_t) noexcept {}
    SPtr(T* p) noexcept : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    SPtr(const SPtr& o) noexcept : m_p(o.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    SPtr(SPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    template <class U>
    SPtr(const SPtr<U>& o) noexcept : m_p(o.get())
    {
        if (m_p)
            m_p->AddRef();
    }
    ~SPtr()
    {
        if (m_p)
            m_p->Release();
    }

    SPtr& operator=(const SPtr& o) noexcept
    {
        SPtr(o).swap(*this);
        return *this;
    }
    SPtr& operator=(SPtr&& o) noexcept
    {
        SPtr(std::move(o)).swap(*this);
        return *this;
    }
    SPtr& operator=(T* p) noexcept
    {
        SPtr(p).swap(*this);
        return *this;
    }

    void reset(T* p = nullptr) noexcept { SPtr(p).swap(*this); }
    void swap(SPtr& o) noexcept { std::swap(m_p, o.m_p); }
    // Gives up the reference without releasing it.
    T* detach() noexcept
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    friend bool operator==(const SPtr& a, const SPtr& b) { return a.m_p == b.m_p; }
    friend bool operator!=(const SPtr& a, const SPtr& b) { return a.m_p != b.m_p; }
    friend bool operator==(const SPtr& a, std::nullptr_t) { return a.m_p == nullptr; }
    friend bool operator!=(const SPtr& a, std::nullptr_t) { return a.m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Array of pointers. When it owns its elements it deletes them as they are removed and when it
// is destroyed; otherwise it only holds the pointers.
template <class T>
class RPArray
{
public:
    explicit RPArray(std::size_t reserve = 0, bool ownsElements = false) : m_owns(ownsElements)
    {
        m_items.reserve(reserve);
    }
    RPArray(const RPArray&) = delete;
    RPArray& operator=(const RPArray&) = delete;
    ~RPArray() { Flush(); }

    bool OwnsElem() const { return m_owns; }
    void OwnsElem(bool owns) { m_owns = owns; }

    std::size_t Count() const { return m_items.size(); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

    void Add(T* p) { m_items.push_back(p); }
    void push_back(T* p) { m_items.push_back(p); }
    void Reserve(std::size_t n) { m_items.reserve(n); }

    T* operator[](std::size_t i) const { return m_items[i]; }
    T* At(std::size_t i) const { return i < m_items.size() ? m_items[i] : nullptr; }
    std::ptrdiff_t FindIt(const T* p) const
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == p)
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    }

    // Removes the element at i, deleting it when the array owns it.
    void RemoveInd(std::size_t i)
    {
        if (i >= m_items.size())
            return;
        T* p = m_items[i];
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        if (m_owns)
            delete p;
    }
    // Removes the element at i without deleting it; the caller takes it over.
    T* DetachInd(std::size_t i)
    {
        if (i >= m_items.size())
            return nullptr;
        T* p = m_items[i];
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        return p;
    }
    // Hands every element over to `to`, which owns them afterwards if it owns elements.
    void DetachAll(RPArray& to)
    {
        for (T* p : m_items)
            to.m_items.push_back(p);
        m_items.clear();
    }
    void DetachAll() { m_items.clear(); }
    // Removes every element, deleting them when the array owns them.
    void Flush()
    {
        std::vector<T*> old;
        old.swap(m_items);
        if (m_owns)
            for (T* p : old)
                delete p;
    }

    typename std::vector<T*>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T*>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<T*> m_items;
    bool m_owns;
};

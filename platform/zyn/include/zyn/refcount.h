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
class ZYN_API MbRefItem {
public:
    MbRefItem() noexcept : useCount_(0) {}
    // A copy is a new object: it starts unshared.
    MbRefItem(const MbRefItem&) noexcept : useCount_(0) {}
    MbRefItem& operator=(const MbRefItem&) noexcept { return *this; }
    virtual ~MbRefItem();

    std::size_t AddRef() const noexcept;
    // Decrements and deletes at 0. On an object that holds no reference it does nothing, so a
    // stray Release never wraps the count around.
    std::size_t Release() const noexcept;
    std::size_t GetUseCount() const noexcept { return useCount_.load(std::memory_order_acquire); }

private:
    mutable std::atomic<std::size_t> useCount_;
};

// Owning intrusive pointer: holds one reference on its object.
template <class T>
class SPtr {
public:
    SPtr() noexcept = default;
    SPtr(std::nullptr_t) noexcept {}
    SPtr(T* p) noexcept : p_(p) { if (p_) p_->AddRef(); }
    SPtr(const SPtr& o) noexcept : p_(o.p_) { if (p_) p_->AddRef(); }
    SPtr(SPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    SPtr(const SPtr<U>& o) noexcept : p_(o.get()) { if (p_) p_->AddRef(); }
    ~SPtr() { if (p_) p_->Release(); }

    SPtr& operator=(const SPtr& o) noexcept { SPtr(o).swap(*this); return *this; }
    SPtr& operator=(SPtr&& o) noexcept { SPtr(std::move(o)).swap(*this); return *this; }
    SPtr& operator=(T* p) noexcept { SPtr(p).swap(*this); return *this; }

    void reset(T* p = nullptr) noexcept { SPtr(p).swap(*this); }
    void swap(SPtr& o) noexcept { std::swap(p_, o.p_); }
    // Gives up the reference without releasing it.
    T* detach() noexcept { T* p = p_; p_ = nullptr; return p; }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    friend bool operator==(const SPtr& a, const SPtr& b) { return a.p_ == b.p_; }
    friend bool operator!=(const SPtr& a, const SPtr& b) { return a.p_ != b.p_; }
    friend bool operator==(const SPtr& a, std::nullptr_t) { return a.p_ == nullptr; }
    friend bool operator!=(const SPtr& a, std::nullptr_t) { return a.p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// Array of pointers. When it owns its elements it deletes them as they are removed and when it
// is destroyed; otherwise it only holds the pointers.
template <class T>
class RPArray {
public:
    explicit RPArray(std::size_t reserve = 0, bool ownsElements = false) : owns_(ownsElements)
    {
        items_.reserve(reserve);
    }
    RPArray(const RPArray&) = delete;
    RPArray& operator=(const RPArray&) = delete;
    ~RPArray() { Flush(); }

    bool OwnsElem() const { return owns_; }
    void OwnsElem(bool owns) { owns_ = owns; }

    std::size_t Count() const { return items_.size(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    void Add(T* p) { items_.push_back(p); }
    void push_back(T* p) { items_.push_back(p); }
    void Reserve(std::size_t n) { items_.reserve(n); }

    T* operator[](std::size_t i) const { return items_[i]; }
    T* At(std::size_t i) const { return i < items_.size() ? items_[i] : nullptr; }
    std::ptrdiff_t FindIt(const T* p) const
    {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == p) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }

    // Removes the element at i, deleting it when the array owns it.
    void RemoveInd(std::size_t i)
    {
        if (i >= items_.size()) return;
        T* p = items_[i];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        if (owns_) delete p;
    }
    // Removes the element at i without deleting it; the caller takes it over.
    T* DetachInd(std::size_t i)
    {
        if (i >= items_.size()) return nullptr;
        T* p = items_[i];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        return p;
    }
    // Hands every element over to `to`, which owns them afterwards if it owns elements.
    void DetachAll(RPArray& to)
    {
        for (T* p : items_) to.items_.push_back(p);
        items_.clear();
    }
    void DetachAll() { items_.clear(); }
    // Removes every element, deleting them when the array owns them.
    void Flush()
    {
        std::vector<T*> old;
        old.swap(items_);
        if (owns_)
            for (T* p : old) delete p;
    }

    typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T*>::const_iterator end() const { return items_.end(); }

private:
    std::vector<T*> items_;
    bool owns_;
};

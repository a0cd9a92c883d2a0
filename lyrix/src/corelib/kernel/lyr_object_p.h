#pragma once

// Private part of LYR::Object. Internal to the library and its tests; derived classes
// derive their private parts from it.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "corelib/thread/lyr_mutex.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace LYR {

class ThreadData;

// The ids of an object's running timers, oldest first. Timers are mostly killed oldest first:
// removing the oldest moves a start offset instead of the other entries.
class TimerIdList
{
public:
    [[nodiscard]] bool empty() const { return m_head == m_ids.size(); }
    void clear()
    {
        m_ids.clear();
        m_head = 0;
    }
    void push_back(int id) { m_ids.push_back(id); }
    // False when id is not in the list.
    bool Remove(int id)
    {
        const auto first = m_ids.begin() + static_cast<std::ptrdiff_t>(m_head);
        const auto it = std::find(first, m_ids.end(), id);
        if (it == m_ids.end())
            return false;
        if (it != first) {
            *it = m_ids.back();
            m_ids.pop_back();
        } else if (++m_head == m_ids.size()) {
            clear();
        } else if (m_head * 2 > m_ids.size()) {
            m_ids.erase(m_ids.begin(), m_ids.begin() + static_cast<std::ptrdiff_t>(m_head));
            m_head = 0;
        }
        return true;
    }

private:
    std::vector<int> m_ids;
    std::size_t m_head = 0;
};

class LYR_API ObjectPrivate
{
public:
    // The state bits.
    static constexpr unsigned kIsDeletingChildren = 1;
    static constexpr unsigned kWasDeleted = 2;
    static constexpr unsigned kSendChildEvents = 4;    // the parent is told when this object leaves it
    static constexpr unsigned kReceiveChildEvents = 8; // this object is told when a child leaves it

    ObjectPrivate();
    virtual ~ObjectPrivate();
    ObjectPrivate(const ObjectPrivate&) = delete;
    ObjectPrivate& operator=(const ObjectPrivate&) = delete;

    // The data of the owning thread; an object without a live thread fails lyr_Assert_X
    // ("thread != 0").
    [[nodiscard]] ThreadData* GetThreadData() const;

    // Deletes the children in attachment order, including those attached meanwhile.
    void deleteChildren();
    // SetParent without the control check.
    void SetParentUnchecked(Object* parent);

    [[nodiscard]] bool Has(unsigned bit) const { return (m_state & bit) != 0; }

    // The object's mutex (plain), made at its first use: most objects never lock theirs.
    [[nodiscard]] Mutex& GetObjectMutex();

    Object* m_pObject = nullptr;
    Object* m_pParent = nullptr;
    Object* m_pCurrentChildBeingDeleted = nullptr;
    std::vector<Object*> m_children;    // an entry may be null while the children are deleted
    std::atomic<int> m_postedEvents{0}; // changed under the thread's posted-event mutex
    String m_objectName;
    std::atomic<Mutex*> m_pMutex{nullptr}; // see GetObjectMutex
    std::atomic<int> m_thread{-1};
    bool m_isControl = false;
    unsigned m_state = kSendChildEvents | kReceiveChildEvents;
    std::atomic<bool> m_bBlockSignals{false};
    std::vector<Object*> m_eventListeners; // may hold null entries left by destroyed listeners
    TimerIdList m_runningTimers;
    std::vector<Object*> m_listenedObjects; // the objects whose listener lists hold this one
};

// Fails lyr_Assert_X when `parent` is `object` or lies below it: the tree would own itself.
LYR_API void lyr_CheckNewParent(const Object* object, const Object* parent);

} // namespace LYR

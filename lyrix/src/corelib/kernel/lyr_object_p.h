#pragma once

// Private part of LYR::Object. Internal to the library and its tests; derived classes
// derive their private parts from it.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "corelib/thread/lyr_mutex.h"

#include <atomic>
#include <vector>

namespace LYR {

class ThreadData;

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

    Object* m_pObject = nullptr;
    Object* m_pParent = nullptr;
    Object* m_pCurrentChildBeingDeleted = nullptr;
    std::vector<Object*> m_children;    // an entry may be null while the children are deleted
    std::atomic<int> m_postedEvents{0}; // changed under the thread's posted-event mutex
    String m_objectName;
    Mutex m_mutex;
    std::atomic<int> m_thread{-1};
    bool m_isControl = false;
    unsigned m_state = kSendChildEvents | kReceiveChildEvents;
    std::atomic<bool> m_bBlockSignals{false};
    std::vector<Object*> m_eventListeners; // may hold null entries left by destroyed listeners
    std::vector<int> m_runningTimers;
    std::vector<Object*> m_listenedObjects; // the objects whose listener lists hold this one
};

} // namespace LYR

/*
 * Passes the events of one source object to registered filters until one of them consumes the
 * event. Initialize attaches an internal listener to the source; the listener reads the filter
 * list, kept in ascending priority, from the back. Registering and unregistering publish a changed
 * copy instead of editing that list, so a walk does not need the change lock. The listener has to
 * come off the source before it is deleted, and DropListener keeps that order for Initialize and
 * the destructor.
 */
#include "corelib/services/lyr_eventfilterservice.h"

#include "corelib/kernel/lyr_object.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace LYR {

class InternalEventListener;

class EventFilterServicePrivate
{
public:
    using FilterList = std::vector<std::pair<Object*, int>>; // ascending priority

    // Takes the listener off the source it listens to before deleting it.
    void DropListener();

    // The filters are changed on the engine's thread and walked on the source's: a change
    // makes a new list and a walk keeps the list it reads alive while it calls a filter.
    [[nodiscard]] std::shared_ptr<const FilterList> Filters() const { return std::atomic_load(&m_filters); }
    // Copies the list, lets `change` edit the copy, and publishes it only when `change` returns
    // true; otherwise the copy is thrown away.
    template <class Change>
    void ChangeFilters(Change&& change)
    {
        // Without the lock two threads could copy the same list, and the later store would lose
        // the earlier change.
        std::lock_guard<std::mutex> lock(m_changeLock);
        auto changed = std::make_shared<FilterList>(*Filters());
        if (change(*changed))
            std::atomic_store(&m_filters, std::shared_ptr<const FilterList>(std::move(changed)));
    }

    std::unique_ptr<InternalEventListener> m_eventListener;
    Object* m_source = nullptr;

private:
    std::mutex m_changeLock;
    std::shared_ptr<const FilterList> m_filters = std::make_shared<const FilterList>();
};

class InternalEventListener : public Object
{
public:
    explicit InternalEventListener(EventFilterServicePrivate* service) : m_service(service) {}

    bool OnEventFilter(Object* receiver, ProcessEvent* event) override
    {
        // By index over the current list: a filter may unregister others during the walk.
        for (std::size_t i = m_service->Filters()->size(); i-- > 0;) {
            // This reference keeps the list alive during the call below, even if the filter
            // unregisters itself and so replaces m_filters.
            const std::shared_ptr<const EventFilterServicePrivate::FilterList> filters = m_service->Filters();
            if (i >= filters->size())
                break;
            if ((*filters)[i].first->OnEventFilter(receiver, event))
                return true;
        }
        return false;
    }

private:
    EventFilterServicePrivate* m_service;
};

void EventFilterServicePrivate::DropListener()
{
    // After ShutDown of the current source m_source is null, and the listener is deleted without
    // touching that source, which may be gone.
    if (m_eventListener && m_source)
        m_source->RemoveEventListener(m_eventListener.get());
    m_eventListener.reset();
    m_source = nullptr;
}

EventFilterService::EventFilterService()
    : AbstractServiceProvider(4, String("Default event filter service implementation")),
      m_d(std::make_unique<EventFilterServicePrivate>())
{
}

EventFilterService::~EventFilterService()
{
    m_d->DropListener();
}

void EventFilterService::Initialize(Object* source)
{
    m_d->DropListener();
    if (!source)
        return;
    m_d->m_eventListener = std::make_unique<InternalEventListener>(m_d.get());
    m_d->m_source = source;
    source->AddEventListener(m_d->m_eventListener.get());
}

void EventFilterService::ShutDown(Object* source)
{
    if (source && m_d->m_eventListener)
        source->RemoveEventListener(m_d->m_eventListener.get());
    if (source == m_d->m_source)
        m_d->m_source = nullptr;
}

void EventFilterService::RegisterEventFilter(Object* filter, int priority)
{
    using Entry = std::pair<Object*, int>;
    m_d->ChangeFilters([filter, priority](EventFilterServicePrivate::FilterList& filters) {
        const bool taken = std::any_of(filters.begin(), filters.end(),
                                       [priority](const Entry& entry) { return entry.second == priority; });
        if (taken)
            return false;
        // Finds the first entry with a higher priority: 20 added to 10 and 30 goes in before 30.
        // The walk relies on this order.
        const auto at = std::upper_bound(filters.begin(), filters.end(), priority,
                                         [](int p, const Entry& entry) { return p < entry.second; });
        filters.emplace(at, filter, priority);
        return true;
    });
}

void EventFilterService::UnregisterEventFilter(Object* filter)
{
    // Removes one entry per call, the one with the lowest priority if the object is registered
    // under several.
    m_d->ChangeFilters([filter](EventFilterServicePrivate::FilterList& filters) {
        const auto it = std::find_if(filters.begin(), filters.end(),
                                     [filter](const std::pair<Object*, int>& entry) { return entry.first == filter; });
        if (it == filters.end())
            return false;
        filters.erase(it);
        return true;
    });
}

} // namespace LYR

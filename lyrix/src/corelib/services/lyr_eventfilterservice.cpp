#include "corelib/services/lyr_eventfilterservice.h"

#include "corelib/kernel/lyr_object.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace LYR {

class InternalEventListener;

class EventFilterServicePrivate
{
public:
    // Takes the listener off the source it listens to before deleting it.
    void DropListener();

    std::unique_ptr<InternalEventListener> m_eventListener;
    Object* m_source = nullptr;
    std::vector<std::pair<Object*, int>> m_filters; // ascending priority
};

class InternalEventListener : public Object
{
public:
    explicit InternalEventListener(EventFilterServicePrivate* service) : m_service(service) {}

    bool OnEventFilter(Object* receiver, ProcessEvent* event) override
    {
        // By index over the current list: a filter may unregister others during the walk.
        for (std::size_t i = m_service->m_filters.size(); i-- > 0;) {
            if (i >= m_service->m_filters.size())
                break;
            if (m_service->m_filters[i].first->OnEventFilter(receiver, event))
                return true;
        }
        return false;
    }

private:
    EventFilterServicePrivate* m_service;
};

void EventFilterServicePrivate::DropListener()
{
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
    auto& filters = m_d->m_filters;
    const bool taken =
        std::any_of(filters.begin(), filters.end(),
                    [priority](const std::pair<Object*, int>& entry) { return entry.second == priority; });
    if (taken)
        return;
    filters.emplace_back(filter, priority);
    std::stable_sort(
        filters.begin(), filters.end(),
        [](const std::pair<Object*, int>& a, const std::pair<Object*, int>& b) { return a.second < b.second; });
}

void EventFilterService::UnregisterEventFilter(Object* filter)
{
    auto& filters = m_d->m_filters;
    const auto it = std::find_if(filters.begin(), filters.end(),
                                 [filter](const std::pair<Object*, int>& entry) { return entry.first == filter; });
    if (it != filters.end())
        filters.erase(it);
}

} // namespace LYR

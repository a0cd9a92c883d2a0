#pragma once

// Lets components filter the events of one source object in priority order, the highest first.

#include "corelib/lyr_export.h"
#include "corelib/services/lyr_abstractserviceprovider.h"

#include <memory>

namespace LYR {

class EventFilterServicePrivate;
class Object;

class LYR_API EventFilterService : public AbstractServiceProvider
{
public:
    EventFilterService();
    ~EventFilterService() override;

    // Listens to `source` (one at a time); null stops listening. The source must stay alive
    // until ShutDown, another Initialize or the service's end.
    void Initialize(Object* source);
    void ShutDown(Object* source);
    // One filter per priority: a taken priority leaves the new filter unregistered. Filters may
    // come and go on another thread than the source's while events are filtered.
    void RegisterEventFilter(Object* filter, int priority);
    void UnregisterEventFilter(Object* filter);

private:
    std::unique_ptr<EventFilterServicePrivate> m_d;
};

} // namespace LYR

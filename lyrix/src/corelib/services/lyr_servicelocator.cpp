/*
 * Looks up providers by type number and prefers a registered one to the built-in default. The
 * constructor creates the four defaults, which the locator owns, while registered providers are
 * kept as plain pointers. GetService sends the four known types to the typed getters, so both
 * routes apply the same fallback, and searches the map itself for other numbers.
 */
#include "corelib/services/lyr_servicelocator.h"

#include "corelib/kernel/lyr_tickclock.h"
#include "corelib/services/lyr_eventfilterservice.h"

#include <stdexcept>

namespace LYR {

ServiceLocator::ServiceLocator()
    : m_systemInformation(std::make_unique<NullSystemInformationService>()),
      m_openGLInformation(std::make_unique<NullOpenGLInformationService>()),
      m_frameAdvance(std::make_unique<TickClockService>()), m_eventFilter(std::make_unique<EventFilterService>())
{
}

// Defined here because the header only declares TickClockService and EventFilterService, and
// deleting them needs the full types.
ServiceLocator::~ServiceLocator() = default;

AbstractServiceProvider* ServiceLocator::GetService(int type) const
{
    switch (type) {
    case SystemInformation:
        return GetSystemInformationService();
    case OpenGLInformation:
        return GetOpenGLInformationService();
    case FrameAdvanceService:
        return GetFrameAdvanceService();
    case EventFilterServiceType:
        return GetEventFilterService();
    default:
        break;
    }
    // These types have no default: GetService(2) throws unless a provider was registered under 2.
    const auto it = m_services.find(type);
    if (it == m_services.end())
        throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

void ServiceLocator::RegisterService(int type, AbstractServiceProvider* provider)
{
    // The key is the given type; the provider's own GetType is not consulted.
    m_services.emplace(type, provider);
}

SystemInformationService* ServiceLocator::GetSystemInformationService() const
{
    const auto it = m_services.find(SystemInformation);
    // The cast is unchecked: what is registered under type 0 must really be a
    // SystemInformationService. The other typed getters rely on the same rule.
    return it != m_services.end() ? static_cast<SystemInformationService*>(it->second) : m_systemInformation.get();
}

OpenGLInformationService* ServiceLocator::GetOpenGLInformationService() const
{
    const auto it = m_services.find(OpenGLInformation);
    return it != m_services.end() ? static_cast<OpenGLInformationService*>(it->second) : m_openGLInformation.get();
}

AbstractFrameAdvanceService* ServiceLocator::GetFrameAdvanceService() const
{
    const auto it = m_services.find(FrameAdvanceService);
    return it != m_services.end() ? static_cast<AbstractFrameAdvanceService*>(it->second) : m_frameAdvance.get();
}

EventFilterService* ServiceLocator::GetEventFilterService() const
{
    const auto it = m_services.find(EventFilterServiceType);
    return it != m_services.end() ? static_cast<EventFilterService*>(it->second) : m_eventFilter.get();
}

} // namespace LYR

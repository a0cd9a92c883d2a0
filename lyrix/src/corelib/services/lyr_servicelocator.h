#pragma once

// The engine's registry of service providers by type number, with built-in defaults for the
// system information (0), OpenGL information (1), frame advance (3) and event filter (4)
// services.

#include "corelib/lyr_export.h"
#include "corelib/services/lyr_abstractserviceprovider.h"

#include <map>
#include <memory>

namespace LYR {

class EventFilterService;
class TickClockService;

class LYR_API ServiceLocator
{
public:
    enum ServiceType {
        SystemInformation = 0,
        OpenGLInformation = 1,
        FrameAdvanceService = 3,
        EventFilterServiceType = 4,
    };

    ServiceLocator();
    ~ServiceLocator();
    ServiceLocator(const ServiceLocator&) = delete;
    ServiceLocator& operator=(const ServiceLocator&) = delete;

    // For 0, 1, 3 and 4 the registered provider or the default; for any other type the
    // registered provider, and std::out_of_range when there is none.
    [[nodiscard]] AbstractServiceProvider* GetService(int type) const;
    // The first provider registered for a type stays. Not owned: it must outlive the locator's use.
    void RegisterService(int type, AbstractServiceProvider* provider);

    [[nodiscard]] SystemInformationService* GetSystemInformationService() const;
    [[nodiscard]] OpenGLInformationService* GetOpenGLInformationService() const;
    [[nodiscard]] AbstractFrameAdvanceService* GetFrameAdvanceService() const;
    [[nodiscard]] EventFilterService* GetEventFilterService() const;

private:
    std::map<int, AbstractServiceProvider*> m_services;
    std::unique_ptr<NullSystemInformationService> m_systemInformation;
    std::unique_ptr<NullOpenGLInformationService> m_openGLInformation;
    std::unique_ptr<TickClockService> m_frameAdvance;
    std::unique_ptr<EventFilterService> m_eventFilter;
};

} // namespace LYR

#pragma once

#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "corelib/thread/lyr_mutex.h"
#include "interaction/frontend/lyr_inputdeviceslyrix.h"

#include <cstdint>
#include <memory>

namespace LYR {

class EventFilterService;

namespace detail {

// Who listens to what, shared between the engine thread and the thread of the event source:
// the listener joins and leaves the source's list under this lock, and an attach posted for an
// earlier simulation (another generation) does nothing.
class SourceAttachment
{
public:
    // Puts the service's listener on the source unless `generation` is no longer current.
    void Attach(std::uint64_t generation);
    // Takes the listener off and voids every attach still on its way.
    void Release();

    Mutex m_mutex;
    std::uint64_t m_generation = 0;
    EventFilterService* m_pService = nullptr;
    Object* m_pSource = nullptr;
    bool m_attached = false;
};

// Lives on the source's thread and attaches the listener there when its posted event arrives.
class SourceAttacher : public Object
{
public:
    SourceAttacher(std::shared_ptr<SourceAttachment> attachment, std::uint64_t generation);

    void OnCustomEvent(ProcessEvent* event) override;

private:
    std::shared_ptr<SourceAttachment> m_attachment;
    std::uint64_t m_generation;
};

} // namespace detail

class LYR_API InputDevicesLyrixPrivate : public AbsLyrixComponentPrivate
{
public:
    InputDevicesLyrixPrivate();
    ~InputDevicesLyrixPrivate() override;

    // Stops listening to the current source and drops an attach still on its way.
    void ReleaseSource();
    // Deletes the pending attacher: at once on its own thread, else through its thread's loop.
    void DisposeAttacher();

    // The engine's service, from installation to uninstallation.
    EventFilterService* m_pFilterService = nullptr;
    std::shared_ptr<detail::SourceAttachment> m_attachment;
    // The attacher of the latest start, owned; null when the attach ran on the engine thread.
    detail::SourceAttacher* m_pAttacher = nullptr;
    // The component's filter: lets every event pass for now; owned.
    std::unique_ptr<Object> m_filter;
};

} // namespace LYR

#include "interaction/frontend/lyr_inputdeviceslyrix.h"

#include "corelib/kernel/lyr_event.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/services/lyr_eventfilterservice.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/thread/lyr_thread.h"
#include "interaction/frontend/lyr_inputdeviceslyrix_p.h"
#include "interaction/frontend/lyr_inputinstallation.h"
#include "viewer/lyr_base_application.h"

#include <utility>

namespace LYR {

namespace {

// The attacher's own event; it is the only receiver of this type.
constexpr auto kSourceAttachEvent = static_cast<ProcessEvent::EventType>(ProcessEvent::User);

} // namespace

LYR_OBJECT_IMPL(InputDevicesLyrix)

InputDevicesLyrix::InputDevicesLyrix(Object* parent) : AbsLyrixComponent(*new InputDevicesLyrixPrivate, parent) {}

InputDevicesLyrix::~InputDevicesLyrix() = default;

void InputDevicesLyrix::OnInstalled()
{
    InputDevicesLyrixPrivate& d = lyr_d();
    ServiceLocator* locator = GetServiceLocator();
    d.m_pFilterService = locator ? locator->GetEventFilterService() : nullptr;
    if (d.m_pFilterService)
        d.m_pFilterService->RegisterEventFilter(d.m_filter.get(), kEventFilterPriority);
}

void InputDevicesLyrix::OnUninstalled()
{
    InputDevicesLyrixPrivate& d = lyr_d();
    d.ReleaseSource();
    d.DisposeAttacher();
    if (d.m_pFilterService)
        d.m_pFilterService->UnregisterEventFilter(d.m_filter.get());
    d.m_pFilterService = nullptr;
}

void InputDevicesLyrix::OnEngineStarting()
{
    InputDevicesLyrixPrivate& d = lyr_d();
    // The features were set before the simulation started and do not change while it runs.
    const auto* top = dynamic_cast<const Essence*>(d.m_pRootNode);
    if (!top || !d.m_pFilterService)
        return;
    Object* source = nullptr;
    for (Feature* feature : top->GetFeatures()) {
        if (const auto* installation = dynamic_cast<const InputInstallation*>(feature)) {
            source = installation->GetEventTranslator();
            break;
        }
    }
    if (!source)
        return;
    std::uint64_t generation = 0;
    {
        detail::SourceAttachment& attachment = *d.m_attachment;
        MutexLocker locker(&attachment.m_mutex);
        generation = ++attachment.m_generation;
        attachment.m_pService = d.m_pFilterService;
        attachment.m_pSource = source;
    }
    // The source's thread walks its listener list while delivering events, so the listener
    // joins it there. Posted, not waited for: that thread may itself be waiting on the engine.
    Thread* sourceThread = source->GetThread();
    if (!sourceThread || sourceThread == Thread::GetCurrentThreadObject()) {
        d.m_attachment->Attach(generation);
        return;
    }
    d.DisposeAttacher();
    auto* attacher = new detail::SourceAttacher(d.m_attachment, generation);
    attacher->BindWithThread(sourceThread);
    d.m_pAttacher = attacher;
    BaseApplication::OnProcessPostEvent(attacher, new ProcessEvent(kSourceAttachEvent), 0);
}

void InputDevicesLyrix::OnEngineClosing()
{
    lyr_d().ReleaseSource();
}

Object* InputDevicesLyrix::GetEventSource() const
{
    detail::SourceAttachment& attachment = *lyr_d().m_attachment;
    MutexLocker locker(&attachment.m_mutex);
    return attachment.m_attached ? attachment.m_pSource : nullptr;
}

InputDevicesLyrixPrivate& InputDevicesLyrix::lyr_d()
{
    return static_cast<InputDevicesLyrixPrivate&>(AbsLyrixComponent::lyr_d());
}

const InputDevicesLyrixPrivate& InputDevicesLyrix::lyr_d() const
{
    return static_cast<const InputDevicesLyrixPrivate&>(AbsLyrixComponent::lyr_d());
}

InputDevicesLyrixPrivate::InputDevicesLyrixPrivate()
    : m_attachment(std::make_shared<detail::SourceAttachment>()), m_filter(std::make_unique<Object>())
{
}

InputDevicesLyrixPrivate::~InputDevicesLyrixPrivate()
{
    // Installed components were released by their uninstallation; an attach still queued
    // must not reach a service that may be gone.
    {
        MutexLocker locker(&m_attachment->m_mutex);
        ++m_attachment->m_generation;
    }
    DisposeAttacher();
}

void InputDevicesLyrixPrivate::ReleaseSource()
{
    m_attachment->Release();
}

void InputDevicesLyrixPrivate::DisposeAttacher()
{
    detail::SourceAttacher* attacher = std::exchange(m_pAttacher, nullptr);
    if (!attacher)
        return;
    Thread* own = attacher->GetThread();
    if (!own || own == Thread::GetCurrentThreadObject())
        delete attacher;
    else
        attacher->DeferredDelete();
}

namespace detail {

void SourceAttachment::Attach(std::uint64_t generation)
{
    MutexLocker locker(&m_mutex);
    if (generation != m_generation || m_attached || !m_pService || !m_pSource)
        return;
    m_pService->Initialize(m_pSource);
    m_attached = true;
}

void SourceAttachment::Release()
{
    // On the engine thread while the thread that stops the simulation waits for it, so the
    // source's own thread is not walking the list (the host stops the engine from there).
    MutexLocker locker(&m_mutex);
    ++m_generation;
    if (m_attached && m_pService && m_pSource)
        m_pService->ShutDown(m_pSource);
    m_attached = false;
    m_pSource = nullptr;
}

SourceAttacher::SourceAttacher(std::shared_ptr<SourceAttachment> attachment, std::uint64_t generation)
    : m_attachment(std::move(attachment)), m_generation(generation)
{
}

void SourceAttacher::OnCustomEvent(ProcessEvent* event)
{
    if (event->GetType() == kSourceAttachEvent)
        m_attachment->Attach(m_generation);
}

} // namespace detail

} // namespace LYR

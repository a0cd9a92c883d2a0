#include "corelib/visual/lyr_objectpickselection.h"

#include "corelib/lyr_global.h"
#include "corelib/services/lyr_eventfilterservice.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/visual/lyr_objectpickselection_p.h"

namespace LYR {

LYR_OBJECT_IMPL(ObjectPickSelection)

ObjectPickSelection::ObjectPickSelection(Object* parent)
    : AbsLyrixComponent(*new ObjectPickSelectionPrivate, parent)
{
}

ObjectPickSelection::~ObjectPickSelection() = default;

void ObjectPickSelection::OnInstalled()
{
    ObjectPickSelectionPrivate& d = lyr_d();
    ServiceLocator* locator = GetServiceLocator();
    if (EventFilterService* service = locator ? locator->GetEventFilterService() : nullptr) {
        service->RegisterEventFilter(d.m_listener.get(), kEventFilterPriority);
        d.m_filterRegistered = true;
    }
}

void ObjectPickSelection::OnUninstalled()
{
    ObjectPickSelectionPrivate& d = lyr_d();
    ServiceLocator* locator = GetServiceLocator();
    if (d.m_filterRegistered && locator)
        locator->GetEventFilterService()->UnregisterEventFilter(d.m_listener.get());
    d.m_filterRegistered = false;
}

bool ObjectPickSelection::IsHoverEnabled() const
{
    return lyr_d().m_hoverEnabled;
}

void ObjectPickSelection::SetHoverEnabled(bool hoverEnabled)
{
    ObjectPickSelectionPrivate& d = lyr_d();
    if (d.m_hoverEnabled == hoverEnabled)
        return;
    d.m_hoverEnabled = hoverEnabled;
    HoverEnabledModified(hoverEnabled);
}

void ObjectPickSelection::HoverEnabledModified(bool bHoverEnabled)
{
    lyr_Emit(&ObjectPickSelection::HoverEnabledModified, bHoverEnabled);
}

GraphicsScene* ObjectPickSelection::GetGraphicsScene() const
{
    return lyr_d().m_pGraphicsScene;
}

ObjectPickSelectionPrivate& ObjectPickSelection::lyr_d()
{
    return static_cast<ObjectPickSelectionPrivate&>(AbsLyrixComponent::lyr_d());
}

const ObjectPickSelectionPrivate& ObjectPickSelection::lyr_d() const
{
    return static_cast<const ObjectPickSelectionPrivate&>(AbsLyrixComponent::lyr_d());
}

ObjectPickSelectionPrivate::ObjectPickSelectionPrivate() : m_listener(std::make_unique<Object>()) {}

ObjectPickSelectionPrivate::~ObjectPickSelectionPrivate() = default;

void ObjectPickSelectionPrivate::SetGraphicsScene(GraphicsScene* scene)
{
    LYR_ASSERT(m_pGraphicsScene == nullptr);
    m_pGraphicsScene = scene;
}

} // namespace LYR

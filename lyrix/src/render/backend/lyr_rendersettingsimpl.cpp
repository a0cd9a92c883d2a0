/*
 * Keeps the renderer pointed at one settings object and fills that object from a creation record.
 * Create makes and registers the twin without reading the record; the values arrive through
 * InitFromCreatedRecord. Lookup and Destroy ask the renderer, not m_settings, which object is
 * current, and act only if its key matches.
 */
#include "render/backend/lyr_rendersettingsimpl.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "render/frontend/lyr_rendersettings.h"
#include "rendering/lyr_absrenderer.h"

namespace LYR {

RenderSettingsImpl::RenderSettingsImpl() : InternalNode(ReadOnly) {}

RenderSettingsImpl::~RenderSettingsImpl() = default;

void RenderSettingsImpl::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    // A record of another kind casts to null and leaves the members as they were, on a new object
    // 1, 1, 0 and a default key.
    const auto created = lyr_RecordCast<NCreatedModification<RenderSettingsData>>(record);
    if (!created)
        return;
    m_activeFrameGraphKey = created->m_data.m_activeFrameGraphKey;
    m_renderPolicy = created->m_data.m_renderPolicy;
    m_pickMethod = created->m_data.m_pickMethod;
    m_pickResultMode = created->m_data.m_pickResultMode;
}

RenderSettingsFunctor::RenderSettingsFunctor(AbsRenderer* renderer) : m_pRenderer(renderer) {}

RenderSettingsFunctor::~RenderSettingsFunctor() = default;

InternalNodeBasic* RenderSettingsFunctor::Create(const std::shared_ptr<SceneModification>& /*record*/)
{
    if (m_pRenderer->GetRenderSettings()) {
        Bugcheck::debugger("Renderer settings already exists", __FILE__, __LINE__);
        return nullptr;
    }
    m_settings = std::make_unique<RenderSettingsImpl>();
    m_settings->SetRenderer(m_pRenderer);
    m_pRenderer->SetRenderSettings(m_settings.get());
    return m_settings.get();
}

InternalNodeBasic* RenderSettingsFunctor::Lookup(NodeKey key)
{
    RenderSettingsImpl* settings = m_pRenderer->GetRenderSettings();
    return settings && settings->GetNodeKey() == key ? settings : nullptr;
}

void RenderSettingsFunctor::Destroy(NodeKey key)
{
    RenderSettingsImpl* settings = m_pRenderer->GetRenderSettings();
    if (!settings || settings->GetNodeKey() != key)
        return;
    // Unregistered before the deletion, so the renderer never holds a dangling pointer.
    m_pRenderer->SetRenderSettings(nullptr);
    // Settings that this functor did not make are only unregistered, not deleted.
    if (settings == m_settings.get())
        m_settings.reset();
}

} // namespace LYR

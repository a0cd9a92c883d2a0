#include "rendering/lyr_renderstate.h"

#include "rendering/lyr_material.h"

#include <unordered_map>

namespace LYR {

class RenderStatePrivate
{
public:
    NodeKey m_key = NodeKey::GenerationKey();
    bool m_selected = false;
    RenderingState m_state = StateDefault;
    RenderingState m_savedState = StateDefault;
    Material* m_pSpecialMaterial = nullptr;
    float m_specialTransparency = -1.0f;
    std::map<int, std::set<unsigned>> m_selectedPrimitives;
    std::map<int, std::map<unsigned, Material*>> m_specialMaterials;
    RenderMode m_mode = ModeShaded;
    int m_body = 0;
    std::unordered_map<Material*, unsigned> m_uses;

    void Use(Material* m)
    {
        if (!m)
            return;
        if (m_uses[m]++ == 0)
            m->AddObjectId(m_key);
    }
    void Leave(Material* m)
    {
        auto it = m ? m_uses.find(m) : m_uses.end();
        if (it == m_uses.end())
            return;
        if (--it->second > 0)
            return;
        m_uses.erase(it);
        m->DetachObjectId(m_key);
        if (m->IsMaterialUnused())
            delete m;
    }
    void ClearMaterials()
    {
        for (auto& body : m_specialMaterials)
            for (auto& entry : body.second)
                Leave(entry.second);
        m_specialMaterials.clear();
        Leave(m_pSpecialMaterial);
        m_pSpecialMaterial = nullptr;
    }
    void CopyFrom(const RenderStatePrivate& o)
    {
        ClearMaterials();
        m_selected = o.m_selected;
        m_state = o.m_state;
        m_savedState = o.m_savedState;
        m_specialTransparency = o.m_specialTransparency;
        m_selectedPrimitives = o.m_selectedPrimitives;
        m_mode = o.m_mode;
        m_body = o.m_body;
        m_specialMaterials = o.m_specialMaterials;
        for (auto& body : m_specialMaterials)
            for (auto& entry : body.second)
                Use(entry.second);
        m_pSpecialMaterial = o.m_pSpecialMaterial;
        Use(m_pSpecialMaterial);
    }
};

RenderState::RenderState() : m_d(std::make_unique<RenderStatePrivate>()) {}

RenderState::RenderState(const RenderState& other) : RenderState()
{
    m_d->CopyFrom(*other.m_d);
}

RenderState& RenderState::operator=(const RenderState& other)
{
    if (&other != this)
        m_d->CopyFrom(*other.m_d);
    return *this;
}

RenderState::~RenderState()
{
    m_d->ClearMaterials();
}

NodeKey RenderState::GetKey() const
{
    return m_d->m_key;
}

bool RenderState::IsRenderStateDefault() const
{
    return !m_d->m_selected && m_d->m_state == StateDefault && !m_d->m_pSpecialMaterial &&
           m_d->m_specialTransparency < 0.0f && m_d->m_selectedPrimitives.empty() &&
           m_d->m_specialMaterials.empty();
}

void RenderState::SetSelected(bool selected)
{
    if (selected && !m_d->m_selected) {
        m_d->m_savedState = m_d->m_state;
        m_d->m_state = StateSelected;
    } else if (!selected && m_d->m_selected) {
        m_d->m_state = m_d->m_savedState;
    }
    m_d->m_selected = selected;
}

void RenderState::Unselect()
{
    SetSelected(false);
}

bool RenderState::IsSelected() const
{
    return m_d->m_selected;
}

RenderingState RenderState::GetRenderingState() const
{
    return m_d->m_state;
}

void RenderState::SetRenderingState(RenderingState state)
{
    m_d->m_state = state;
}

RenderingState RenderState::GetProperRenderingState() const
{
    return m_d->m_selected ? m_d->m_savedState : m_d->m_state;
}

RenderMode RenderState::GetRenderingMode() const
{
    return m_d->m_mode;
}

void RenderState::SetRenderingMode(RenderMode mode)
{
    m_d->m_mode = mode;
}

int RenderState::GetCurrentBodyIndex() const
{
    return m_d->m_body;
}

void RenderState::SetCurrentBodyIndex(int index)
{
    m_d->m_body = index;
}

void RenderState::AddSelectedPrimitiveId(unsigned primitiveId, int bodyIndex)
{
    m_d->m_selectedPrimitives[bodyIndex].insert(primitiveId);
}

void RenderState::RemoveSelectedPrimitiveId(unsigned primitiveId, int bodyIndex)
{
    auto it = m_d->m_selectedPrimitives.find(bodyIndex);
    if (it == m_d->m_selectedPrimitives.end())
        return;
    it->second.erase(primitiveId);
    if (it->second.empty())
        m_d->m_selectedPrimitives.erase(it);
}

void RenderState::ClearSelectedPrimitives()
{
    m_d->m_selectedPrimitives.clear();
}

bool RenderState::IsSelectedPrimitive(unsigned primitiveId) const
{
    return IsSelectedPrimitive(m_d->m_body, primitiveId);
}

bool RenderState::IsSelectedPrimitive(int bodyIndex, unsigned primitiveId) const
{
    auto it = m_d->m_selectedPrimitives.find(bodyIndex);
    return it != m_d->m_selectedPrimitives.end() && it->second.count(primitiveId) > 0;
}

bool RenderState::IsNoSelectedPrimitive() const
{
    return m_d->m_selectedPrimitives.find(m_d->m_body) == m_d->m_selectedPrimitives.end();
}

void RenderState::AddSpecialMaterial(unsigned primitiveId, Material* material, int bodyIndex)
{
    if (!material)
        return;
    Material*& slot = m_d->m_specialMaterials[bodyIndex][primitiveId];
    if (slot == material)
        return;
    m_d->Use(material);
    Material* old = slot;
    slot = material;
    m_d->Leave(old);
}

void RenderState::ClearSpecialMaterials()
{
    for (auto& body : m_d->m_specialMaterials)
        for (auto& entry : body.second)
            m_d->Leave(entry.second);
    m_d->m_specialMaterials.clear();
}

const std::map<unsigned, Material*>* RenderState::GetSpecialMaterials() const
{
    auto it = m_d->m_specialMaterials.find(m_d->m_body);
    return it == m_d->m_specialMaterials.end() ? nullptr : &it->second;
}

bool RenderState::IsSpecialMaterialsEmpty() const
{
    return GetSpecialMaterials() == nullptr;
}

void RenderState::SetSpecialMaterial(Material* material)
{
    if (m_d->m_pSpecialMaterial == material)
        return;
    m_d->Use(material);
    Material* old = m_d->m_pSpecialMaterial;
    m_d->m_pSpecialMaterial = material;
    m_d->Leave(old);
}

Material* RenderState::GetSpecialMaterial() const
{
    return m_d->m_pSpecialMaterial;
}

void RenderState::SetSpecialMaterialTransparency(float transparency)
{
    m_d->m_specialTransparency = transparency;
}

float RenderState::GetSpecialTransparency() const
{
    return m_d->m_specialTransparency;
}

} // namespace LYR

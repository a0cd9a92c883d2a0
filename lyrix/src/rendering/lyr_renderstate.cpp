/*
 * Keeps the drawing state of one object: selection, rendering state, polygon mode, special
 * materials and the matrix and scale of the current pass. RenderState forwards to
 * RenderStatePrivate, whose Use and Leave count the uses of a material and register this object's
 * key with it, so the last user to leave deletes it. Selected ids and per-primitive materials are
 * grouped by body index, and queries without a body argument read the body last set by
 * SetCurrentBodyIndex. Selecting puts the previous rendering state aside and Unselect brings it
 * back.
 */
#include "rendering/lyr_renderstate.h"

#include "rendering/lyr_material.h"

#include <unordered_map>
#include <unordered_set>

namespace LYR {

namespace {
constexpr unsigned kFrontAndBack = 0x0408; // GL_FRONT_AND_BACK
constexpr unsigned kFill = 0x1B02;         // GL_FILL
} // namespace

// Holds the data and the material bookkeeping. Material pointers are raw, so a slot that drops one
// has to go through Leave, or the key stays registered and the material is never released.
class RenderStatePrivate
{
public:
    NodeKey m_key = NodeKey::GenerationKey();
    bool m_selected = false;
    unsigned m_polyFace = kFrontAndBack;
    unsigned m_polyMode = kFill;
    RenderingState m_state = StateDefault;
    // The state that was active when selection began; Unselect restores it.
    RenderingState m_savedState = StateDefault;
    Material* m_pSpecialMaterial = nullptr;
    // The value -1 means no transparency was set; IsRenderStateDefault compares with it exactly.
    float m_specialTransparency = -1.0f;
    // Selected primitive ids by body index.
    std::unordered_map<int, std::set<unsigned>> m_selectedPrimitives;
    // Body index, then primitive id, to material. Null is never stored, so readers dereference
    // entries without a check.
    std::unordered_map<int, std::map<unsigned, Material*>> m_specialMaterials;
    RenderMode m_mode = ModeShaded;
    int m_body = 0;
    // One count per material over both roles (special material and per-primitive entries).
    std::unordered_map<Material*, unsigned> m_uses;
    // Only stored and handed back; it is neither deleted here nor taken over by CopyFrom.
    CuttingUtil* m_pCutting = nullptr;
    MbMatrix3D m_modelView;
    double m_scale = 1.0;

    // Registers the key on the first use only. A material that is the special material and also
    // serves primitives 3 and 7 has a count of 3 but one registration, and it takes three Leave
    // calls to detach it.
    void Use(Material* m)
    {
        if (!m)
            return;
        if (m_uses[m]++ == 0)
            m->AddObjectId(m_key);
    }
    // Gives back one use. Null or a material without a count is ignored. The last use detaches the
    // key and deletes the material if nobody else is registered, so the caller must not touch the
    // pointer afterwards.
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
    void ClearSpecials()
    {
        for (auto& body : m_specialMaterials)
            for (auto& entry : body.second)
                Leave(entry.second);
        // Leave may have deleted materials these entries still point to, so the map is emptied
        // before anything can read it.
        m_specialMaterials.clear();
        // With the entries gone, Unselect must not return to a state that draws from them.
        if (m_savedState == StatePrimitiveMaterials)
            m_savedState = StateDefault;
    }
    void ClearSpecialMaterial()
    {
        // The member is emptied first so that it never points to a material Leave has deleted.
        Material* old = m_pSpecialMaterial;
        m_pSpecialMaterial = nullptr;
        Leave(old);
    }
    void ClearAll()
    {
        ClearSpecialMaterial();
        m_selectedPrimitives.clear();
        ClearSpecials();
    }
    // Everything but the key and the pass context; the materials registered under our key.
    void CopyFrom(const RenderStatePrivate& o)
    {
        m_selected = o.m_selected;
        m_polyFace = o.m_polyFace;
        m_polyMode = o.m_polyMode;
        m_state = o.m_state;
        m_savedState = o.m_savedState;
        m_specialTransparency = o.m_specialTransparency;
        m_selectedPrimitives = o.m_selectedPrimitives;
        m_mode = o.m_mode;
        m_body = o.m_body;
        // The pointers are shared, not cloned: both objects then refer to the same materials.
        m_specialMaterials = o.m_specialMaterials;
        m_pSpecialMaterial = o.m_pSpecialMaterial;
        m_uses = o.m_uses;
        // The counts came with the copy, but registration is per key, so each material has to
        // learn of this object once, whatever its count.
        for (const auto& use : m_uses)
            use.first->AddObjectId(m_key);
    }
};

RenderState::RenderState() : m_d(std::make_unique<RenderStatePrivate>()) {}

// Delegating to the default constructor gives the copy a key of its own.
RenderState::RenderState(const RenderState& other) : RenderState()
{
    m_d->CopyFrom(*other.m_d);
}

RenderState& RenderState::operator=(const RenderState& other)
{
    // Without this check ClearAll would empty the source before it is copied.
    if (&other == this)
        return *this;
    // Materials shared with the source survive this, since the source's key is still registered
    // with them.
    m_d->ClearAll();
    m_d->CopyFrom(*other.m_d);
    return *this;
}

RenderState::~RenderState()
{
    m_d->ClearAll();
}

NodeKey RenderState::GetKey() const
{
    return m_d->m_key;
}

bool RenderState::IsRenderStateDefault() const
{
    return !m_d->m_pSpecialMaterial && m_d->m_specialTransparency == -1.0f;
}

void RenderState::SetSelected(bool selected)
{
    m_d->m_selected = true;
    // Saved only on entering the selected state; selecting twice would otherwise save
    // StateSelected itself and Unselect could not get back.
    if (selected && m_d->m_state != StateSelected) {
        m_d->m_savedState = m_d->m_state;
        m_d->m_state = StateSelected;
    }
}

void RenderState::Unselect()
{
    m_d->m_selected = false;
    // A state set by SetRenderingState during selection is kept, as only StateSelected is
    // replaced.
    if (m_d->m_state == StateSelected)
        m_d->m_state = m_d->m_savedState;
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
    return m_d->m_savedState;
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

void RenderState::SetCuttingTool(CuttingUtil* cutting)
{
    m_d->m_pCutting = cutting;
}

CuttingUtil* RenderState::GetCuttingTool() const
{
    return m_d->m_pCutting;
}

void RenderState::SetModelViewMatrix(const MbMatrix3D& matrix)
{
    m_d->m_modelView = matrix;
}

const MbMatrix3D& RenderState::GetModelViewMatrix() const
{
    return m_d->m_modelView;
}

void RenderState::SetScale(double scale)
{
    m_d->m_scale = scale;
}

double RenderState::GetScale() const
{
    return m_d->m_scale;
}

void RenderState::SetPolygonMode(unsigned face, unsigned mode)
{
    m_d->m_polyFace = face;
    m_d->m_polyMode = mode;
}

unsigned RenderState::GetPolyFaceMode() const
{
    return m_d->m_polyFace;
}

unsigned RenderState::GetPolygonMode() const
{
    return m_d->m_polyMode;
}

void RenderState::AddSelectedPrimitiveId(unsigned primitiveId, int bodyIndex)
{
    m_d->m_selectedPrimitives[bodyIndex].insert(primitiveId);
}

void RenderState::AddSelectedPrimitivesId(const std::set<unsigned>& ids, int bodyIndex)
{
    m_d->m_selectedPrimitives[bodyIndex].insert(ids.begin(), ids.end());
}

void RenderState::RemoveSelectedPrimitiveId(unsigned primitiveId, int bodyIndex)
{
    auto it = m_d->m_selectedPrimitives.find(bodyIndex);
    if (it == m_d->m_selectedPrimitives.end())
        return;
    it->second.erase(primitiveId);
    // IsNoSelectedPrimitive looks for the body's entry, not at its size, so an emptied set has to
    // go.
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

// Null when the current body has no entry. The pointer leads into the map and dies when that entry
// is erased or the selection is cleared.
const std::set<unsigned>* RenderState::GetSelectedPrimitives() const
{
    auto it = m_d->m_selectedPrimitives.find(m_d->m_body);
    return it == m_d->m_selectedPrimitives.end() ? nullptr : &it->second;
}

void RenderState::AddSpecialMaterial(unsigned primitiveId, Material* material, int bodyIndex)
{
    // Tested before the lookup below, which would create an entry and make IsSpecialMaterialsEmpty
    // return false.
    if (!material)
        return;
    Material*& slot = m_d->m_specialMaterials[bodyIndex][primitiveId];
    if (slot == material)
        return;
    // The new material is registered and stored before the old one is left, so the slot never
    // holds a deleted pointer.
    m_d->Use(material);
    Material* old = slot;
    slot = material;
    m_d->Leave(old);
}

void RenderState::ClearSpecialMaterials()
{
    m_d->ClearSpecials();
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

// Null clears the special material: Use ignores it and the old one is left.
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

// Adds a use with no slot behind it; ExcludeMaterial takes one back.
void RenderState::ApplyMaterial(Material* material)
{
    m_d->Use(material);
}

void RenderState::ExcludeMaterial(Material* material)
{
    // The special material's own use is released only by replacing or clearing it.
    auto it = m_d->m_uses.find(material);
    // If the special material was also applied once, its count is 2: the first call lowers it to
    // 1, and a further call stops here, so the member keeps a live material.
    if (material && material == m_d->m_pSpecialMaterial && it != m_d->m_uses.end() && it->second == 1)
        return;
    m_d->Leave(material);
}

bool RenderState::IsTransparencyRequired() const
{
    switch (m_d->m_state) {
    case StateSpecialMaterial:
        return m_d->m_pSpecialMaterial && m_d->m_pSpecialMaterial->IsTransparent();
    case StateSpecialTransparency:
    case StateSpecialMaterialTransparency:
        return m_d->m_specialTransparency < 1.0f;
    case StateSelected:
    case StatePrimitiveMaterials: {
        // One material may serve many primitives; each is asked only once. The search covers all
        // bodies, not just the current one, and stops at the first transparent material.
        std::unordered_set<Material*> seen;
        for (const auto& body : m_d->m_specialMaterials)
            for (const auto& entry : body.second)
                if (seen.insert(entry.second).second && entry.second->IsTransparent())
                    return true;
        return false;
    }
    default:
        return false;
    }
}

void RenderState::Clear()
{
    m_d->ClearAll();
}

} // namespace LYR

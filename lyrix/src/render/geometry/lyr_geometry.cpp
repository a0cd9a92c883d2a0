/*
 * Keeps a geometry's list of attribute nodes and reports changes to a watcher when there is one.
 * Adding an attribute also registers a destruction hook that leads back to RemoveGeometryTraits,
 * so the list does not keep a pointer to a dead node. The created record carries the attributes as
 * keys, while later additions and removals go out as separate records.
 */
#include "render/geometry/lyr_geometry.h"

#include "corelib/lyr_global.h"
#include "render/geometry/lyr_geometry_p.h"
#include "render/geometry/lyr_geometrybuffer.h"

#include <algorithm>

namespace LYR {

LYR_OBJECT_IMPL(Geometry)

Geometry::Geometry(Node* parent) : Node(*new GeometryPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

Geometry::Geometry(NodeKey key, const String& name) : Node(*new GeometryPrivate(key), nullptr)
{
    // Unlike the constructor above, this one takes a given key, has no parent and does not call
    // JoinOnConstruction().
    SetObjectName(name);
}

Geometry::Geometry(GeometryPrivate& d, Node* parent) : Node(d, parent) {}

Geometry::~Geometry()
{
    try {
        // Emitted from this destructor's body, while the geometry's own part still exists.
        // Receivers should not expect a subclass, whose destructor has already run.
        if (!IsSignalsBlocked())
            GeometryDestroyed(this);
    } catch (...) {
        // Nothing leaves a destructor.
    }
}

GeometryPrivate& Geometry::lyr_d()
{
    return static_cast<GeometryPrivate&>(Node::lyr_d());
}

const GeometryPrivate& Geometry::lyr_d() const
{
    return static_cast<const GeometryPrivate&>(Node::lyr_d());
}

void Geometry::AddGeometryTraits(GeometryTraits* pTraits)
{
    LYR_ASSERT(pTraits != nullptr);
    GeometryPrivate& d = lyr_d();
    // Without this check a second add would register a second hook and announce the attribute
    // twice.
    if (std::find(d.m_attributes.begin(), d.m_attributes.end(), pTraits) != d.m_attributes.end())
        return;
    d.m_attributes.push_back(pTraits);
    // The hook captures both raw pointers; RemoveGeometryTraits takes it off again.
    d.AddNodeDestroyedHook(pTraits, [this, pTraits] { RemoveGeometryTraits(pTraits); });
    // An attribute that already has a parent stays there and is only referenced by this geometry.
    if (!pTraits->GetParent())
        pTraits->SetParent(this);
    if (d.m_pWatcher) {
        auto record = std::make_shared<PropNAddedModification>(GetUniqueKey(), pTraits);
        record->SetStaticPropertyName("attribute");
        d.NotifyWatcher(record);
    }
}

void Geometry::RemoveGeometryTraits(GeometryTraits* pTraits)
{
    LYR_ASSERT(pTraits != nullptr);
    GeometryPrivate& d = lyr_d();
    // The record is built while the attribute is still listed; the list and hook are updated
    // afterwards.
    if (d.m_pWatcher) {
        auto record = std::make_shared<PropNRemovedModification>(GetUniqueKey(), pTraits);
        record->SetStaticPropertyName("attribute");
        d.NotifyWatcher(record);
    }
    auto it = std::find(d.m_attributes.begin(), d.m_attributes.end(), pTraits);
    if (it != d.m_attributes.end())
        d.m_attributes.erase(it);
    d.RemoveNodeDestroyedHook(pTraits);
}

std::vector<GeometryTraits*> Geometry::GetGeometryTraits() const
{
    return lyr_d().m_attributes;
}

// Does nothing in the base; subclasses override it when they have something to count.
void Geometry::UpdateTransparentMaterialCount() {}

void Geometry::UpdateGeometry() {}

void Geometry::GeometryDestroyed(Geometry* pGeometry)
{
    lyr_Emit(&Geometry::GeometryDestroyed, pGeometry);
}

std::shared_ptr<NCreatedModificationBasic> Geometry::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<BasicGeometryData>>(const_cast<Geometry*>(this));
    const GeometryPrivate& d = lyr_d();
    record->m_data.m_attributeKeys.reserve(d.m_attributes.size());
    // Keys are written in list order, which is the order of adding.
    for (const GeometryTraits* t : d.m_attributes)
        record->m_data.m_attributeKeys.push_back(t->GetUniqueKey());
    // When no such attribute is set, the key in the record stays default-constructed.
    if (d.m_pBoundingSizePosAttr)
        record->m_data.m_boundingSizePosAttrKey = d.m_pBoundingSizePosAttr->GetUniqueKey();
    return record;
}

} // namespace LYR

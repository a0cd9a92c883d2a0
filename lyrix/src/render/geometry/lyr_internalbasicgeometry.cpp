/*
 * Keeps a geometry's list of attribute keys in step with its records. The created record replaces
 * the whole list and the bounding key; later added, removed and updated records edit them one at a
 * time. Each matching edit raises m_changed, which stays up until SetChanged clears it.
 */
#include "render/geometry/lyr_internalbasicgeometry.h"

#include "corelib/nodes/lyr_scenemodification.h"
#include "render/geometry/lyr_geometry.h"

#include <algorithm>
#include <cstring>

namespace LYR {

namespace {

bool lyr_IsAttribute(const String& name)
{
    return std::strcmp(name.c_str(), "attribute") == 0;
}

} // namespace

InternalBasicGeometry::InternalBasicGeometry() : InternalNode(ReadOnly) {}

InternalBasicGeometry::~InternalBasicGeometry() = default;

void InternalBasicGeometry::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    const auto created = lyr_RecordCast<NCreatedModification<BasicGeometryData>>(record);
    if (!created)
        return;
    m_attributeKeys = created->m_data.m_attributeKeys;
    m_boundingKey = created->m_data.m_boundingSizePosAttrKey;
    m_changed = true;
    MarkDirty(kDirtyGeometry);
}

void InternalBasicGeometry::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (const auto added = lyr_RecordCast<PropNAddedModification>(record)) {
        if (lyr_IsAttribute(added->GetPropertyName())) {
            // Duplicates are not filtered: a key added twice is held twice, and one removal takes
            // out only the first, so 5, 9, 5 becomes 9, 5.
            m_attributeKeys.push_back(added->GetAddedNodeKey());
            m_changed = true;
        }
    } else if (const auto removed = lyr_RecordCast<PropNRemovedModification>(record)) {
        if (lyr_IsAttribute(removed->GetPropertyName())) {
            auto it = std::find(m_attributeKeys.begin(), m_attributeKeys.end(), removed->GetRemovedNodeKey());
            if (it != m_attributeKeys.end()) {
                m_attributeKeys.erase(it);
                m_changed = true;
            }
        }
    } else if (const auto updated = lyr_RecordCast<PropUpdatedModification>(record)) {
        if (std::strcmp(updated->GetPropertyName().c_str(), "boundingSizePosAttr") == 0) {
            const Variant& value = updated->PeekValue();
            // A value that is not a node key clears the bounding key instead of keeping the old
            // one.
            m_boundingKey = value.GetType() == VariantType::NodeKey ? value.GetNodeKey() : NodeKey();
            m_changed = true;
        }
    }
    // Runs for unrecognised records too, whereas m_changed ignores them.
    MarkDirty(kDirtyGeometry);
    InternalNodeBasic::OnModification(record);
}

} // namespace LYR

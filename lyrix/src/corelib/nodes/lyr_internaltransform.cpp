/*
 * Keeps the renderer's copy of a transform: InitFromCreatedRecord sets matrix, scale and
 * translation together, and OnModification then follows scale and translation, so the matrix stays
 * as created.
 */
#include "corelib/nodes/lyr_internaltransform.h"

#include "corelib/nodes/lyr_scenemodification.h"
#include "corelib/nodes/lyr_transform.h"

#include <cstring>

namespace LYR {

namespace {

MbVector3D lyr_VectorOrZero(const Variant& value)
{
    // A scale3D update that holds a number gives (0, 0, 0), neither the old scale nor the initial
    // (1, 1, 1).
    return value.GetType() == VariantType::Vector3D ? value.GetVector3() : MbVector3D(0.0, 0.0, 0.0);
}

} // namespace

InternalTransform::InternalTransform() : InternalNode(ReadOnly) {}

InternalTransform::~InternalTransform() = default;

void InternalTransform::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    const auto created = lyr_RecordCast<NCreatedModification<TransformData>>(record);
    // A record of another class leaves the initial values in place.
    if (!created)
        return;
    m_matrix = created->m_data.m_matrix;
    m_scale3D = created->m_data.m_scale3D;
    m_translation = created->m_data.m_translation;
}

void InternalTransform::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (record && record->GetKind() == KindPropertyUpdated) {
        if (const auto update = lyr_RecordCast<PropUpdatedModification>(record)) {
            const String name = update->GetPropertyName();
            if (std::strcmp(name.c_str(), "scale3D") == 0)
                m_scale3D = lyr_VectorOrZero(update->PeekValue());
            else if (std::strcmp(name.c_str(), "translation") == 0)
                m_translation = lyr_VectorOrZero(update->PeekValue());
        }
    }
    // Outside the test above, so even a null record marks the node; the base then checks for null
    // itself.
    MarkDirty(kDirtyTransform);
    InternalNodeBasic::OnModification(record);
}

} // namespace LYR

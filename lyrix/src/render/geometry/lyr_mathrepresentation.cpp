/*
 * Connects one kernel item to its mesh. Setting an item stores it in the owned geometry and hands
 * a loader to the base class; the finished mesh comes back later as a "meshgeometry" property
 * record. The event handler puts that mesh into the geometry's pending slot and has it converted
 * at once. Item and sag live in the geometry alone, and the two signals here repeat the geometry's
 * own.
 */
#include "render/geometry/lyr_mathrepresentation.h"

#include "corelib/nodes/lyr_scenemodification.h"
#include "render/geometry/lyr_geometryrep_p.h"
#include "render/geometry/lyr_kernelmeshconversion_p.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "render/geometry/lyr_mathgeometry_p.h"
#include "render/geometry/lyr_meshloader.h"

#include <zyn/item.h>

#include <cstring>

namespace LYR {

LYR_OBJECT_IMPL(MathRepresentation)

MathRepresentation::MathRepresentation(Node* parent) : GeometryRep(*new GeometryRepPrivate, parent)
{
    auto* geometry = new MathGeometry;
    AddGeometry(geometry);
    Object::Connect(geometry, &MathGeometry::VisualSagModified, this, &MathRepresentation::VisualSagModified);
    Object::Connect(geometry, &MathGeometry::BuildCompleted, this, &MathRepresentation::BuildCompleted);
    SetPrimitiveType(Triangles);
    lyr_d().JoinOnConstruction();
}

MathRepresentation::~MathRepresentation() = default;

MathGeometry* MathRepresentation::GetMathGeometry() const
{
    return static_cast<MathGeometry*>(GetGeomAt(0));
}

void MathRepresentation::SetMathItem(const MbItem* item, double sag)
{
    MathGeometry* geometry = GetMathGeometry();
    // A sag passed along with the current item is dropped too; SetVisualSag changes it alone.
    if (item == geometry->GetMathItem())
        return;
    geometry->SetMathItem(item, sag);
    // The loader gets the item and sag read back from the geometry, so the build matches the
    // stored state.
    SetGeometryBuilder(std::make_shared<MeshLoader>(geometry->GetMathItem(), geometry->GetVisualSag()));
}

const MbItem* MathRepresentation::GetMathItem() const
{
    return GetMathGeometry()->GetMathItem();
}

double MathRepresentation::GetVisualSag() const
{
    return GetMathGeometry()->GetVisualSag();
}

void MathRepresentation::SetVisualSag(double sag)
{
    GetMathGeometry()->SetVisualSag(sag);
}

void MathRepresentation::VisualSagModified(double sag)
{
    lyr_Emit(&MathRepresentation::VisualSagModified, sag);
}

void MathRepresentation::BuildCompleted()
{
    lyr_Emit(&MathRepresentation::BuildCompleted);
}

void MathRepresentation::SceneModificationEvent(const std::shared_ptr<SceneModification>& record)
{
    const auto updated = lyr_RecordCast<PropUpdatedModification>(record);
    if (!updated || std::strcmp(updated->GetPropertyName().c_str(), "meshgeometry") != 0)
        return;
    const Variant& value = updated->PeekValue();
    MathGeometry* geometry = GetMathGeometry();
    if (value.GetType() == VariantType::SharedPtr) {
        // A mesh with its arrays made on the engine's thread.
        auto arrays = std::static_pointer_cast<KernelMeshArrays>(value.GetSharedPtr());
        if (!arrays || !arrays->keep)
            return;
        geometry->SetPendingMesh(arrays->keep.get());
        geometry->lyr_d().m_prepared = std::move(arrays);
        geometry->UpdateGeometry();
        // The arrays belong to this one mesh. Left in place, they could be adopted by a later
        // rebuild from a different mesh.
        geometry->lyr_d().m_prepared.reset();
        return;
    }
    if (value.GetType() != VariantType::ItemPtr || value.GetMbItemPtr() == nullptr)
        return;
    geometry->SetPendingMesh(value.GetMbItemPtr());
    geometry->UpdateGeometry();
}

} // namespace LYR

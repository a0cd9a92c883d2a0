/*
 * Runs a representation's geometry builder on a pool thread and sends what it makes to the front
 * end. A created record or a changed "geometryFactory" stores the builder and then queues the node
 * key with the manager; ExecuteBuilder later takes the builder and answers with a "geometry" or
 * "meshgeometry" record. The builder pointer is shared between the threads, so it passes through
 * the atomic getter and setter even inside this class.
 */
#include "render/geometry/lyr_internalgeometryrep.h"

#include "corelib/kernel/lyr_variant.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenemodification.h"
#include "render/geometry/lyr_geometrybuilder.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_geometryresourcemanager.h"
#include "render/geometry/lyr_kernelmeshconversion_p.h"
#include "render/geometry/lyr_meshloader.h"

#include <zyn/item.h>
#include <zyn/mesh.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace LYR {

namespace {

bool lyr_RepPropertyIs(const PropUpdatedModification& record, const char* name)
{
    return std::strcmp(record.GetPropertyName().c_str(), name) == 0;
}

// Int, float or double, truncated; anything else (and a value outside int) gives 0.
int lyr_RepTruncatedInt(const Variant& value)
{
    double number = 0.0;
    switch (value.GetType()) {
    case VariantType::Int:
        return value.GetInt();
    case VariantType::Float:
        number = value.GetFloat();
        break;
    case VariantType::Double:
        number = value.GetDouble();
        break;
    default:
        return 0;
    }
    // The test precedes the cast, which is undefined for NaN, infinities and values outside int.
    // With exclusive limits, -2147483648.5 truncates to -2147483648 while -2147483649.0 gives 0.
    if (!std::isfinite(number) || number <= static_cast<double>(std::numeric_limits<int>::min()) - 1.0 ||
        number >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0)
        return 0;
    return static_cast<int>(number);
}

} // namespace

InternalGeometryRep::InternalGeometryRep() : InternalNode(ReadWrite) {}

InternalGeometryRep::~InternalGeometryRep() = default;

// The returned copy shares ownership, so a caller can go on using the builder after another thread
// has replaced it.
std::shared_ptr<GeometryBuilder> InternalGeometryRep::GetGeometryBuilder() const
{
    return std::atomic_load(&m_ptrGeometryBuilder);
}

void InternalGeometryRep::SetGeometryBuilder(std::shared_ptr<GeometryBuilder> builder)
{
    std::atomic_store(&m_ptrGeometryBuilder, std::move(builder));
}

// Instance count and primitive type stay as they are; the next created record sets them.
void InternalGeometryRep::ReleaseResources()
{
    SetGeometryBuilder(nullptr);
    m_geometryKey = NodeKey();
    m_dirty = false;
}

void InternalGeometryRep::InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record)
{
    const auto created = lyr_RecordCast<NCreatedModification<GeometryRepData>>(record);
    if (!created)
        return;
    const GeometryRepData& data = created->m_data;
    m_geometryKey = data.m_geometryKey;
    m_instanceCount = data.m_instanceCount;
    m_primitiveType = data.m_primitiveType;
    SetGeometryBuilder(data.m_builder);
    LYR_ASSERT(m_pManager);
    // Queued after the builder is stored, so a job started at once for this key already finds it.
    // SetManager must have run before, or nothing is queued.
    if (data.m_builder && m_pManager)
        m_pManager->AddDirtyKey(GetNodeKey());
    m_dirty = true;
    MarkDirty(kDirtyBit);
}

void InternalGeometryRep::OnModification(const std::shared_ptr<SceneModification>& record)
{
    if (const auto updated = lyr_RecordCast<PropUpdatedModification>(record)) {
        const PropUpdatedModification& r = *updated;
        const Variant& value = r.PeekValue();
        if (lyr_RepPropertyIs(r, "geometryFactory")) {
            auto builder = value.GetType() == VariantType::SharedPtr
                               ? std::static_pointer_cast<GeometryBuilder>(value.GetSharedPtr())
                               : std::shared_ptr<GeometryBuilder>();
            const std::shared_ptr<GeometryBuilder> current = GetGeometryBuilder();
            // Changed when exactly one of the two is null, or when both exist and IsEqual says no;
            // two nulls are no change. An equal builder is dropped: the current one stays and no
            // new run is queued.
            const bool changed = (!builder != !current) || (builder && !builder->IsEqual(current.get()));
            m_dirty = m_dirty || changed;
            if (changed) {
                // Noted before the move, which leaves builder empty.
                const bool queue = builder != nullptr;
                SetGeometryBuilder(std::move(builder));
                if (queue && m_pManager)
                    m_pManager->AddDirtyKey(GetNodeKey());
            }
        } else if (lyr_RepPropertyIs(r, "instanceCount")) {
            m_instanceCount = lyr_RepTruncatedInt(value);
            m_dirty = true;
        } else if (lyr_RepPropertyIs(r, "geometry") || lyr_RepPropertyIs(r, "meshgeometry")) {
            m_geometryKey = value.GetType() == VariantType::NodeKey ? value.GetNodeKey() : NodeKey();
            m_dirty = true;
        } else if (lyr_RepPropertyIs(r, "primitiveType")) {
            // Only an Int is taken here: a double 4.0 gives 0, whereas instanceCount would
            // truncate it to 4.
            m_primitiveType = value.GetType() == VariantType::Int ? value.GetInt() : 0;
            m_dirty = true;
        }
    }
    MarkDirty(kDirtyBit);
    InternalNodeBasic::OnModification(record);
}

void InternalGeometryRep::ExecuteBuilder(const std::function<bool()>& stopped)
{
    // One load serves the whole run: both Create calls go to the same builder, and this copy keeps
    // it alive if the engine thread swaps it.
    const std::shared_ptr<GeometryBuilder> builder = GetGeometryBuilder();
    if (!builder)
        lyr_Assert("m_ptrGeometryBuilder", "lyr_geometryrep", 57);
    // CreateMesh is asked only when there is no Geometry. If both give null, nothing is sent.
    if (Geometry* geometry = builder->CreateGeometry()) {
        auto reply = std::make_shared<PropUpdatedModification>(GetNodeKey());
        reply->SetStaticPropertyName("geometry");
        reply->SetValue(Variant(static_cast<void*>(geometry)));
        reply->SetDeliveryFlags(DeliverToFrontEnd);
        NotifyModification(reply);
        return;
    }
    if (const MbItem* item = builder->CreateMesh()) {
        auto reply = std::make_shared<PropUpdatedModification>(GetNodeKey());
        reply->SetStaticPropertyName("meshgeometry");
        std::shared_ptr<KernelMeshArrays> arrays;
        // The static_cast below relies on the IsA test. A mesh from another kind of builder skips
        // the preparation and travels as the item itself.
        if (item->IsA() == st_Mesh && dynamic_cast<const MeshLoader*>(builder.get()) != nullptr) {
            // The arrays of a kernel mesh are made here, so that the thread that draws only adopts
            // them. A view that closes meanwhile stops the engine: it is not kept waiting.
            arrays = lyr_PrepareKernelMesh(static_cast<const MbMesh&>(*item),
                                           [&stopped] { return stopped && stopped(); });
        }
        // Null arrays can also mean that the preparation was stopped halfway; the record is then
        // still sent, with the bare item.
        if (arrays) {
            // They hold their own reference on the mesh.
            arrays->keep = SPtr<const MbItem>(item);
            reply->SetValue(Variant(std::move(arrays)));
        } else {
            // The variant holds its own reference on the item.
            reply->SetValue(Variant(const_cast<MbItem*>(item)));
        }
        reply->SetDeliveryFlags(DeliverToFrontEnd);
        NotifyModification(reply);
    }
}

} // namespace LYR

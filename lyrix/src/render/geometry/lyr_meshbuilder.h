#pragma once
// The data generator that re-tessellates a kernel item after a sag change: it runs on a pool
// thread and hands its mesh to the geometry through a shared pending-mesh slot.
#include "corelib/lyr_export.h"
#include "render/geometry/lyr_geometrybuffer.h"

#include <zyn/refcount.h>

#include <memory>
#include <mutex>

class MbItem;

namespace LYR {

// The one piece of a kernel-item geometry written from pool threads. The geometry owns it
// and closes it when it dies; a generator still running then writes nothing.
class LYR_API PendingMeshSlot
{
public:
    PendingMeshSlot() = default;
    PendingMeshSlot(const PendingMeshSlot&) = delete;
    PendingMeshSlot& operator=(const PendingMeshSlot&) = delete;

    // Replaces the pending mesh (one reference taken); false, and nothing kept, once closed.
    bool Put(const MbItem* mesh);
    // The pending mesh with its reference, leaving the slot empty.
    [[nodiscard]] SPtr<const MbItem> Take();
    [[nodiscard]] bool HasMesh() const;
    // Drops the pending mesh and refuses any later one.
    void Close();
    [[nodiscard]] bool IsClosed() const;

private:
    mutable std::mutex m_mutex;
    SPtr<const MbItem> m_mesh;
    bool m_closed = false;
};

class LYR_API MeshBuilder : public GeometryBufferDataGenerator
{
public:
    // Holds one kernel reference on the item (null allowed) and shares the slot.
    MeshBuilder(std::shared_ptr<PendingMeshSlot> slot, const MbItem* item, double sag);
    ~MeshBuilder() override;

    // Always empty: the result is the mesh left in the slot.
    [[nodiscard]] std::vector<float> GenerateData() override;
    // Another generator of the same item whose sag differs by at most 1e-5.
    [[nodiscard]] bool IsEqual(const GeometryBufferDataGenerator* other) const override;

    [[nodiscard]] const MbItem* GetItem() const { return m_item.get(); }
    [[nodiscard]] double GetSag() const { return m_sag; }

private:
    std::shared_ptr<PendingMeshSlot> m_slot;
    SPtr<const MbItem> m_item;
    double m_sag;
};

// Sag changes up to this (absolute) are no change.
inline constexpr double kVisualSagTolerance = 0.00001;

} // namespace LYR

#pragma once

// The back-end twin of a representation: it keeps the representation's builder, queues its
// key when the builder changes and runs the builder on a pool thread, sending the result
// back to the front end.

#include "corelib/lyr_export.h"
#include "render/internal/lyr_internalnode.h"

#include <functional>
#include <memory>

namespace LYR {

class GeometryBuilder;
class GeometryResourceManager;

class LYR_API InternalGeometryRep : public InternalNode
{
public:
    // Every record marks the renderer with this bit.
    static constexpr unsigned kDirtyBit = 4;

    InternalGeometryRep();
    ~InternalGeometryRep() override;

    // Set by the functor that creates the twin; not owned.
    void SetManager(GeometryResourceManager* manager) { m_pManager = manager; }
    [[nodiscard]] GeometryResourceManager* GetManager() const { return m_pManager; }

    // "geometryFactory", "instanceCount", "geometry"/"meshgeometry", "primitiveType".
    void OnModification(const std::shared_ptr<SceneModification>& record) override;
    // Copies the GeometryRepData of a representation's created record; expects a manager
    // (lyr_Assert "m_pManager") and queues the key when a builder is set.
    void InitFromCreatedRecord(const std::shared_ptr<SceneModification>& record) override;

    // Pool thread: runs the builder held at this moment (lyr_Assert "m_ptrGeometryBuilder"
    // without one) and sends "geometry" or "meshgeometry" to the front end. Exceptions of
    // the builder propagate to the caller. A kernel mesh's arrays are made here too, given up as
    // soon as `stopped` says the view's engine is stopping.
    void ExecuteBuilder(const std::function<bool()>& stopped = {});

    // The key was released: drop the builder, so a parked twin holds no kernel item.
    void ReleaseResources();

    // Safe against a concurrent SetGeometryBuilder.
    [[nodiscard]] std::shared_ptr<GeometryBuilder> GetGeometryBuilder() const;
    [[nodiscard]] NodeKey GetGeometryKey() const { return m_geometryKey; }
    [[nodiscard]] int GetInstanceCount() const { return m_instanceCount; }
    [[nodiscard]] int GetPrimitiveType() const { return m_primitiveType; }
    [[nodiscard]] bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

private:
    void SetGeometryBuilder(std::shared_ptr<GeometryBuilder> builder);

    GeometryResourceManager* m_pManager = nullptr;
    // Read by pool jobs while the engine thread may replace it: atomic access only.
    std::shared_ptr<GeometryBuilder> m_ptrGeometryBuilder;
    NodeKey m_geometryKey;
    int m_instanceCount = 1;
    int m_primitiveType = 0;
    bool m_dirty = false;
};

} // namespace LYR

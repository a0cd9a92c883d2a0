#pragma once

// A spatial index over one render container: it answers box queries and writes the visible state
// of the container's objects from a view frustum. It never keeps its container alive.

#include "corelib/lyr_export.h"

#include <zyn/box.h>

#include <list>
#include <memory>

namespace LYR {

class Frustum;
class RenderContainer;
class RenderObject;
class SpacePartitioningPrivate;

class LYR_API SpacePartitioning
{
public:
    explicit SpacePartitioning(const std::shared_ptr<RenderContainer>& container);
    SpacePartitioning(const SpacePartitioning& other);
    virtual ~SpacePartitioning();

    [[nodiscard]] virtual std::list<RenderObject*> GetIntersectedObjects(const MbCube& box) = 0;
    virtual void UpdateVisibilityObjects(const Frustum& frustum) = 0;
    virtual void BuildSpatialSplit() = 0;
    virtual void Clear() = 0;
    // The container calls this before it destroys a stored object, so that no later walk or
    // query reaches it. The object may be one the partitioning never held.
    virtual void RemoveObject(const RenderObject* object);

    // Empty once the container is gone.
    [[nodiscard]] std::shared_ptr<RenderContainer> GetContainer() const;

protected:
    // Copies the container link; for implementations that are assignable themselves.
    SpacePartitioning& operator=(const SpacePartitioning& other);

    SpacePartitioningPrivate* lyr_d() { return m_d.get(); }
    const SpacePartitioningPrivate* lyr_d() const { return m_d.get(); }

private:
    std::unique_ptr<SpacePartitioningPrivate> m_d;
};

} // namespace LYR

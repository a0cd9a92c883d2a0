#pragma once

// The octree over one render container: cells split at their centres down to a set depth, each
// holding plain pointers to the container's objects. A frustum walk settles whole cells that lie
// inside or outside the view and tests single objects only in cells crossing its boundary.

#include "corelib/lyr_export.h"
#include "graphics/lyr_spacepartitioning.h"

#include <memory>

namespace LYR {

class BVHTreePrivate;
class Material;

class LYR_API BVHTree : public SpacePartitioning
{
public:
    // No tree yet; depth 3.
    explicit BVHTree(const std::shared_ptr<RenderContainer>& container);
    // Deep copies: node ids, cells and their objects kept; the cell boxes of CreateBoundingBox stay
    // with the tree that made them.
    BVHTree(const BVHTree& other);
    BVHTree& operator=(const BVHTree& other);
    // Takes the cell-box objects out of their target container (if it still exists) and deletes
    // their geometries.
    ~BVHTree() override;

    // Builds first when there is no tree. The objects whose boxes meet the box, each once.
    [[nodiscard]] std::list<RenderObject*> GetIntersectedObjects(const MbCube& box) override;
    // Builds first when there is no tree; then writes the visible state of every object in it.
    void UpdateVisibilityObjects(const Frustum& frustum) override;
    // A new tree from the container's objects; an empty one when the container is gone.
    void BuildSpatialSplit() override;
    void Clear() override;
    // Drops the object from every cell; unknown objects are ignored.
    void RemoveObject(const RenderObject* object) override;

    // Rebuilds at once when a tree exists. A depth below 0 counts as 0.
    void SetTreeDepth(int depth);
    [[nodiscard]] int GetTreeDepth() const;

    // Builds first when there is no tree. One box object per cell that holds objects, added to the
    // target with shader group 0, or to the partitioned container when the target is empty. The
    // tree owns the box geometries. A null material leaves the boxes' own.
    void CreateBoundingBox(Material* material, const std::shared_ptr<RenderContainer>& target);

    [[nodiscard]] BVHTreePrivate& lyr_d();
    [[nodiscard]] const BVHTreePrivate& lyr_d() const;

private:
    std::unique_ptr<BVHTreePrivate> m_d;
};

} // namespace LYR

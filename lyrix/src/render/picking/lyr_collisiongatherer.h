#pragma once

// The per-entity part of ray picking: the ray through a window pixel, the triangle walk that
// tests every triangle of an entity against it, the gatherer the map-reduce applies to each
// entity, and the reduction that joins the entities' hits.

#include "corelib/lyr_export.h"
#include "corelib/resources/lyr_handleprivate.h"
#include "render/assistants/lyr_polygonsvisitor.h"
#include "render/detectionray/lyr_detectiontool.h"
#include "render/detectionray/lyr_ray3d.h"

#include <zyn/matrix.h>
#include <zyn/values3d.h>

#include <vector>

namespace LYR {

class GraphicsRenderer;
class InternalEssence;
class InternalObjectPicker;
class NodeManagers;

using CollisionHits = std::vector<DetectionResult::Hit>;

// The ray through the window point (px, py), y downwards, from the near to the far plane of the
// combined model-view and projection matrices over a width x height window: unit direction,
// length the distance between the two planes' points. False, `ray` untouched, when no usable
// ray exists: a window without pixels, a singular combined matrix, or near and far points that
// are not finite or not apart.
LYR_API bool lyr_WindowRay(const MbMatrix3D& modelView, const MbMatrix3D& projection, int width, int height,
                           double px, double py, Ray3D& ray);

// The handle of the picker that takes the entity's hits: the entity's own, else its nearest
// ancestor's; `holder` (when given) gets the entity carrying it. 0 (and a null holder) when no
// entity on the way up carries one.
LYR_API Handle lyr_PickerHandle(const NodeManagers* managers, const InternalEssence* entity,
                                const InternalEssence** holder = nullptr);
// The picker twin behind the handle, read under the manager's lock; null for 0 or a stale one.
LYR_API InternalObjectPicker* lyr_PickerData(const NodeManagers* managers, Handle handle);

// Appends one entity's hits to the reduced ones.
LYR_API CollisionHits& lyr_AppendHits(CollisionHits& reduced, const CollisionHits& hits);

// The hits by ascending distance (equal ones in no defined order), without those whose distance
// or point is not finite.
LYR_API CollisionHits lyr_NearestFirst(CollisionHits hits);

// Tests each visited triangle, moved by the entity's world transform, against the ray. Hits
// ahead of the ray's origin are kept with the triangle's running number in the walk and its
// three vertex indices.
class LYR_API CollisionVisitor final : public PolygonsVisitor
{
public:
    // The entity must outlive the visitor; the managers are not owned.
    CollisionVisitor(NodeManagers* managers, const InternalEssence* entity, const Ray3D& ray);
    ~CollisionVisitor() override;

    void Visit(unsigned ia, const MbCartPoint3D& a, unsigned ib, const MbCartPoint3D& b, unsigned ic,
               const MbCartPoint3D& c) override;

    [[nodiscard]] const CollisionHits& GetHits() const { return m_hits; }
    [[nodiscard]] CollisionHits TakeHits() { return std::move(m_hits); }

private:
    CollisionHits m_hits;
    const InternalEssence* m_pEntity;
    Ray3D m_ray;
    RayDetectionTool m_tool;
    // The entity's world matrix when it has one that is not the identity.
    bool m_transformed = false;
    MbMatrix3D m_world;
    unsigned m_triangle = 0;
};

// Maps one entity to its hits with the ray it holds. Entities without a picker in their
// ancestry give none. The renderer must outlive the functor.
class LYR_API AbstractCollisionGathererFunctor
{
public:
    AbstractCollisionGathererFunctor(GraphicsRenderer* renderer, const Ray3D& ray)
        : m_pRenderer(renderer), m_ray(ray)
    {
    }
    virtual ~AbstractCollisionGathererFunctor();

    [[nodiscard]] virtual CollisionHits Pick(RayDetectionTool* service, const InternalEssence* entity) const = 0;

    // Never throws: an entity that cannot be walked gives no hits.
    CollisionHits operator()(const InternalEssence* entity) const;

protected:
    AbstractCollisionGathererFunctor(const AbstractCollisionGathererFunctor&) = default;
    AbstractCollisionGathererFunctor& operator=(const AbstractCollisionGathererFunctor&) = default;

    GraphicsRenderer* m_pRenderer;
    Ray3D m_ray;
};

// The hits of the ray with the entity's triangles, nearest first; the entity's world sphere
// first decides whether its triangles are walked at all. An entity whose world sphere is
// missing or not yet computed is walked.
class LYR_API TriangleCollisionGathererFunctor final : public AbstractCollisionGathererFunctor
{
public:
    using AbstractCollisionGathererFunctor::AbstractCollisionGathererFunctor;
    TriangleCollisionGathererFunctor(const TriangleCollisionGathererFunctor&) = default;
    TriangleCollisionGathererFunctor& operator=(const TriangleCollisionGathererFunctor&) = default;
    ~TriangleCollisionGathererFunctor() override;

    [[nodiscard]] CollisionHits Pick(RayDetectionTool* service, const InternalEssence* entity) const override;
};

} // namespace LYR

/*
 * Turns a window point into a ray and finds the triangles it meets, entity by entity. Calling a
 * gatherer first checks that a picker takes the entity's hits; Pick then tests the world sphere
 * and has a CollisionVisitor test each triangle the walk passes to it. Each entity's hits come
 * back sorted, but joining them does not sort again, so a joined list is ordered only within each
 * entity's part.
 */
#include "render/picking/lyr_collisiongatherer.h"

#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/internal/lyr_sphere.h"
#include "render/internal/lyr_triangleboundingsize.h"
#include "render/picking/lyr_objectpickermanager_p.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace LYR {

namespace {

constexpr double kNoDivideW = 1e-12;

bool lyr_IsFinite(const MbCartPoint3D& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The normalised device point (nx, ny, depth) back through the inverse combined matrix.
MbCartPoint3D lyr_Unproject(const MbMatrix3D& inverse, double nx, double ny, double depth)
{
    // Depth runs from 0 at the near plane to 1 at the far plane, while device space runs from -1
    // to 1, hence the scaling.
    MbHomogeneous3D h(nx, ny, 2.0 * depth - 1.0, 1.0);
    h.Transform(inverse);
    // Dividing by a w this close to 0 would blow the point up, so it is returned undivided.
    if (std::fabs(h.w) <= kNoDivideW)
        return MbCartPoint3D(h.x, h.y, h.z);
    return MbCartPoint3D(h.x / h.w, h.y / h.w, h.z / h.w);
}

} // namespace

bool lyr_WindowRay(const MbMatrix3D& modelView, const MbMatrix3D& projection, int width, int height, double px,
                   double py, Ray3D& ray)
{
    // A window without pixels has no rectangle to map the point into.
    if (width <= 0 || height <= 0)
        return false;
    // The whole window: relative viewport (0, 0, 1, 1); each product truncated on its own.
    const int left = 0;
    const int top = 0;
    const int right = left + width;
    const int bottom = top + height;
    const double x = px;
    const double y = static_cast<double>(height) - py; // window rows run downwards
    const float fl = static_cast<float>(left);
    const float ft = static_cast<float>(top);
    const float fw = static_cast<float>(right) - fl;
    const float fh = static_cast<float>(bottom) - ft;
    // In an 800 x 600 window the point (200, 150) has y = 450 after the flip, which gives nx =
    // -0.5 and ny = 0.5.
    const double nx = 2.0 * (x - fl) / fw - 1.0;
    const double ny = 2.0 * (y - ft) / fh - 1.0;

    MbMatrix3D inverse;
    // The model-view matrix comes first in the product, so the inverse undoes the projection first
    // and leads back to the space the model-view matrix starts from.
    if (!(modelView * projection).Div(inverse))
        return false;
    const MbCartPoint3D nearPoint = lyr_Unproject(inverse, nx, ny, 0.0);
    const MbCartPoint3D farPoint = lyr_Unproject(inverse, nx, ny, 1.0);
    if (!lyr_IsFinite(nearPoint) || !lyr_IsFinite(farPoint))
        return false;
    MbVector3D direction = farPoint - nearPoint;
    const double length = direction.Length();
    // Written as "not greater than 0" so that a NaN length fails as well. The ray is assigned only
    // after this last check, which keeps the caller's ray untouched on failure.
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    direction = MbVector3D(direction.x / length, direction.y / length, direction.z / length);
    ray = Ray3D(nearPoint, direction, length);
    return true;
}

Handle lyr_PickerHandle(const NodeManagers* managers, const InternalEssence* entity, const InternalEssence** holder)
{
    // Cleared before any return, so the caller never reads an old holder when the result is 0.
    if (holder)
        *holder = nullptr;
    const ObjectPickerManager* pickers = managers ? managers->GetObjectPickerManager() : nullptr;
    if (!pickers)
        return 0;
    // A broken parent chain that loops back must not keep the walk going.
    std::unordered_set<const InternalEssence*> seen;
    for (; entity && seen.insert(entity).second; entity = entity->GetParent()) {
        const NodeKey key = entity->GetObjectPickerKey();
        // A key that no longer leads to a handle counts like no key at all, and the walk goes on
        // to the parent.
        const Handle handle = key.IsNull() ? 0 : pickers->LookupHandle(key);
        if (handle != 0) {
            if (holder)
                *holder = entity;
            return handle;
        }
    }
    return 0;
}

InternalObjectPicker* lyr_PickerData(const NodeManagers* managers, Handle handle)
{
    const ObjectPickerManager* pickers = managers ? managers->GetObjectPickerManager() : nullptr;
    if (!pickers || handle == 0)
        return nullptr;
    return pickers->GetData(handle);
}

CollisionHits& lyr_AppendHits(CollisionHits& reduced, const CollisionHits& hits)
{
    // The hits go at the end in their own order; the result is the caller's own list, not a copy.
    if (!hits.empty())
        reduced.insert(reduced.end(), hits.begin(), hits.end());
    return reduced;
}

CollisionHits lyr_NearestFirst(CollisionHits hits)
{
    // A NaN distance would break the ordering's contract (and an infinite one means nothing).
    hits.erase(std::remove_if(hits.begin(), hits.end(),
                              [](const DetectionResult::Hit& hit) {
                                  return !std::isfinite(hit.distance) || !lyr_IsFinite(hit.point);
                              }),
               hits.end());
    std::sort(hits.begin(), hits.end(),
              [](const DetectionResult::Hit& l, const DetectionResult::Hit& r) { return l.distance < r.distance; });
    return hits;
}

// ---- CollisionVisitor -------------------------------------------------------------------------

CollisionVisitor::CollisionVisitor(NodeManagers* managers, const InternalEssence* entity, const Ray3D& ray)
    : PolygonsVisitor(managers), m_pEntity(entity), m_ray(ray)
{
    if (const MbMatrix3D* world = m_pEntity ? m_pEntity->GetWorldTransform() : nullptr) {
        // The matrix is copied, so a later change of the entity's transform does not reach this
        // visitor. An identity matrix leaves the flag false and saves moving each triangle.
        m_world = *world;
        m_transformed = !m_world.IsSingle(0.0);
    }
}

CollisionVisitor::~CollisionVisitor() = default;

void CollisionVisitor::Visit(unsigned ia, const MbCartPoint3D& a, unsigned ib, const MbCartPoint3D& b, unsigned ic,
                             const MbCartPoint3D& c)
{
    const TriangleBoundingSize local(GetEntityKey(), a, b, c);
    // The walk delivers vertices in the entity's own space, so they must be moved into the ray's
    // space before the test.
    const TriangleBoundingSize triangle = m_transformed ? local.Transformed(m_world) : local;
    DetectionResult::Hit hit = m_tool.DetectHit(m_ray, &triangle);
    // A hit at the origin itself is not kept (a NaN fails the test too).
    if (hit.distance > 0.0f) {
        hit.triangle = m_triangle;
        hit.vertex1 = ia;
        hit.vertex2 = ib;
        hit.vertex3 = ic;
        m_hits.push_back(hit);
    }
    // Misses count too, so the number is the triangle's place in the walk: if the first two miss,
    // a hit on the third is number 2.
    ++m_triangle;
}

// ---- Gatherers -------------------------------------------------------------------------------

AbstractCollisionGathererFunctor::~AbstractCollisionGathererFunctor() = default;

CollisionHits AbstractCollisionGathererFunctor::operator()(const InternalEssence* entity) const
{
    try {
        NodeManagers* managers = m_pRenderer ? m_pRenderer->GetNodeManagers() : nullptr;
        // The handle is resolved to the picker itself, because a stale handle is not 0 but has no
        // picker behind it. This comes before Pick to spare entities without a picker the triangle
        // walk.
        if (!entity || !lyr_PickerData(managers, lyr_PickerHandle(managers, entity)))
            return {};
        // Each call has a tool of its own, so calls running at the same time do not share one.
        RayDetectionTool tool;
        return Pick(&tool, entity);
    } catch (...) {
        // A pool task must not throw; an entity that cannot be walked is simply not hit.
        return {};
    }
}

TriangleCollisionGathererFunctor::~TriangleCollisionGathererFunctor() = default;

CollisionHits TriangleCollisionGathererFunctor::Pick(RayDetectionTool* service, const InternalEssence* entity) const
{
    const InternalGeometryRep* rep = entity ? entity->GetGeometryRep() : nullptr;
    NodeManagers* managers = m_pRenderer ? m_pRenderer->GetNodeManagers() : nullptr;
    if (!rep || !service || !managers)
        return {};
    // The sphere only saves the walk: one that is missing or not computed yet (radius 0, as
    // every essence starts) must not hide the triangles.
    const std::shared_ptr<Sphere>& world = entity->GetWorldBoundingVolume();
    // A sphere with a NaN in it is never hit and would drop the entity, so only finite values may
    // rule out the walk.
    if (world && world->GetRadius() > 0.0f && std::isfinite(world->GetRadius()) &&
        lyr_IsFinite(world->GetCenter())) {
        // Only a negative distance is a miss. With the ray's origin inside the sphere the hit is
        // the origin itself, at distance 0, and the triangles must still be walked.
        if (service->DetectHit(m_ray, world.get()).distance < 0.0f)
            return {};
    }
    CollisionVisitor visitor(managers, entity, m_ray);
    visitor.Apply(rep, entity->GetNodeKey());
    // The visitor gathers hits in walk order, so they are sorted only here, once the walk is done.
    return lyr_NearestFirst(visitor.TakeHits());
}

} // namespace LYR

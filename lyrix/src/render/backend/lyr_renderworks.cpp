/*
 * Computes bounding spheres and world matrices for the essence tree, and drains pick events.
 * ComputeBoundingSizeWork builds local spheres from vertex data, UpdateWorldTransformWork writes
 * world matrices, and UpdateBoundingSizeWork combines the two, so it has to run after both to see
 * their new values. These three add their run time to one shared counter. The first two walk down
 * from a root essence, while the third goes through the active handles in no need of the tree.
 * Null inputs turn a run into a no-op.
 */
#include "render/backend/lyr_renderworks.h"

#include "corelib/concurrent/lyr_mapkernel.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_nodemanagers_p.h"
#include "render/frontend/lyr_graphicsrenderer.h"
#include "render/geometry/lyr_internalgeometrybuffer.h"

#include <zyn/matrix.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

namespace LYR {

namespace {

// Runs that overlap on different threads each add their full time, so the sum can exceed the time
// that really passed. Relaxed order is enough because no other data is published through the
// counter.
std::atomic<std::int64_t> g_boundingWorksNs{0};

// Adds the scope's wall time to the works' total.
class WorkClock
{
public:
    WorkClock() : m_start(std::chrono::steady_clock::now()) {}
    // Being a destructor, this also counts runs that leave by an early return. Only the Run
    // methods create a clock; the parallel children do not, so their time is not added a second
    // time.
    ~WorkClock()
    {
        const auto elapsed = std::chrono::steady_clock::now() - m_start;
        g_boundingWorksNs.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count(),
                                    std::memory_order_relaxed);
    }
    WorkClock(const WorkClock&) = delete;
    WorkClock& operator=(const WorkClock&) = delete;

private:
    std::chrono::steady_clock::time_point m_start;
};

constexpr int kVertexAttribute = 0;
constexpr int kFloatBaseType = 7;

// The attribute the essence's sphere is built from: the geometry's bounding attribute; else
// the first named "vertexPosition"; else whatever the last key gave (maybe nothing).
InternalGeometryTraits* lyr_PositionAttribute(const InternalBasicGeometry& geometry,
                                              const AttributeManager& attributes)
{
    // A bounding attribute that resolves wins outright, whatever its name is; the names are looked
    // at only when its key finds nothing.
    if (InternalGeometryTraits* bounding = attributes.LookupResource(geometry.GetBoundingSizePosAttrKey()))
        return bounding;
    InternalGeometryTraits* attribute = nullptr;
    for (const NodeKey key : geometry.GetAttributeKeys()) {
        attribute = attributes.LookupResource(key);
        if (attribute && attribute->GetName() == "vertexPosition")
            break;
    }
    return attribute;
}

// The positions of the attribute's vertices. Offset and stride count floats (a stride of 0
// is the vertex size); only vertices lying wholly inside the data are read.
std::vector<MbCartPoint3D> lyr_ReadPositions(const InternalGeometryTraits& attribute,
                                             const std::vector<float>& data)
{
    const std::uint64_t size = data.size();
    const std::uint64_t vertexSize = attribute.GetVertexSize();
    // The caller has already refused vertex sizes below 3, so the stride is not zero here and the
    // division below is defined.
    const std::uint64_t stride = attribute.GetByteStride() != 0 ? attribute.GetByteStride() : vertexSize;
    const std::uint64_t offset = attribute.GetByteOffset();
    const std::uint64_t count = attribute.GetCount();
    std::vector<MbCartPoint3D> points;
    // Also protects the unsigned subtraction below, which would wrap to a huge count if the first
    // vertex did not fit.
    if (offset + vertexSize > size)
        return points;
    // With 20 floats, offset 2, vertex size 3 and stride 6 this gives 15 / 6 + 1 = 3: vertices
    // start at 2, 8 and 14, and the last ends at 17. A fourth would start at 20, past the data.
    const std::uint64_t fitting = (size - offset - vertexSize) / stride + 1;
    const std::uint64_t n = std::min(count, fitting);
    points.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i) {
        const float* vertex = data.data() + (offset + i * stride);
        // Only the first three floats of a vertex are used; further components are skipped.
        points.emplace_back(vertex[0], vertex[1], vertex[2]);
    }
    return points;
}

// The essence's own sphere. False ends the computation for the essence and its subtree.
bool lyr_ComputeLocalBounds(InternalEssence& essence, NodeManagers& managers)
{
    // An essence without geometry is no failure: true lets the walk go on to its children. The
    // same holds for a geometry or position attribute that is not found.
    InternalGeometryRep* representation = essence.GetGeometryRep();
    if (!representation)
        return true;
    BasicGeometryManager* geometries = managers.GetBasicGeometryManager();
    InternalBasicGeometry* geometry =
        geometries ? geometries->LookupResource(representation->GetGeometryKey()) : nullptr;
    if (!geometry)
        return true;
    AttributeManager* attributes = managers.GetAttributeManager();
    InternalGeometryTraits* attribute = attributes ? lyr_PositionAttribute(*geometry, *attributes) : nullptr;
    if (!attribute)
        return true;
    if (attribute->GetAttributeType() != kVertexAttribute || attribute->GetVertexBaseType() != kFloatBaseType ||
        attribute->GetVertexSize() < 3)
        return false;
    GeometryBufferManager* buffers = managers.GetGeometryBufferManager();
    InternalGeometryBuffer* buffer = buffers ? buffers->LookupResource(attribute->GetBufferKey()) : nullptr;
    // Unlike a missing geometry, a missing buffer prunes the subtree.
    if (!buffer)
        return false;
    // One set flag among the five is enough to recompute. The test comes after the lookups, so
    // even an unchanged essence goes through the format and buffer checks above.
    if (!buffer->IsDirty() && !essence.IsGeometryChanged() && !attribute->IsDirty() && !geometry->IsChanged() &&
        !representation->IsDirty())
        return true;
    if (const std::shared_ptr<Sphere>& local = essence.GetLocalBoundingVolume())
        local->InitFromPoints(lyr_ReadPositions(*attribute, buffer->GetData()));
    // Only the essence's own flag is reset. The other four are merely read, so while one of them
    // stays set the sphere is rebuilt on each run.
    essence.ClearGeometryChanged();
    return true;
}

// For A with the only child B, which has children C and D, the loop handles A and B itself, then
// hands C and D to the map. Each of them comes back into this function through UpdateBoundFunctor.
// Stack depth thus grows with branchings, not with the length of a chain.
void lyr_ComputeBounds(InternalEssence* essence, NodeManagers* managers)
{
    // A chain of only children runs here in turn; two or more children run in parallel.
    while (essence) {
        if (!lyr_ComputeLocalBounds(*essence, *managers))
            return;
        std::vector<InternalEssence*> children = essence->GetChildren();
        if (children.size() >= 2) {
            Parallel::BlockingMap(children, UpdateBoundFunctor(managers));
            return;
        }
        essence = children.empty() ? nullptr : children.front();
    }
}

} // namespace

// The total is only ever added to; to time a section, subtract two readings.
std::int64_t lyr_BoundingWorksNanoseconds()
{
    return g_boundingWorksNs.load(std::memory_order_relaxed);
}

// ---- UpdateWorldTransformWork ---------------------------------------------------------------

UpdateWorldTransformWork::UpdateWorldTransformWork() = default;
UpdateWorldTransformWork::~UpdateWorldTransformWork() = default;

void UpdateWorldTransformWork::Run()
{
    const WorkClock clock;
    if (!m_pRoot)
        return;
    MbMatrix3D start;
    if (const InternalEssence* parent = m_pRoot->GetParent()) {
        if (const MbMatrix3D* matrix = parent->GetWorldTransform())
            start = *matrix;
    }
    // Depth first, without recursion: deep trees stay off the pool thread's stack.
    std::vector<std::pair<InternalEssence*, MbMatrix3D>> pending;
    pending.emplace_back(m_pRoot, start);
    while (!pending.empty()) {
        // Both halves are copied out before pop_back, which destroys the entry they come from.
        InternalEssence* essence = pending.back().first;
        MbMatrix3D world = pending.back().second;
        pending.pop_back();
        const InternalTransform* transform = essence->GetTransform();
        // A missing or disabled transform leaves the parent's matrix unchanged for this essence
        // and passes it on to the children.
        if (transform && transform->IsEnabled())
            world = transform->GetMatrix() * world; // the local placement first, then the parent's
        // An essence without a slot stores nothing, but its children still inherit the matrix
        // computed for it.
        if (MbMatrix3D* slot = essence->GetWorldTransform())
            *slot = world;
        const std::vector<InternalEssence*> children = essence->GetChildren();
        // Reversed, so the first child comes off the stack first.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.emplace_back(*it, world);
    }
}

// ---- UpdateBoundingSizeWork -----------------------------------------------------------------

UpdateBoundingSizeWork::UpdateBoundingSizeWork() = default;
UpdateBoundingSizeWork::~UpdateBoundingSizeWork() = default;

void UpdateBoundingSizeWork::Run()
{
    const WorkClock clock;
    if (!m_pNodeManagers)
        return;
    EntityManager* entities = m_pNodeManagers->GetEntityManager();
    if (!entities)
        return;
    for (const Handle handle : entities->GetActiveHandles()) {
        const InternalEssence* essence = entities->GetData(handle);
        if (!essence)
            continue;
        const std::shared_ptr<Sphere>& local = essence->GetLocalBoundingVolume();
        const std::shared_ptr<Sphere>& world = essence->GetWorldBoundingVolume();
        const std::shared_ptr<Sphere>& withChildren = essence->GetWorldBoundingVolumeWithChildren();
        // All three spheres are dereferenced below, so an essence lacking one is passed over.
        if (!local || !world || !withChildren)
            continue;
        // Read here, not computed: a matrix not yet refreshed by UpdateWorldTransformWork gives a
        // sphere at the old place.
        const MbMatrix3D* matrix = essence->GetWorldTransform();
        *world = local->Transformed(matrix ? *matrix : MbMatrix3D());
        *withChildren = *world;
    }
}

// ---- ComputeBoundingSizeWork ----------------------------------------------------------------

void UpdateBoundFunctor::operator()(InternalEssence* essence) const
{
    if (m_pNodeManagers)
        lyr_ComputeBounds(essence, m_pNodeManagers);
}

ComputeBoundingSizeWork::ComputeBoundingSizeWork() = default;
ComputeBoundingSizeWork::~ComputeBoundingSizeWork() = default;

void ComputeBoundingSizeWork::Run()
{
    const WorkClock clock;
    // lyr_ComputeBounds dereferences the managers without a check, so both callers test them
    // first.
    if (m_pRoot && m_pNodeManagers)
        lyr_ComputeBounds(m_pRoot, m_pNodeManagers);
}

// ---- Picking ------------------------------------------------------------------------------

PickColorIdWork::PickColorIdWork(GraphicsRenderer* renderer) : m_pRenderer(renderer) {}
PickColorIdWork::~PickColorIdWork() = default;

// The events taken are discarded, so they do not wait in the queue for a later run.
void PickColorIdWork::Run()
{
    // Colour-id picking reads the frame itself; the queued events are only drained here.
    if (m_pRenderer)
        static_cast<void>(m_pRenderer->TakePickEvents());
}

} // namespace LYR

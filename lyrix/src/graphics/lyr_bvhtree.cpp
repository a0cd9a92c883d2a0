#include "graphics/lyr_bvhtree.h"

#include "corelib/global/lyr_uniqueid.h"
#include "corelib/lyr_global.h"
#include "graphics/lyr_bvhtree_p.h"
#include "graphics/lyr_frustum.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "render/geometry/lyr_boxgeometry.h"

#include <algorithm>

namespace LYR {

namespace {

// A box's bounding sphere, worked out once per box.
struct BvhSphere {
    MbCartPoint3D m_centre;
    double m_radius;
};

inline BvhSphere lyr_BvhSphereOf(const MbCube& box)
{
    return {box.GetCentre(), box.GetDiagonal() * 0.5};
}

// Touching spheres do not overlap.
inline bool lyr_BvhOverlap(const BvhSphere& a, const BvhSphere& b)
{
    return a.m_centre.DistanceToPoint(b.m_centre) < a.m_radius + b.m_radius;
}

// Halves along z, each as the quadrants (x-, y-), (x+, y-), (x+, y+), (x-, y+).
void lyr_BvhSplit(BVHTreeNode* node)
{
    const MbCartPoint3D lo = node->m_box.pmin, hi = node->m_box.pmax;
    const MbCartPoint3D c = node->m_box.GetCentre();
    static constexpr int kQuadrants[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    node->m_children.reserve(8);
    for (int zHigh = 0; zHigh < 2; ++zHigh) {
        for (const auto& q : kQuadrants) {
            const MbCartPoint3D from(q[0] ? c.x : lo.x, q[1] ? c.y : lo.y, zHigh ? c.z : lo.z);
            const MbCartPoint3D to(q[0] ? hi.x : c.x, q[1] ? hi.y : c.y, zHigh ? hi.z : c.z);
            node->m_children.push_back(new BVHTreeNode(MbCube(from, to), node));
        }
    }
}

void lyr_BvhInsert(BVHTreeNode* node, const BVHTreeEntry& entry, const MbCube& objectBox, const BvhSphere& sphere,
                   int depth)
{
    node->m_empty = false;
    if (objectBox.IsEmpty() || !lyr_BvhOverlap(lyr_BvhSphereOf(node->m_box), sphere))
        return;
    if (depth <= 0) {
        node->m_objects.push_back(entry);
        return;
    }
    if (node->m_children.empty())
        lyr_BvhSplit(node);
    bool overlaps[8] = {};
    std::size_t count = 0;
    const std::size_t n = std::min<std::size_t>(node->m_children.size(), 8);
    for (std::size_t i = 0; i < n; ++i) {
        overlaps[i] = lyr_BvhOverlap(lyr_BvhSphereOf(node->m_children[i]->m_box), sphere);
        count += overlaps[i];
    }
    if (count == 8) {
        node->m_objects.push_back(entry);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (overlaps[i])
            lyr_BvhInsert(node->m_children[i], entry, objectBox, sphere, depth - 1);
    }
}

// Empty cells go; a childless cell with one object hands it to its parent. The root stays.
void lyr_BvhPrune(BVHTreeNode* node)
{
    auto& children = node->m_children;
    for (std::size_t i = 0; i < children.size();) {
        BVHTreeNode* child = children[i];
        if (!child->m_empty)
            lyr_BvhPrune(child);
        if (child->m_empty) {
            delete child;
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (!children.empty() || node->m_parent == nullptr)
        return;
    if (node->m_objects.size() == 1) {
        // A sibling may have handed the same object up already.
        auto& up = node->m_parent->m_objects;
        const BVHTreeEntry lone = node->m_objects.front();
        if (std::none_of(up.begin(), up.end(), [&](const BVHTreeEntry& e) { return e.m_object == lone.m_object; }))
            up.push_back(lone);
        node->m_objects.clear();
    }
    if (node->m_objects.empty())
        node->m_empty = true;
}

BVHTreeNode* lyr_BvhCopy(const BVHTreeNode& source, BVHTreeNode* parent, const std::vector<std::uint32_t>& stamps)
{
    auto* node = new BVHTreeNode(source.m_box, parent);
    node->m_id = source.m_id;
    node->m_empty = source.m_empty;
    node->m_objects.reserve(source.m_objects.size());
    for (const BVHTreeEntry& e : source.m_objects) {
        if (stamps[e.m_index] != BVHTreePrivate::kRemoved)
            node->m_objects.push_back(e);
    }
    node->m_children.reserve(source.m_children.size());
    for (const BVHTreeNode* child : source.m_children)
        node->m_children.push_back(lyr_BvhCopy(*child, node, stamps));
    return node;
}

// One frustum walk in two passes. The walk itself touches no object: it records in the stamps, per
// object, what the order of the Part's walk has done to it so far (a pending 302 from a cell outside,
// a settling 300 from a cell inside, a crossing cell that asks for the object's own test, and a
// settling cell after such a test). The second pass then reads each object once, in key order (the
// order the objects lie in memory), tests the boxes the walk asked for and applies the outcome, so
// every object ends as the walk's order of calls would leave it. Repeats that cannot change anything
// (another 302 after a 302, anything after a settling) are skipped.
//
// The object's own test gives 302 (outside), 300 (inside) or 301 (crossing) whenever it runs, so the
// walk only needs to know what came before it (a pending 302 or nothing) and whether a cell inside
// came after it: a cell inside settles an object its own test left at 302, and nothing else.
class BvhWalk
{
public:
    static constexpr std::uint32_t kStampsPerWalk = 6;

    BvhWalk(const Frustum& frustum, std::vector<std::uint32_t>& stamps, std::uint32_t first)
        : m_frustum(frustum), m_stamps(stamps.data()), m_cellCulled(first), m_cellInside(first + 1),
          m_test(first + 2), m_testAfterCulled(first + 3), m_testThenInside(first + 4),
          m_testAfterCulledThenInside(first + 5)
    {
    }

    void Visit(const BVHTreeNode* node)
    {
        switch (m_frustum.ClassificationBox(node->m_box)) {
        case Outside:
            CullSubtree(node);
            return;
        case Inside:
            SettleSubtree(node);
            return;
        case Intersect:
            break;
        }
        for (const BVHTreeEntry& e : node->m_objects) {
            std::uint32_t& s = m_stamps[e.m_index];
            if (s == m_cellCulled)
                s = m_testAfterCulled;
            else if (!IsOurs(s))
                s = m_test;
        }
        for (const BVHTreeNode* child : node->m_children)
            Visit(child);
    }

    // Applies the walk to the objects; objects[i] has stamp slot i.
    void Apply(const std::vector<RenderObject*>& objects) const
    {
        const std::size_t n = objects.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t s = m_stamps[i];
            if (!IsOurs(s))
                continue;
            RenderObject& object = *objects[i];
            if (s == m_cellCulled)
                object.SetStateVisible(RenderObject::Invisible);
            else if (s == m_cellInside)
                object.SetStateVisible(RenderObject::FullVisible);
            else
                TestObject(object, s == m_testAfterCulled || s == m_testAfterCulledThenInside,
                           s == m_testThenInside || s == m_testAfterCulledThenInside);
        }
    }

private:
    [[nodiscard]] bool IsOurs(std::uint32_t s) const { return s - m_cellCulled < kStampsPerWalk; }

    void CullSubtree(const BVHTreeNode* node)
    {
        for (const BVHTreeEntry& e : node->m_objects) {
            std::uint32_t& s = m_stamps[e.m_index];
            if (!IsOurs(s))
                s = m_cellCulled;
        }
        for (const BVHTreeNode* child : node->m_children)
            CullSubtree(child);
    }

    void SettleSubtree(const BVHTreeNode* node)
    {
        for (const BVHTreeEntry& e : node->m_objects) {
            std::uint32_t& s = m_stamps[e.m_index];
            if (s == m_test)
                s = m_testThenInside;
            else if (s == m_testAfterCulled)
                s = m_testAfterCulledThenInside;
            else if (!IsOurs(s) || s == m_cellCulled)
                s = m_cellInside;
        }
        for (const BVHTreeNode* child : node->m_children)
            SettleSubtree(child);
    }

    // The object's own test, as the walk reached it: after a pending 302 or not, and followed by a
    // cell inside or not.
    void TestObject(RenderObject& object, bool culledBefore, bool insideAfter) const
    {
        switch (m_frustum.ClassificationBox(object.GetBoundingBox())) {
        case Outside:
            object.SetStateVisible(RenderObject::Invisible);
            if (insideAfter)
                object.SetStateVisible(RenderObject::FullVisible);
            return;
        case Inside:
            object.SetStateVisible(RenderObject::FullVisible);
            return;
        case Intersect:
            break;
        }
        if (culledBefore)
            object.SetStateVisible(RenderObject::Invisible); // its flags start cleared
        object.SetStateVisible(RenderObject::PartVisible);
        // Each geometry by the sphere of its own box placed with the object; flags are only set here.
        const MbMatrix3D& matrix = object.GetMatrix();
        const double scale = matrix.GetScaleX();
        const unsigned count = object.GetGeometryCount();
        for (unsigned i = 0; i < count; ++i) {
            WireframeGeometry* geometry = object.GetGeometryByIndex(i);
            if (geometry == nullptr)
                continue;
            const MbCube& box = geometry->GetBoundingBox();
            MbCartPoint3D centre = box.GetCentre();
            centre.Transform(matrix);
            if (m_frustum.ClassificationSphere(centre, box.GetDiagonal() * 0.5 * scale) != Outside)
                object.SetVisibleGeomByIndex(i, true);
        }
    }

    const Frustum& m_frustum;
    std::uint32_t* m_stamps;
    const std::uint32_t m_cellCulled;
    const std::uint32_t m_cellInside;
    const std::uint32_t m_test;
    const std::uint32_t m_testAfterCulled;
    const std::uint32_t m_testThenInside;
    const std::uint32_t m_testAfterCulledThenInside;
};

void lyr_BvhQuery(const BVHTreeNode* node, const MbCube& box, const BvhSphere& sphere, std::uint32_t* stamps,
                  std::uint32_t stamp, std::list<RenderObject*>& out)
{
    if (!lyr_BvhOverlap(lyr_BvhSphereOf(node->m_box), sphere))
        return;
    for (const BVHTreeEntry& e : node->m_objects) {
        if (stamps[e.m_index] == stamp)
            continue;
        if (e.m_object->GetBoundingBox().Intersect(box, 0.0002)) {
            stamps[e.m_index] = stamp;
            out.push_back(e.m_object);
        }
    }
    for (const BVHTreeNode* child : node->m_children)
        lyr_BvhQuery(child, box, sphere, stamps, stamp, out);
}

} // namespace

BVHTreeNode::BVHTreeNode(const MbCube& box, BVHTreeNode* parent)
    : m_id(static_cast<std::uint32_t>(lyr_GenerateUniqueKey())), m_box(box), m_parent(parent)
{
}

BVHTreeNode::~BVHTreeNode()
{
    for (BVHTreeNode* child : m_children)
        delete child;
}

void BVHTreePrivate::CopyTreeFrom(const BVHTreePrivate& other)
{
    m_treeDepth = other.m_treeDepth;
    if (!other.m_root) {
        ResetTree();
        return;
    }
    m_root.reset(lyr_BvhCopy(*other.m_root, nullptr, other.m_stamps));
    m_indexOf = other.m_indexOf;
    m_objects = other.m_objects;
    m_stamps = other.m_stamps;
    m_stamp = other.m_stamp;
    // The copied cells hold no removed object; their slots simply stay unused.
    m_removedCount = 0;
}

void BVHTreePrivate::ResetTree()
{
    m_root.reset();
    m_indexOf.clear();
    m_objects.clear();
    m_stamps.clear();
    m_stamp = 0;
    m_removedCount = 0;
}

void BVHTreePrivate::Purge()
{
    if (m_removedCount == 0 || !m_root)
        return;
    std::vector<BVHTreeNode*> pending{m_root.get()};
    while (!pending.empty()) {
        BVHTreeNode* node = pending.back();
        pending.pop_back();
        auto& objects = node->m_objects;
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [this](const BVHTreeEntry& e) { return m_stamps[e.m_index] == kRemoved; }),
                      objects.end());
        pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
    }
    m_removedCount = 0;
}

std::uint32_t BVHTreePrivate::NextStamps(std::uint32_t count)
{
    if (m_stamp >= kRemoved - count) {
        for (std::uint32_t& s : m_stamps) {
            if (s != kRemoved)
                s = 0;
        }
        m_stamp = 0;
    }
    const std::uint32_t first = m_stamp + 1;
    m_stamp += count;
    return first;
}

BVHTree::BVHTree(const std::shared_ptr<RenderContainer>& container)
    : SpacePartitioning(container), m_d(std::make_unique<BVHTreePrivate>(this))
{
}

BVHTree::BVHTree(const BVHTree& other) : SpacePartitioning(other), m_d(std::make_unique<BVHTreePrivate>(this))
{
    m_d->CopyTreeFrom(*other.m_d);
}

BVHTree& BVHTree::operator=(const BVHTree& other)
{
    if (this != &other) {
        SpacePartitioning::operator=(other);
        m_d->CopyTreeFrom(*other.m_d);
    }
    return *this;
}

BVHTree::~BVHTree()
{
    for (const BVHTreePrivate::CellBox& cell : m_d->m_cellBoxes) {
        try {
            if (const std::shared_ptr<RenderContainer> target = cell.m_target.lock())
                target->RemoveViewObject(cell.m_key);
        } catch (...) {
            Bugcheck::debugger("BVHTree: a cell box could not be taken out of its container", __FILE__, __LINE__);
        }
        delete cell.m_geometry;
    }
}

BVHTreePrivate& BVHTree::lyr_d()
{
    return *m_d;
}

const BVHTreePrivate& BVHTree::lyr_d() const
{
    return *m_d;
}

void BVHTree::SetTreeDepth(int depth)
{
    m_d->m_treeDepth = std::max(depth, 0);
    if (m_d->m_root)
        BuildSpatialSplit();
}

int BVHTree::GetTreeDepth() const
{
    return m_d->m_treeDepth;
}

void BVHTree::BuildSpatialSplit()
{
    BVHTreePrivate& d = *m_d;
    d.ResetTree();
    const std::shared_ptr<RenderContainer> container = GetContainer();
    if (!container) {
        // Nothing left to partition: an empty root over the empty box.
        d.m_root = std::make_shared<BVHTreeNode>(MbCube(), nullptr);
        return;
    }
    auto root = std::make_shared<BVHTreeNode>(container->GetBoundingBox(true), nullptr);
    const auto objects = container->GetObjects();
    d.m_indexOf.reserve(objects.size());
    d.m_objects.reserve(objects.size());
    std::uint32_t index = 0;
    for (RenderObject* object : objects) {
        if (!d.m_indexOf.emplace(object, index).second)
            continue;
        d.m_objects.push_back(object);
        const MbCube box = object->GetBoundingBox();
        lyr_BvhInsert(root.get(), BVHTreeEntry{object, index}, box, lyr_BvhSphereOf(box), d.m_treeDepth);
        ++index;
    }
    lyr_BvhPrune(root.get());
    d.m_stamps.assign(index, 0);
    d.m_root = std::move(root);
}

void BVHTree::Clear()
{
    m_d->ResetTree();
}

void BVHTree::RemoveObject(const RenderObject* object)
{
    BVHTreePrivate& d = *m_d;
    const auto it = d.m_indexOf.find(object);
    if (it == d.m_indexOf.end())
        return;
    // The cells drop it before the next walk or query; a batch of removals costs one sweep.
    d.m_stamps[it->second] = BVHTreePrivate::kRemoved;
    d.m_indexOf.erase(it);
    ++d.m_removedCount;
}

void BVHTree::UpdateVisibilityObjects(const Frustum& frustum)
{
    BVHTreePrivate& d = *m_d;
    if (!d.m_root)
        BuildSpatialSplit();
    d.Purge();
    BvhWalk walk(frustum, d.m_stamps, d.NextStamps(BvhWalk::kStampsPerWalk));
    walk.Visit(d.m_root.get());
    walk.Apply(d.m_objects);
}

std::list<RenderObject*> BVHTree::GetIntersectedObjects(const MbCube& box)
{
    BVHTreePrivate& d = *m_d;
    if (!d.m_root)
        BuildSpatialSplit();
    d.Purge();
    std::list<RenderObject*> result;
    if (box.IsEmpty())
        return result; // meets nothing
    lyr_BvhQuery(d.m_root.get(), box, lyr_BvhSphereOf(box), d.m_stamps.data(), d.NextStamps(1), result);
    return result;
}

void BVHTree::CreateBoundingBox(Material* material, const std::shared_ptr<RenderContainer>& target)
{
    BVHTreePrivate& d = *m_d;
    if (!d.m_root)
        BuildSpatialSplit();
    d.Purge();
    const std::shared_ptr<RenderContainer> into = target ? target : GetContainer();
    if (!into)
        return;
    std::vector<const BVHTreeNode*> pending{d.m_root.get()};
    while (!pending.empty()) {
        const BVHTreeNode* node = pending.back();
        pending.pop_back();
        if (node->m_empty)
            continue;
        if (!node->m_objects.empty()) {
            const MbCube& cell = node->m_box;
            auto* geometry = new BoxGeometry(cell.GetLengthX(), cell.GetLengthY(), cell.GetLengthZ());
            d.m_cellBoxes.push_back({into, NodeKey(), geometry});
            if (material != nullptr)
                geometry->ReplaceMainMaterial(material);
            RenderObject object(geometry);
            const MbCartPoint3D centre = cell.GetCentre();
            object.Translate(centre.x, centre.y, centre.z);
            d.m_cellBoxes.back().m_key = object.GetUniqueKey();
            into->AddObject(object, 0);
        }
        // Children in list order.
        for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it)
            pending.push_back(*it);
    }
}

} // namespace LYR

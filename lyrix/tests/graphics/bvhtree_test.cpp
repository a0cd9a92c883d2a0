// The octree over a render container: cells, the frustum walk and box queries, each set against a
// plain model of the same rules (a tree of std::set cells and one settled set per walk); removal,
// rebuilds, copies and the cell-box objects.

#include "recording_geometry.h"

#include "graphics/lyr_bvhtree.h"
#include "graphics/lyr_bvhtree_p.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_frustum.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "graphics/lyr_viewport.h"
#include "render/geometry/lyr_boxgeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace LYR;
using LYR::test::RecordingGeometry;

// ---- The model: the rules written out plainly -------------------------------------------------

struct BvhModelNode {
    MbCube m_box;
    BvhModelNode* m_parent = nullptr;
    std::vector<std::unique_ptr<BvhModelNode>> m_children;
    std::set<RenderObject*> m_objects;
    // True until an object is offered to the cell. Pruning turns it back for a leaf that ends up
    // holding nothing, but leaves the root's value alone.
    bool m_empty = true;
};

// Compares the spheres around the two boxes, not the boxes themselves. The test is strict, so
// touching spheres do not overlap: with a centre distance of 3 and radii 2 and 1, 3 < 3 fails.
// Boxes that are apart can still pass, because a sphere reaches beyond the faces of its box.
bool BvhModelOverlap(const MbCube& a, const MbCube& b)
{
    return a.GetCentre().DistanceToPoint(b.GetCentre()) < a.GetDiagonal() / 2 + b.GetDiagonal() / 2;
}

// Sends an object down the tree, with depth counting the levels still allowed below this cell. At
// 0 the cell stores it. Higher up, an object that overlaps all eight children stays here, and one
// that overlaps fewer goes into each of those, so the same object may end up in several cells.
void BvhModelInsert(BvhModelNode& node, RenderObject* object, int depth)
{
    // Cleared before the object is tested, so a cell that was offered an object and refused it
    // still counts as not empty until pruning.
    node.m_empty = false;
    const MbCube box = object->GetBoundingBox();
    if (box.IsEmpty() || !BvhModelOverlap(node.m_box, box))
        return;
    if (depth == 0) {
        node.m_objects.insert(object);
        return;
    }
    if (node.m_children.empty()) {
        // All eight children are made at once, split at the centre. Their order is part of the
        // rules, since cells are later compared by index and walked in this order. Row {1, 1, 0}
        // in a cell from -10 to 10 gives the child from (0, 0, -10) to (10, 10, 0).
        const MbCartPoint3D lo = node.m_box.pmin, hi = node.m_box.pmax, c = node.m_box.GetCentre();
        // child: x high?, y high?, z high?
        const bool table[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        for (const auto& t : table) {
            auto child = std::make_unique<BvhModelNode>();
            child->m_box = MbCube(MbCartPoint3D(t[0] ? c.x : lo.x, t[1] ? c.y : lo.y, t[2] ? c.z : lo.z),
                                  MbCartPoint3D(t[0] ? hi.x : c.x, t[1] ? hi.y : c.y, t[2] ? hi.z : c.z));
            child->m_parent = &node;
            node.m_children.push_back(std::move(child));
        }
    }
    // Counted before anything is stored, because the choice between keeping the object here and
    // passing it down depends on the total. Each true result adds 1.
    int overlapping = 0;
    for (const auto& child : node.m_children)
        overlapping += BvhModelOverlap(child->m_box, box);
    if (overlapping == 8) {
        node.m_objects.insert(object);
        return;
    }
    for (const auto& child : node.m_children) {
        if (BvhModelOverlap(child->m_box, box))
            BvhModelInsert(*child, object, depth - 1);
    }
}

// Works from the bottom up: children are pruned first, then dropped if empty. A leaf left with a
// single object hands it to its parent and becomes empty. The parent is examined after its
// children, so if it is now a leaf with that one object, the object climbs again.
void BvhModelPrune(BvhModelNode& node)
{
    for (auto it = node.m_children.begin(); it != node.m_children.end();) {
        if (!(*it)->m_empty)
            BvhModelPrune(**it);
        if ((*it)->m_empty)
            it = node.m_children.erase(it);
        else
            ++it;
    }
    // A cell that still has children keeps its own objects however few they are, and the root has
    // no parent to pass one to.
    if (!node.m_children.empty() || !node.m_parent)
        return;
    // The parent's set absorbs repeats: an object alone in four sibling leaves arrives four times
    // and is stored once.
    if (node.m_objects.size() == 1) {
        node.m_parent->m_objects.insert(*node.m_objects.begin());
        node.m_objects.clear();
    }
    if (node.m_objects.empty())
        node.m_empty = true;
}

// Pruning waits until all objects are in, since a cell with one object may still receive a second.
// Storing in sets makes the result independent of the insertion order.
std::unique_ptr<BvhModelNode> BvhModelBuild(RenderContainer& container, int depth)
{
    auto root = std::make_unique<BvhModelNode>();
    root->m_box = container.GetBoundingBox(true);
    for (RenderObject* object : container.GetObjects())
        BvhModelInsert(*root, object, depth);
    BvhModelPrune(*root);
    return root;
}

// What an object's visible state and geometry flags become, by the render object's own rules.
struct BvhModelState {
    int m_state = RenderObject::FullVisible;
    std::vector<bool> m_flags;
    // The number of geometries that the flags are fitted to; it has to be filled in before Set or
    // SetGeometry is used.
    unsigned m_count = 0;

    // A size mismatch discards the old flags and makes every geometry visible.
    void Fit()
    {
        if (m_flags.size() != m_count)
            m_flags.assign(m_count, true);
    }
    // Setting the state an object already has leaves its flags alone. PartVisible changes no flags
    // either, so they depend on the state before: coming from Invisible they are all false until
    // SetGeometry raises some, coming from FullVisible they all stay true.
    void Set(int state)
    {
        Fit();
        if (state == m_state)
            return;
        m_state = state;
        if (state == RenderObject::FullVisible)
            m_flags.assign(m_count, true);
        else if (state != RenderObject::PartVisible)
            m_flags.assign(m_count, false);
    }
    // Raises a flag and never lowers one, so a geometry outside the frustum keeps whatever flag it
    // had.
    void SetGeometry(unsigned i)
    {
        Fit();
        m_flags[i] = true;
    }
};

using BvhModelStates = std::map<RenderObject*, BvhModelState>;

// Performs one walk over the model and writes the outcome into the given states. An object can sit
// in several cells, so a verdict of inside or intersecting settles it for the rest of the walk,
// while outside leaves it open for a later cell to make visible. The settled set belongs to a
// single walk; each view needs a new instance.
class BvhModelWalk
{
public:
    BvhModelWalk(const Frustum& frustum, BvhModelStates& states) : m_frustum(frustum), m_states(states) {}

    // A cell wholly inside or outside decides for its whole subtree without looking at object
    // boxes. In a cell that the frustum cuts, each unsettled object is classified by its own box,
    // and the children are then visited in order.
    void Visit(const BvhModelNode& node)
    {
        const FrustumClassification c = m_frustum.ClassificationBox(node.m_box);
        if (c == Outside || c == Inside) {
            // Outside passes false for settling. An object in two cells, the first outside and the
            // second inside, becomes Invisible and then FullVisible.
            Settle(node, c == Inside ? RenderObject::FullVisible : RenderObject::Invisible, c == Inside);
            return;
        }
        for (RenderObject* object : node.m_objects) {
            if (m_settled.count(object))
                continue;
            // The map must already hold every object: a missing one would be created here with a
            // geometry count of 0, and SetGeometry would then index an empty vector.
            BvhModelState& s = m_states[object];
            switch (m_frustum.ClassificationBox(object->GetBoundingBox())) {
            case Outside:
                s.Set(RenderObject::Invisible);
                break;
            case Inside:
                m_settled.insert(object);
                s.Set(RenderObject::FullVisible);
                break;
            case Intersect:
                m_settled.insert(object);
                s.Set(RenderObject::PartVisible);
                for (unsigned i = 0; i < object->GetGeometryCount(); ++i) {
                    const MbCube& box = object->GetGeometryByIndex(i)->GetBoundingBox();
                    // The geometry's sphere is moved into the space of the frustum: the centre by
                    // the object's matrix, the radius by the X scale alone. That suits matrices
                    // that scale all axes alike, which is how BvhScene builds them. A half
                    // diagonal of 1.5 under scale 2 gives a radius of 3.
                    MbCartPoint3D centre = box.GetCentre();
                    centre.Transform(object->GetMatrix());
                    const double radius = box.GetDiagonal() / 2 * object->GetMatrix().GetScaleX();
                    if (m_frustum.ClassificationSphere(centre, radius) != Outside)
                        s.SetGeometry(i);
                }
                break;
            }
        }
        for (const auto& child : node.m_children)
            Visit(*child);
    }

private:
    // Applies one verdict to a cell and everything below it, without classifying again and without
    // touching objects that are already settled.
    void Settle(const BvhModelNode& node, int state, bool settle)
    {
        for (RenderObject* object : node.m_objects) {
            if (m_settled.count(object))
                continue;
            m_states[object].Set(state);
            if (settle)
                m_settled.insert(object);
        }
        for (const auto& child : node.m_children)
            Settle(*child, state, settle);
    }

    const Frustum& m_frustum;
    BvhModelStates& m_states;
    std::set<RenderObject*> m_settled;
};

// The sphere test cuts off whole subtrees; within the cells that remain, each object's own box
// decides. Collecting into a set hides that an object may be met in several cells.
void BvhModelQuery(const BvhModelNode& node, const MbCube& box, std::set<RenderObject*>& out)
{
    if (!BvhModelOverlap(node.m_box, box))
        return;
    for (RenderObject* object : node.m_objects) {
        if (object->GetBoundingBox().Intersect(box, 0.0002))
            out.insert(object);
    }
    for (const auto& child : node.m_children)
        BvhModelQuery(*child, box, out);
}

// The tree's cells against the model's, node by node.
void ExpectSameCells(const BVHTreeNode& node, const BvhModelNode& model, const std::string& path)
{
    SCOPED_TRACE("cell " + path);
    // Zero tolerance: tree and model have to arrive at exactly the same corners, so a split
    // computed in another way would show up here.
    EXPECT_TRUE(node.m_box.pmin.IsSame(model.m_box.pmin, 0.0) && node.m_box.pmax.IsSame(model.m_box.pmax, 0.0));
    EXPECT_EQ(node.m_empty, model.m_empty);
    std::set<RenderObject*> objects;
    for (const BVHTreeEntry& e : node.m_objects)
        objects.insert(e.m_object);
    // The tree's list could hold an object twice without the set comparison below noticing, so the
    // sizes are compared too.
    EXPECT_EQ(objects.size(), node.m_objects.size()) << "an object stored twice in one cell";
    EXPECT_EQ(objects, model.m_objects);
    // Fatal, because the loop uses one index for both child lists. It ends this call, while the
    // callers further up carry on with their own cells.
    ASSERT_EQ(node.m_children.size(), model.m_children.size());
    for (std::size_t i = 0; i < node.m_children.size(); ++i) {
        // Each child must point back to this very node, which for a copied tree means the copy and
        // not its source.
        EXPECT_EQ(node.m_children[i]->m_parent, &node);
        ExpectSameCells(*node.m_children[i], *model.m_children[i], path + "/" + std::to_string(i));
    }
}

// ---- Scenes and views --------------------------------------------------------------------------

MbCube BvhCube(const MbCartPoint3D& centre, double half)
{
    return MbCube(MbCartPoint3D(centre.x - half, centre.y - half, centre.z - half),
                  MbCartPoint3D(centre.x + half, centre.y + half, centre.z + half));
}

// Objects of one to three geometries, rotated, scaled and moved; some without geometry.
class BvhScene
{
public:
    // Fills the container from a seeded generator, so a failing row can be run again with the same
    // seed.
    explicit BvhScene(unsigned seed, int count) : m_container(std::make_shared<RenderContainer>())
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> place(-50.0, 50.0), local(-3.0, 3.0), half(0.2, 4.0),
            unit(-1.0, 1.0), scale(0.5, 2.0), angle(0.0, 6.2);
        for (int n = 0; n < count; ++n) {
            RenderObject object;
            // Objects 5, 22, 39 and so on get no geometry and hence an empty box. The others cycle
            // through counts of 1, 2 and 3.
            const int geometries = n % 17 == 5 ? 0 : 1 + n % 3;
            for (int g = 0; g < geometries; ++g) {
                auto geometry = std::make_unique<RecordingGeometry>();
                geometry->SetBox(BvhCube(MbCartPoint3D(local(random), local(random), local(random)), half(random)));
                object.AddGeometry(geometry.get());
                // Objects are given raw pointers, so the scene keeps the geometries alive.
                m_geometries.push_back(std::move(geometry));
            }
            MbMatrix3D matrix;
            // The added 2.0 keeps the z component between 1 and 3, so the axis can never be the
            // zero vector.
            MbVector3D axis(unit(random), unit(random), unit(random) + 2.0);
            matrix.RotateAbout(axis, angle(random));
            // One factor for all axes, which the model relies on when it takes a geometry's radius
            // from the X scale.
            matrix.Scale(scale(random));
            matrix.Move(place(random), place(random), place(random));
            object.SetMatrix(matrix);
            m_container->AddObject(object, 0);
        }
    }

    RenderContainer& Container() { return *m_container; }
    const std::shared_ptr<RenderContainer>& Shared() { return m_container; }

    // Every object's state and flags as they are (the flags fitted to the geometry count first).
    BvhModelStates Read()
    {
        // A snapshot taken before a walk seeds the model, since states and flags carry over from
        // the walk before. One taken afterwards is the result to compare with.
        BvhModelStates states;
        for (RenderObject* object : m_container->GetObjects()) {
            object->SetStateVisible(object->GetVisibleState());
            BvhModelState& s = states[object];
            s.m_state = object->GetVisibleState();
            s.m_count = object->GetGeometryCount();
            for (unsigned i = 0; i < s.m_count; ++i)
                s.m_flags.push_back(object->IsGeomVisibleByIndex(i));
        }
        return states;
    }

private:
    // Declared before the container, so the geometries are destroyed after the scene has let go of
    // the objects that point to them.
    std::vector<std::unique_ptr<RecordingGeometry>> m_geometries;
    std::shared_ptr<RenderContainer> m_container;
};

// Builds a projection for row vectors, where w and h are half the width and height at the near
// distance n. The -1 in the fourth column makes the divisor -z. A point at z = -n gets depth -n
// over n, which is -1, and one at z = -f gets f over f, which is 1.
MbMatrix3D BvhPerspective(double w, double h, double n, double f)
{
    MbMatrix3D m;
    m.SetEl(0, 0, n / w);
    m.SetEl(1, 1, n / h);
    m.SetEl(2, 2, -(f + n) / (f - n));
    m.SetEl(2, 3, -1.0);
    m.SetEl(3, 2, -2 * f * n / (f - n));
    // Cleared so that the divisor comes from z alone.
    m.SetEl(3, 3, 0.0);
    return m;
}

// Here w and h are half extents of the whole box, at every depth. The divisor stays 1, and z from
// -n to -f maps linearly to -1 up to 1.
MbMatrix3D BvhOrtho(double w, double h, double n, double f)
{
    MbMatrix3D m;
    m.SetEl(0, 0, 1 / w);
    m.SetEl(1, 1, 1 / h);
    m.SetEl(2, 2, -2 / (f - n));
    m.SetRow(3, 0.0, 0.0, -(f + n) / (f - n), 1.0);
    return m;
}

// A camera at `eye` looking at `target`, perspective or orthographic.
Frustum BvhView(const MbCartPoint3D& eye, const MbCartPoint3D& target, double w, double h, bool perspective)
{
    // Up is the z axis, so eye and target must not lie on a vertical line.
    const Camera camera(eye, target, MbVector3D(0.0, 0.0, 1.0));
    // The sizes are chosen for the near plane of a perspective view. An orthographic view does not
    // widen with distance, so they are multiplied by 40: a w of 0.5 becomes a half width of 20.
    const MbMatrix3D projection =
        perspective ? BvhPerspective(w, h, 0.5, 160.0) : BvhOrtho(w * 40, h * 40, 0.5, 160.0);
    Frustum frustum;
    // With row vectors, the view transformation stands left of the projection.
    frustum.UpdateFrustumPlanes(camera.GetModelViewMatrix() * projection);
    return frustum;
}

std::vector<Frustum> BvhViews(unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(-90.0, 90.0), target(-30.0, 30.0), size(0.2, 1.2);
    std::vector<Frustum> views;
    for (int n = 0; n < count; ++n) {
        const MbCartPoint3D eye(place(random), place(random), place(random) + 0.5);
        // Every third view is orthographic: numbers 2, 5, 8 and 11 out of twelve.
        views.push_back(BvhView(eye, MbCartPoint3D(target(random), target(random), target(random)), size(random),
                                size(random), n % 3 != 2));
    }
    // Everything inside, and everything behind the camera.
    views.push_back(BvhView(MbCartPoint3D(0, -140, 1), MbCartPoint3D(0, 0, 0), 8.0, 8.0, false));
    views.push_back(BvhView(MbCartPoint3D(0, -200, 1), MbCartPoint3D(0, -400, 0), 1.0, 1.0, true));
    return views;
}

void ExpectStates(const BvhModelStates& expected, const BvhModelStates& actual)
{
    // A failure here ends the helper but not the test that called it. With equal sizes, an object
    // that is missing from one side would still make `at` throw.
    ASSERT_EQ(expected.size(), actual.size());
    for (const auto& [object, state] : expected) {
        const BvhModelState& a = actual.at(object);
        EXPECT_EQ(a.m_state, state.m_state) << "object " << object->GetUniqueKey().GetKey();
        EXPECT_EQ(a.m_flags, state.m_flags) << "object " << object->GetUniqueKey().GetKey();
    }
}

// ---- Tests -------------------------------------------------------------------------------------

struct BvhDifferentialRow {
    const char* m_name;
    int m_depth;
    unsigned m_seed;
    int m_objects;
};

// For each row, builds the tree and the model from the same scene, compares the cells first, then
// the outcome of a series of walks, and lastly a series of box queries. Different cells would make
// the later comparisons hard to read, so they come first.
TEST(BVHTree, CellsWalksAndQueriesMatchTheModel)
{
    const BvhDifferentialRow rows[] = {
        {"depth 0, the scene content's setting", 0, 11, 150},
        {"depth 1", 1, 12, 150},
        {"depth 3, the default", 3, 13, 300},
        {"depth 3, few objects", 3, 14, 9},
        {"depth 5", 5, 15, 200},
    };
    for (const BvhDifferentialRow& row : rows) {
        SCOPED_TRACE(row.m_name);
        BvhScene scene(row.m_seed, row.m_objects);
        BVHTree tree(scene.Shared());
        tree.SetTreeDepth(row.m_depth);
        tree.BuildSpatialSplit();
        const std::unique_ptr<BvhModelNode> model = BvhModelBuild(scene.Container(), row.m_depth);
        ASSERT_TRUE(tree.lyr_d().m_root);
        ExpectSameCells(*tree.lyr_d().m_root, *model, "root");

        int partly = 0, culled = 0, whole = 0;
        for (const Frustum& frustum : BvhViews(row.m_seed, 12)) {
            // Read anew for each view, because the flags of a partly visible object depend on what
            // earlier walks left. The model starts from this snapshot and must finish before the
            // tree changes the real objects.
            BvhModelStates expected = scene.Read();
            BvhModelWalk(frustum, expected).Visit(*model);
            tree.UpdateVisibilityObjects(frustum);
            const BvhModelStates actual = scene.Read();
            ExpectStates(expected, actual);
            for (const auto& entry : actual) {
                // Each comparison adds 0 or 1, so the three sums tell how often each state
                // occurred over all views.
                partly += entry.second.m_state == RenderObject::PartVisible;
                culled += entry.second.m_state == RenderObject::Invisible;
                whole += entry.second.m_state == RenderObject::FullVisible;
            }
        }
        // The views reach every outcome.
        EXPECT_GT(partly, 0);
        EXPECT_GT(culled, 0);
        EXPECT_GT(whole, 0);

        std::mt19937 random(row.m_seed);
        // Half sizes from 0.01 to 30 give queries that range from nearly a point to a good part of
        // the scene.
        std::uniform_real_distribution<double> place(-60.0, 60.0), half(0.01, 30.0);
        for (int n = 0; n < 40; ++n) {
            const MbCube box = BvhCube(MbCartPoint3D(place(random), place(random), place(random)), half(random));
            std::set<RenderObject*> expected;
            BvhModelQuery(*model, box, expected);
            // Kept as a list at first, since turning it into a set would hide an object reported
            // once for each cell that stores it.
            const std::list<RenderObject*> found = tree.GetIntersectedObjects(box);
            const std::set<RenderObject*> unique(found.begin(), found.end());
            EXPECT_EQ(unique.size(), found.size()) << "an object returned twice";
            EXPECT_EQ(unique, expected) << "query " << n;
        }
    }
}

// At depth 0 there are no child cells to decide for groups of objects, so every stored object's
// state can be predicted from the frustum and its own box, without the model.
TEST(BVHTree, AtDepthZeroEveryObjectIsClassifiedByItsOwnBox)
{
    BvhScene scene(21, 120);
    BVHTree tree(scene.Shared());
    tree.SetTreeDepth(0);
    const Frustum frustum = BvhView(MbCartPoint3D(10, -90, 20), MbCartPoint3D(0, 0, 0), 0.4, 0.3, true);
    tree.UpdateVisibilityObjects(frustum); // builds first
    ASSERT_TRUE(tree.lyr_d().m_root);
    EXPECT_TRUE(tree.lyr_d().m_root->m_children.empty());
    for (RenderObject* object : scene.Container().GetObjects()) {
        const MbCube box = object->GetBoundingBox();
        if (box.IsEmpty()) {
            EXPECT_EQ(object->GetVisibleState(), RenderObject::FullVisible) << "never stored, never touched";
            continue;
        }
        // If the frustum contained or missed the whole root box, the same would hold for each box
        // within it, so the prediction does not depend on how the root is classified.
        const int expected = frustum.ClassificationBox(box) == Inside      ? RenderObject::FullVisible
                             : frustum.ClassificationBox(box) == Intersect ? RenderObject::PartVisible
                                                                           : RenderObject::Invisible;
        EXPECT_EQ(object->GetVisibleState(), expected);
    }
}

// Two objects per octant so that the leaves survive pruning, and one across the centre.
class BvhOctantScene
{
public:
    BvhOctantScene() : m_container(std::make_shared<RenderContainer>())
    {
        // The three bits of the octant number choose the sides: bit 0 for x, bit 1 for y, bit 2
        // for z. Octant 5 puts its two cubes at (6, -6, 6) and (6, -6, 6.5).
        for (int octant = 0; octant < 8; ++octant) {
            for (int k = 0; k < 2; ++k) {
                const MbCartPoint3D centre(octant & 1 ? 6.0 : -6.0, octant & 2 ? 6.0 : -6.0,
                                           (octant & 4 ? 6.0 : -6.0) + k * 0.5);
                // The two corner objects added below are not recorded, which is why later size
                // checks add 2 to the number of keys.
                m_keys.push_back(Add(BvhCube(centre, 0.5)));
            }
        }
        // Corners of the root box: (-10, -10, -10) to (10, 10, 10).
        Add(BvhCube(MbCartPoint3D(-9.5, -9.5, -9.5), 0.5));
        // With half size 0.5 around 9.5, this cube ends exactly at 10, so the root box and all its
        // halves have whole-number corners.
        Add(BvhCube(MbCartPoint3D(9.5, 9.5, 9.5), 0.5));
    }

    // The local object dies on return, but its key still finds the container's own object. The
    // geometry is passed by raw pointer and therefore stays with the scene.
    NodeKey Add(const MbCube& box)
    {
        auto geometry = std::make_unique<RecordingGeometry>();
        geometry->SetBox(box);
        RenderObject object(geometry.get());
        m_geometries.push_back(std::move(geometry));
        m_container->AddObject(object, 0);
        return object.GetUniqueKey();
    }

    std::vector<std::unique_ptr<RecordingGeometry>> m_geometries;
    std::shared_ptr<RenderContainer> m_container;
    std::vector<NodeKey> m_keys;
};

TEST(BVHTree, ChildrenFollowTheQuadrantOrderAndAStraddlingObjectStaysAtTheRoot)
{
    BvhOctantScene scene;
    // Its sphere has a radius of about 1.73 and the children's about 8.66. Even the farthest child
    // centre, (-5, 5, -5), is about 9.01 away, less than the sum of 10.39, so all eight children
    // overlap and the object stays at the root.
    const NodeKey straddling = scene.Add(BvhCube(MbCartPoint3D(0.2, -0.1, 0.3), 1.0));
    BVHTree tree(scene.m_container);
    EXPECT_EQ(tree.GetTreeDepth(), 3);
    tree.BuildSpatialSplit();
    const BVHTreeNode& root = *tree.lyr_d().m_root;
    ASSERT_EQ(root.m_children.size(), 8u);
    // (x, y, z) of each child's low corner: z low first, quadrants counter-clockwise from (-, -).
    const double lows[8][3] = {{-10, -10, -10}, {0, -10, -10}, {0, 0, -10}, {-10, 0, -10},
                               {-10, -10, 0},   {0, -10, 0},   {0, 0, 0},   {-10, 0, 0}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const MbCube& box = root.m_children[i]->m_box;
        EXPECT_EQ(box.pmin.x, lows[i][0]);
        EXPECT_EQ(box.pmin.y, lows[i][1]);
        EXPECT_EQ(box.pmin.z, lows[i][2]);
        EXPECT_EQ(box.GetLengthX(), 10.0);
        EXPECT_NE(root.m_children[i]->m_id, root.m_id);
    }
    ASSERT_EQ(root.m_objects.size(), 1u);
    // The corner and octant objects have all gone down, leaving the straddling one alone at the
    // root.
    EXPECT_EQ(root.m_objects.front().m_object, scene.m_container->GetObjectById(straddling));
    // Lone objects climbed: every leaf holds at least two.
    std::vector<const BVHTreeNode*> pending{&root};
    while (!pending.empty()) {
        const BVHTreeNode* node = pending.back();
        pending.pop_back();
        // The root is excepted because it has no parent to hand a lone object to.
        if (node->m_children.empty() && node != &root) {
            EXPECT_GE(node->m_objects.size(), 2u);
        }
        pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
    }
}

TEST(BVHTree, TouchingSpheresDoNotOverlapAndALoneObjectClimbsOnce)
{
    // Flat boxes along x, so every centre distance and radius is exact: the root spans -4 to 4,
    // its children have radius 2 about x = -2 and x = 2.
    BvhOctantScene scene;
    // Drops the cubes added by the constructor, so that the root box comes from the flat boxes
    // alone.
    scene.m_container->Clear();
    const auto flat = [](double from, double to) {
        return MbCube(MbCartPoint3D(from, 0, 0), MbCartPoint3D(to, 0, 0));
    };
    // Centre -3.5 and radius 0.5: the low-x centres are 1.5 away, within 2.5, and the high-x ones
    // 5.5 away. It enters the four low children and is alone in each.
    const NodeKey low = scene.Add(flat(-4.0, -3.0));
    scene.Add(flat(3.0, 4.0));
    // Centre 1, radius 1: at distance 3 from the low children, touching them.
    const NodeKey touching = scene.Add(flat(0.0, 2.0));
    // A twin in the same place, so that the touching object has company in its leaves.
    scene.Add(flat(0.0, 2.0));
    BVHTree tree(scene.m_container);
    tree.SetTreeDepth(1);
    tree.BuildSpatialSplit();
    const BVHTreeNode& root = *tree.lyr_d().m_root;
    ExpectSameCells(root, *BvhModelBuild(*scene.m_container, 1), "root");
    RenderObject* const touchingObject = scene.m_container->GetObjectById(touching);
    ASSERT_EQ(root.m_children.size(), 4u); // the high-x children: the touching pair and the high end
    for (const BVHTreeNode* child : root.m_children) {
        EXPECT_EQ(child->m_box.pmin.x, 0.0);
        // The high end and the touching pair. Had touching counted as overlap, the pair would have
        // matched all eight children and stayed at the root.
        EXPECT_EQ(child->m_objects.size(), 3u);
        EXPECT_TRUE(std::any_of(child->m_objects.begin(), child->m_objects.end(),
                                [&](const BVHTreeEntry& e) { return e.m_object == touchingObject; }));
    }
    // The low end was alone in four children, and reached the root once.
    ASSERT_EQ(root.m_objects.size(), 1u);
    // Four leaves handed the same object up, so a root that appended without checking would hold
    // it four times.
    EXPECT_EQ(root.m_objects.front().m_object, scene.m_container->GetObjectById(low));
}

TEST(BVHTree, AnEmptyContainerGivesAnEmptyRootThatFindsAndAddsNothing)
{
    auto container = std::make_shared<RenderContainer>();
    BVHTree tree(container);
    const Frustum frustum = BvhView(MbCartPoint3D(0, -50, 0), MbCartPoint3D(0, 0, 0), 1, 1, true);
    tree.UpdateVisibilityObjects(frustum);
    const BVHTreeNode& root = *tree.lyr_d().m_root;
    EXPECT_TRUE(root.m_box.IsEmpty());
    // No object was ever offered, so the mark keeps its initial value.
    EXPECT_TRUE(root.m_empty);
    EXPECT_TRUE(root.m_objects.empty());
    EXPECT_TRUE(root.m_children.empty());
    EXPECT_TRUE(tree.GetIntersectedObjects(BvhCube(MbCartPoint3D(), 100)).empty());
    // Without a target the boxes would go into the partitioned container; no cell holds an object,
    // so it stays empty.
    tree.CreateBoundingBox(nullptr, nullptr);
    EXPECT_TRUE(container->IsEmpty());
}

TEST(BVHTree, ATreeWhoseContainerIsGoneBuildsEmpty)
{
    BVHTree tree(std::make_shared<RenderContainer>()); // the only owner is the temporary
    // The tree does not keep its container alive. The query below has to build a root on demand
    // and cope with having nothing to read.
    EXPECT_FALSE(tree.GetContainer());
    EXPECT_TRUE(tree.GetIntersectedObjects(BvhCube(MbCartPoint3D(), 1)).empty());
    ASSERT_TRUE(tree.lyr_d().m_root);
    EXPECT_TRUE(tree.lyr_d().m_root->m_objects.empty());
    tree.CreateBoundingBox(nullptr, nullptr); // no target, no container: nothing
}

TEST(BVHTree, SetTreeDepthRebuildsOnlyABuiltTree)
{
    BvhOctantScene scene;
    BVHTree tree(scene.m_container);
    // Before the first build the depth is merely stored.
    tree.SetTreeDepth(0);
    EXPECT_FALSE(tree.lyr_d().m_root);
    tree.BuildSpatialSplit();
    EXPECT_TRUE(tree.lyr_d().m_root->m_children.empty());
    // No build call follows: an already built tree has to have its new cells when the setter
    // returns.
    tree.SetTreeDepth(2);
    ASSERT_TRUE(tree.lyr_d().m_root);
    EXPECT_EQ(tree.lyr_d().m_root->m_children.size(), 8u);
    tree.SetTreeDepth(-4); // counts as 0
    EXPECT_EQ(tree.GetTreeDepth(), 0);
    EXPECT_TRUE(tree.lyr_d().m_root->m_children.empty());
    // With no levels below it, the root holds all 18 objects itself.
    EXPECT_EQ(tree.lyr_d().m_root->m_objects.size(), scene.m_container->GetSize());
    tree.Clear();
    EXPECT_FALSE(tree.lyr_d().m_root);
}

TEST(BVHTree, ACopyHasItsOwnCellsWithTheSameIdsAndObjects)
{
    BvhScene scene(31, 80);
    BVHTree tree(scene.Shared());
    tree.BuildSpatialSplit();
    BVHTree copy(tree);
    // Starts on a container that is already gone, so the assignment has to bring over the
    // container link as well as the cells.
    BVHTree assigned(std::make_shared<RenderContainer>());
    assigned = tree;
    EXPECT_EQ(assigned.GetContainer(), scene.Shared());
    const std::unique_ptr<BvhModelNode> model = BvhModelBuild(scene.Container(), 3);
    for (const BVHTree* other : {&copy, &assigned}) {
        // Equal ids but separate nodes: a shared root would pass the cell comparison and fail
        // here.
        EXPECT_NE(other->lyr_d().m_root.get(), tree.lyr_d().m_root.get());
        ExpectSameCells(*other->lyr_d().m_root, *model, "root");
        EXPECT_EQ(other->lyr_d().m_root->m_id, tree.lyr_d().m_root->m_id);
        EXPECT_EQ(other->lyr_d().m_root->m_children.front()->m_id, tree.lyr_d().m_root->m_children.front()->m_id);
    }
    // The copy walks alone, after its source is gone.
    tree.Clear();
    const Frustum frustum = BvhView(MbCartPoint3D(5, -70, 10), MbCartPoint3D(0, 0, 0), 0.5, 0.5, true);
    BvhModelStates expected = scene.Read();
    BvhModelWalk(frustum, expected).Visit(*model);
    copy.UpdateVisibilityObjects(frustum);
    ExpectStates(expected, scene.Read());
}

// Counts walks and hands them on.
class CountingBVHTree : public BVHTree
{
public:
    using BVHTree::BVHTree;
    void UpdateVisibilityObjects(const Frustum& frustum) override
    {
        ++m_walks;
        BVHTree::UpdateVisibilityObjects(frustum);
    }
    int m_walks = 0;
};

TEST(BVHTree, TwoFramesWithoutACameraChangeWalkOnce)
{
    BvhScene scene(41, 60);
    auto tree = std::make_shared<CountingBVHTree>(scene.Shared());
    // At depth 0 each object is judged by its own box, so the narrow view below leaves some
    // objects culled.
    tree->SetTreeDepth(0);
    tree->BuildSpatialSplit();
    // The container reaches the tree through this link, and the usage flag makes it walk the tree
    // for visibility.
    scene.Container().SetLinkSpatialSplit(tree);
    scene.Container().SetSpatialSplitUsage(true);

    Viewport viewport;
    Camera camera(MbCartPoint3D(0, -80, 0), MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
    viewport.SetCamera(&camera);
    MbMatrix3D view = camera.GetModelViewMatrix() * BvhPerspective(0.3, 0.3, 0.5, 160.0);
    // This overload is given the viewport along with the matrix, and so has the camera at hand to
    // tell an unchanged view from a new one.
    scene.Container().UpdateObjectVisibleState(&viewport, &view);
    EXPECT_EQ(tree->m_walks, 1);
    int culled = 0;
    for (RenderObject* object : scene.Container().GetObjects())
        culled += object->GetVisibleState() == RenderObject::Invisible;
    EXPECT_GT(culled, 0);

    // A state changed behind the tree's back stays: the second frame does not walk.
    RenderObject* probe = scene.Container().GetObjects().front();
    probe->SetStateVisible(RenderObject::VisibleState(308));
    scene.Container().UpdateObjectVisibleState(&viewport, &view);
    EXPECT_EQ(tree->m_walks, 1);
    EXPECT_EQ(probe->GetVisibleState(), 308);

    camera.Orbit(0.3, 0.1); // the camera moved: the next frame walks
    MbMatrix3D moved = camera.GetModelViewMatrix() * BvhPerspective(0.3, 0.3, 0.5, 160.0);
    scene.Container().UpdateObjectVisibleState(&viewport, &moved);
    EXPECT_EQ(tree->m_walks, 2);
    // The walk overwrote the mark.
    EXPECT_NE(probe->GetVisibleState(), 308);
}

// Objects leave through the container alone, with no rebuild requested; the linked tree has to
// drop them from its cells before the next walk or query touches them.
TEST(BVHTree, RemovedObjectsAreNeverReachedAgain)
{
    BvhScene scene(51, 240);
    auto tree = std::make_shared<BVHTree>(scene.Shared());
    tree->BuildSpatialSplit();
    scene.Container().SetLinkSpatialSplit(tree);
    scene.Container().SetSpatialSplitUsage(true);

    std::set<RenderObject*> kept;
    int n = 0;
    for (RenderObject* object : scene.Container().GetObjects()) {
        // Every third object goes, starting with the first: 80 of 240. Of the rest, those with an
        // empty box are left out of `kept`, because the tree never stores them and a query can't
        // return them.
        if (n++ % 3 == 0) {
            ASSERT_TRUE(scene.Container().RemoveViewObject(object->GetUniqueKey()));
        } else if (!object->GetBoundingBox().IsEmpty()) {
            kept.insert(object);
        }
    }
    tree->RemoveObject(nullptr); // unknown: ignored
    // An orbit of walks and queries over the freed objects' old cells (ASan watches).
    Camera camera(MbCartPoint3D(0, -120, 10), MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
    for (int step = 0; step < 36; ++step) {
        // A thirty-sixth of a full turn, 10 degrees, so the steps go once round the scene and look
        // at the old cells from all sides.
        camera.Orbit(6.283185307179586 / 36, 0.0);
        Frustum frustum;
        frustum.UpdateFrustumPlanes(camera.GetModelViewMatrix() * BvhPerspective(0.3, 0.3, 0.5, 300.0));
        scene.Container().UpdateObjectVisibleState(frustum);
        // The query cube reaches 1000 units each way and takes in the whole scene, so anything
        // other than `kept` is an object lost or one that should be gone.
        const std::list<RenderObject*> found = tree->GetIntersectedObjects(BvhCube(MbCartPoint3D(), 1000));
        ASSERT_EQ(std::set<RenderObject*>(found.begin(), found.end()), kept) << "step " << step;
    }
    for (const BVHTreeEntry& e : tree->lyr_d().m_root->m_objects)
        EXPECT_TRUE(kept.count(e.m_object));

    // A copy made between a removal and the next walk holds only what is left.
    RenderObject* last = *kept.begin();
    scene.Container().RemoveViewObject(last->GetUniqueKey());
    // The object has been removed by now; the pointer serves as a key value here and is not
    // followed.
    kept.erase(last);
    BVHTree copy(*tree);
    const std::list<RenderObject*> found = copy.GetIntersectedObjects(BvhCube(MbCartPoint3D(), 1000));
    EXPECT_EQ(std::set<RenderObject*>(found.begin(), found.end()), kept);

    // Cleared, the container makes the tree forget its cells; its next use rebuilds from nothing.
    scene.Container().Clear();
    EXPECT_TRUE(tree->GetIntersectedObjects(BvhCube(MbCartPoint3D(), 1000)).empty());
}

TEST(BVHTree, CellBoxesGoToTheTargetAndLeaveItWithTheTree)
{
    BvhOctantScene scene;
    auto target = std::make_shared<RenderContainer>();
    // Declared outside the block because the tree has to be destroyed before the last checks.
    std::size_t cells = 0;
    {
        BVHTree tree(scene.m_container);
        tree.CreateBoundingBox(nullptr, target); // builds first
        std::vector<const BVHTreeNode*> pending{tree.lyr_d().m_root.get()};
        std::vector<MbCube> boxes;
        while (!pending.empty()) {
            const BVHTreeNode* node = pending.back();
            pending.pop_back();
            // The expected boxes: cells that store objects themselves. An inner cell that merely
            // has children gets none.
            if (!node->m_empty && !node->m_objects.empty())
                boxes.push_back(node->m_box);
            pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
        }
        cells = boxes.size();
        ASSERT_EQ(target->GetSize(), cells);
        EXPECT_GT(cells, 8u);
        for (RenderObject* object : target->GetObjects()) {
            auto* box = dynamic_cast<BoxGeometry*>(object->GetGeometryByIndex(0));
            ASSERT_NE(box, nullptr);
            // Rebuilds the cell from the box object: the matrix's fourth row holds the centre, and
            // width, length and height run along x, y and z. A centre of 5 with a width of 10
            // gives 0 to 10.
            const MbCube cell(MbCartPoint3D(object->GetMatrix().El(3, 0) - box->GetWidth() / 2,
                                            object->GetMatrix().El(3, 1) - box->GetLength() / 2,
                                            object->GetMatrix().El(3, 2) - box->GetHeight() / 2),
                              MbCartPoint3D(object->GetMatrix().El(3, 0) + box->GetWidth() / 2,
                                            object->GetMatrix().El(3, 1) + box->GetLength() / 2,
                                            object->GetMatrix().El(3, 2) + box->GetHeight() / 2));
            // A small tolerance, since going through centre and half size may round differently
            // from the stored corners.
            EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const MbCube& b) {
                return b.pmin.IsSame(cell.pmin, 1e-12) && b.pmax.IsSame(cell.pmax, 1e-12);
            }));
        }
        // Into the partitioned container when no target is given.
        tree.CreateBoundingBox(nullptr, nullptr);
        // 16 octant objects, the 2 corners, and one box for each cell counted before.
        EXPECT_EQ(scene.m_container->GetSize(), scene.m_keys.size() + 2 + cells);
    }
    // The tree took its boxes back out of both containers.
    EXPECT_TRUE(target->IsEmpty());
    // Back to the 18 original objects, so the tree removed its own boxes and nothing else.
    EXPECT_EQ(scene.m_container->GetSize(), scene.m_keys.size() + 2);
}

TEST(BVHTree, CellBoxesOutliveNoContainer)
{
    BvhOctantScene scene;
    // Declared outside the block so that it outlives the target, and after the scene so that it is
    // destroyed before it.
    BVHTree tree(scene.m_container);
    {
        auto target = std::make_shared<RenderContainer>();
        tree.CreateBoundingBox(nullptr, target);
        EXPECT_FALSE(target->IsEmpty());
    }
    // The target is gone: the tree's destructor only deletes the geometries (ASan watches).
}

} // namespace

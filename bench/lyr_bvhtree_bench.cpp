// The octree's frustum walk beside a plain loop over the same objects: 100,000 box objects on a
// grid, a camera orbit of 360 steps with about half the scene outside the view, the walk at
// depths 0 and 3 against one loop that classifies every object by its own box with the same
// Frustum and the same rules (state 300/301/302, one sphere per geometry for crossing objects).

#include "bench_support.h"

#include "graphics/lyr_bvhtree.h"
#include "graphics/lyr_bvhtree_p.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_frustum.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "render/geometry/lyr_boxgeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace LYR;
using zv::bench::Clock;

constexpr int kGridX = 50, kGridY = 50, kGridZ = 40; // 100,000 objects
constexpr double kSpacing = 2.0;
constexpr int kSteps = 360;

MbMatrix3D BenchPerspective(double w, double h, double n, double f)
{
    MbMatrix3D m;
    m.SetEl(0, 0, n / w);
    m.SetEl(1, 1, n / h);
    m.SetEl(2, 2, -(f + n) / (f - n));
    m.SetEl(2, 3, -1.0);
    m.SetEl(3, 2, -2 * f * n / (f - n));
    m.SetEl(3, 3, 0.0);
    return m;
}

// The same rules as the walk's per-object step, for every object.
void BruteForce(const std::vector<RenderObject*>& objects, const Frustum& frustum)
{
    for (RenderObject* object : objects) {
        switch (frustum.ClassificationBox(object->GetBoundingBox())) {
        case Outside:
            object->SetStateVisible(RenderObject::Invisible);
            continue;
        case Inside:
            object->SetStateVisible(RenderObject::FullVisible);
            continue;
        case Intersect:
            break;
        }
        object->SetStateVisible(RenderObject::PartVisible);
        const MbMatrix3D& matrix = object->GetMatrix();
        const double scale = matrix.GetScaleX();
        const unsigned count = object->GetGeometryCount();
        for (unsigned i = 0; i < count; ++i) {
            const MbCube& box = object->GetGeometryByIndex(i)->GetBoundingBox();
            MbCartPoint3D centre = box.GetCentre();
            centre.Transform(matrix);
            if (frustum.ClassificationSphere(centre, box.GetDiagonal() * 0.5 * scale) != Outside)
                object->SetVisibleGeomByIndex(i, true);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Rounds of each pair (default 5).
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    // One unit box shared by every object (objects do not own their geometries), built once so
    // that its box is cached as in a loaded scene.
    BoxGeometry geometry(1.0, 1.0, 1.0);
    geometry.UpdateGeometry();
    if (geometry.GetBoundingBox().IsEmpty() || !geometry.IsBoundingBoxValid()) {
        std::fprintf(stderr, "the box geometry has no box\n");
        return 1;
    }
    auto container = std::make_shared<RenderContainer>();
    for (int x = 0; x < kGridX; ++x) {
        for (int y = 0; y < kGridY; ++y) {
            for (int z = 0; z < kGridZ; ++z) {
                RenderObject object(&geometry);
                object.Translate(x * kSpacing, y * kSpacing, z * kSpacing);
                container->AddObject(object, 0);
            }
        }
    }
    const std::list<RenderObject*> listed = container->GetObjects();
    const std::vector<RenderObject*> objects(listed.begin(), listed.end());

    // An orbit about the grid's centre. The view is turned aside so that its left plane runs
    // through the centre: about half the grid lies outside, the rest inside, and one plane cuts it.
    const MbCartPoint3D centre((kGridX - 1) * kSpacing / 2, (kGridY - 1) * kSpacing / 2,
                               (kGridZ - 1) * kSpacing / 2);
    constexpr double kDistance = 250.0, kHalfWidth = 0.6, kHalfHeight = 0.35;
    const MbMatrix3D projection = BenchPerspective(kHalfWidth, kHalfHeight, 1.0, 800.0);
    std::vector<Frustum> frusta(kSteps);
    for (int step = 0; step < kSteps; ++step) {
        const double a = 6.283185307179586 * step / kSteps;
        const MbCartPoint3D eye(centre.x + kDistance * std::cos(a), centre.y + kDistance * std::sin(a),
                                centre.z + 20.0);
        const double toward = std::atan2(centre.y - eye.y, centre.x - eye.x) + std::atan(kHalfWidth);
        const MbCartPoint3D target(eye.x + kDistance * std::cos(toward), eye.y + kDistance * std::sin(toward),
                                   centre.z);
        const Camera camera(eye, target, MbVector3D(0, 0, 1));
        frusta[step].UpdateFrustumPlanes(camera.GetModelViewMatrix() * projection);
    }

    auto tree0 = std::make_shared<BVHTree>(container);
    tree0->SetTreeDepth(0);
    auto tree3 = std::make_shared<BVHTree>(container);
    const auto build = Clock::now();
    tree0->BuildSpatialSplit();
    const auto mid = Clock::now();
    tree3->BuildSpatialSplit();
    const auto built = Clock::now();
    std::printf("%zu objects; build depth 0 %.1f ms, depth 3 %.1f ms\n", objects.size(), zv::bench::Ms(build, mid),
                zv::bench::Ms(mid, built));

    for (const auto& tree : {tree0, tree3}) {
        std::size_t cells = 0, entries = 0, atRoot = tree->lyr_d().m_root->m_objects.size();
        std::vector<const BVHTreeNode*> pending{tree->lyr_d().m_root.get()};
        while (!pending.empty()) {
            const BVHTreeNode* node = pending.back();
            pending.pop_back();
            ++cells;
            entries += node->m_objects.size();
            pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
        }
        std::printf("depth %d: %zu cells, %.2f cells per object, %zu objects at the root\n", tree->GetTreeDepth(),
                    cells, static_cast<double>(entries) / objects.size(), atRoot);
    }

    // How much of the scene each step leaves outside, and whether the walks agree with the loop.
    long outside = 0, crossing = 0, differ0 = 0, differ3 = 0, crossingEntries = 0;
    for (int step = 0; step < kSteps; step += 30) {
        BruteForce(objects, frusta[step]);
        std::vector<int> loop;
        for (RenderObject* object : objects) {
            loop.push_back(object->GetVisibleState());
            outside += object->GetVisibleState() == RenderObject::Invisible;
            crossing += object->GetVisibleState() == RenderObject::PartVisible;
        }
        tree0->UpdateVisibilityObjects(frusta[step]);
        for (std::size_t i = 0; i < objects.size(); ++i)
            differ0 += objects[i]->GetVisibleState() != loop[i];
        // Entries the depth-3 walk meets in cells that cross the view's boundary.
        std::vector<const BVHTreeNode*> pending{tree3->lyr_d().m_root.get()};
        while (!pending.empty()) {
            const BVHTreeNode* node = pending.back();
            pending.pop_back();
            if (frusta[step].ClassificationBox(node->m_box) != Intersect)
                continue;
            crossingEntries += static_cast<long>(node->m_objects.size());
            pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
        }
        tree3->UpdateVisibilityObjects(frusta[step]);
        for (std::size_t i = 0; i < objects.size(); ++i)
            differ3 += objects[i]->GetVisibleState() != loop[i];
    }
    const double samples = static_cast<double>(objects.size()) * (kSteps / 30);
    std::printf("outside the view %.1f %%, crossing its boundary %.2f %%; states unlike the loop's: depth 0 "
                "%.3f %%, depth 3 %.3f %% (whole cells settled at once)\n",
                100.0 * outside / samples, 100.0 * crossing / samples, 100.0 * differ0 / samples,
                100.0 * differ3 / samples);
    std::printf("depth 3: cells crossing the view's boundary hold %.2f entries per object\n\n",
                crossingEntries / samples);

    // For profiling one side alone: ZV_BVH_BENCH_ONLY=0, 3 (a walk depth) or loop.
    if (const char* only = std::getenv("ZV_BVH_BENCH_ONLY")) {
        const std::string side = only;
        for (int round = 0; round < 5; ++round) {
            for (const Frustum& frustum : frusta) {
                if (side == "loop")
                    BruteForce(objects, frustum);
                else
                    (side == "0" ? tree0 : tree3)->UpdateVisibilityObjects(frustum);
            }
        }
        return 0;
    }

    const auto orbit = [&](const std::function<void(const Frustum&)>& walk) {
        const auto from = Clock::now();
        for (const Frustum& frustum : frusta)
            walk(frustum);
        return zv::bench::Ms(from, Clock::now());
    };
    const auto loop = [&] { return orbit([&](const Frustum& f) { BruteForce(objects, f); }); };
    std::vector<zv::bench::Pair> pairs;
    pairs.push_back({"walk_depth_0",
                     [&] { return orbit([&](const Frustum& f) { tree0->UpdateVisibilityObjects(f); }); }, loop,
                     false});
    pairs.push_back({"walk_depth_3",
                     [&] { return orbit([&](const Frustum& f) { tree3->UpdateVisibilityObjects(f); }); }, loop,
                     true});
    zv::bench::PairTable table;
    table.ours = "octree";
    table.reference = "loop";
    table.unit = "ms/orbit";
    table.prefix = "bvhtree_";
    const std::vector<zv::bench::Spread> spreads = zv::bench::RunPairs(pairs, rounds, table);
    std::printf("\nwalk_depth_0: target at most 1.2x the loop: %s\n", spreads[0].median <= 1.2 ? "met" : "MISSED");
    std::printf("walk_depth_3: target at most 1.0x the loop: %s\n", spreads[1].median <= 1.0 ? "met" : "MISSED");
    return 0;
}

/*
 * Turns a kernel mesh into the renderer's geometry: triangle lists from grids, line groups from
 * polygons and points from apexes. lyr_PrepareKernelMesh reads the mesh into plain arrays and can
 * be stopped, which suits a pool thread. lyr_ConvertKernelMesh then takes those arrays, or makes
 * its own when they do not match the mesh, and moves them into the geometry. Each piece it adds is
 * also entered in KernelPrimitiveMaps, which translates ids in both directions.
 */
#include "render/geometry/lyr_kernelmeshconversion_p.h"

#include "corelib/global/lyr_uniqueid.h"
#include "corelib/kernel/lyr_color.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "render/geometry/lyr_meshgeometry_p.h"
#include "render/geometry/lyr_vertexsdata_p.h"
#include "rendering/lyr_material.h"

#include <zyn/attribute_kinds.h>
#include <zyn/mesh.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace LYR {

namespace {

constexpr int kKindApex = 1;
constexpr int kKindPolygon = 2;
constexpr int kKindGrid = 3;
constexpr double kKernelWireWidth = 1.2;
constexpr int kKernelWireLight = 120;

int lyr_ScaledComponent(int component, float factor)
{
    // Truncated toward zero as the factors are meant; kept a valid byte for odd factors.
    const double scaled = std::trunc(static_cast<double>(component) * static_cast<double>(factor));
    // Written as a negation so that NaN, which fails the comparison, gives 0 too. For a component
    // of 200, a factor of 0.333 gives 66 and one of 1.5 is capped from 300 to 255.
    if (!(scaled > 0.0))
        return 0;
    return static_cast<int>(std::min(scaled, 255.0));
}

Color lyr_ScaledColor(const Color& base, float factor)
{
    return Color(lyr_ScaledComponent(base.GetRed(), factor), lyr_ScaledComponent(base.GetGreen(), factor),
                 lyr_ScaledComponent(base.GetBlue(), factor), 255);
}

// The maps are keyed by the bare id, not by kind, so ids must differ across grids, polygons and
// apexes: a repeated one replaces the earlier entry. A grid named 7 with geometry id 40 stores {3,
// 7} under 40 and {3, 40} under 7.
void lyr_RecordPrimitive(KernelPrimitiveMaps& maps, int kind, unsigned geometryId, unsigned kernelId)
{
    maps.geometryToKernel[geometryId] = MeshPrimitiveInfo{kind, kernelId};
    maps.kernelToGeometry[kernelId] = MeshPrimitiveInfo{kind, geometryId};
}

} // namespace

MeshPrimitiveInfo KernelPrimitiveMaps::QueryGeometry(unsigned kernelId) const
{
    // An unknown id gives a default MeshPrimitiveInfo; find leaves the map as it is, where
    // operator[] would insert an entry.
    const auto it = kernelToGeometry.find(kernelId);
    return it == kernelToGeometry.end() ? MeshPrimitiveInfo{} : it->second;
}

MeshPrimitiveInfo KernelPrimitiveMaps::QueryKernel(unsigned geometryId) const
{
    const auto it = geometryToKernel.find(geometryId);
    return it == geometryToKernel.end() ? MeshPrimitiveInfo{} : it->second;
}

void KernelPrimitiveMaps::Clear()
{
    // Back to a small table rather than keeping the buckets of a large model.
    std::unordered_map<unsigned, MeshPrimitiveInfo>().swap(geometryToKernel);
    std::unordered_map<unsigned, MeshPrimitiveInfo>().swap(kernelToGeometry);
}

// The caller owns the new material. Null comes back only when neither attribute is found and
// noneWithoutAttributes is set.
Material* lyr_MaterialFromAttributes(const MbAttributeContainer& attributes, bool noneWithoutAttributes)
{
    const auto* colour = dynamic_cast<const MbColorAttribute*>(attributes.GetSimpleAttribute(at_Color));
    const auto* visual = dynamic_cast<const MbVisualAttribute*>(attributes.GetSimpleAttribute(at_Visual));
    if (colour == nullptr && visual == nullptr)
        return noneWithoutAttributes ? nullptr : new Material;
    if (colour == nullptr) {
        // No base colour for the factors: the default colours with the surface's finish.
        auto* material = new Material;
        material->SetShininess(visual->GetShininess());
        material->SetOpacity(visual->GetOpacity());
        return material;
    }
    // Red sits in the lowest byte: 0x00336699 gives red 153, green 102 and blue 51. The top byte
    // is ignored.
    const std::uint32_t rgb = colour->GetColor();
    const Color base(static_cast<int>(rgb & 0xFFu), static_cast<int>((rgb >> 8) & 0xFFu),
                     static_cast<int>((rgb >> 16) & 0xFFu), 255);
    auto* material = new Material(base);
    if (visual != nullptr) {
        material->SetAmbient(lyr_ScaledColor(base, visual->GetAmbient()));
        material->SetDiffuse(lyr_ScaledColor(base, visual->GetDiffuse()));
        material->SetSpecular(lyr_ScaledColor(base, visual->GetSpecularity()));
        material->SetEmission(lyr_ScaledColor(base, visual->GetEmission()));
        material->SetShininess(visual->GetShininess());
        material->SetOpacity(visual->GetOpacity());
    }
    return material;
}

// Returns null only when `stopped` says so, and the partial arrays are then discarded; without a
// callback the result is never null.
std::shared_ptr<KernelMeshArrays> lyr_PrepareKernelMesh(const MbMesh& mesh, const std::function<bool()>& stopped)
{
    // Points between two looks at `stopped`.
    constexpr std::size_t kStopStride = 1u << 16;
    auto arrays = std::make_shared<KernelMeshArrays>();
    arrays->source = &mesh;
    arrays->gridCount = mesh.GridsCount();
    // One slot per grid, left empty for a null grid, so index g means the same grid here and in
    // lyr_ConvertKernelMesh.
    arrays->gridIndices.resize(arrays->gridCount);
    // Reserved once for all grids: growing per grid would copy the arrays once per grid.
    std::size_t totalPoints = 0;
    for (std::size_t g = 0; g < mesh.GridsCount(); ++g)
        if (const MbGrid* grid = mesh.GetGrid(g))
            totalPoints += grid->PointsCount();
    std::vector<float>& positions = arrays->positions;
    std::vector<float>& normals = arrays->normals;
    // Reserved, not filled: the first touch of the pages is the costly part, and it happens
    // below, where a stop is seen.
    positions.reserve(3 * totalPoints);
    normals.reserve(3 * totalPoints);
    std::size_t pointBase = 0;
    for (std::size_t g = 0; g < mesh.GridsCount(); ++g) {
        const MbGrid* grid = mesh.GetGrid(g);
        if (grid == nullptr)
            continue;
        const std::size_t n = grid->PointsCount();
        if (stopped && stopped())
            return nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            // Asked at i = 65535, 131071 and so on: a grid of 200000 points looks three times, on
            // top of the look before the loop.
            if (stopped && i % kStopStride == kStopStride - 1 && stopped())
                return nullptr;
            MbFloatPoint3D p;
            MbFloatVector3D v;
            grid->GetPoint(i, p);
            // A grid short of normals keeps its points aligned with zero normals.
            if (!grid->GetNormal(i, v))
                v = MbFloatVector3D();
            // One point and one normal go in for each i, so both arrays hold 3 * pointBase floats
            // once a grid is done. The rebased indices rely on that.
            positions.insert(positions.end(), {p.x, p.y, p.z});
            normals.insert(normals.end(), {v.x, v.y, v.z});
        }

        // Quadrangles split as the kernel splits them, without changing the (shared) mesh.
        std::vector<unsigned>& indices = arrays->gridIndices[g];
        indices.reserve(3 * grid->TrianglesCount() + 6 * grid->QuadranglesCount());
        // Each grid counts its points from 0, but the arrays are common to all grids. After a
        // first grid of 100 points, index 3 of the second becomes 103.
        const auto base = static_cast<unsigned>(pointBase);
        std::uint32_t i0 = 0;
        std::uint32_t i1 = 0;
        std::uint32_t i2 = 0;
        std::uint32_t i3 = 0;
        for (std::size_t t = 0; t < grid->TrianglesCount(); ++t) {
            if (stopped && t % kStopStride == kStopStride - 1 && stopped())
                return nullptr;
            if (grid->GetTriangleIndex(t, i0, i1, i2))
                indices.insert(indices.end(), {i0 + base, i1 + base, i2 + base});
        }
        // With base 100, the quadrangle 0, 1, 2, 3 becomes 100, 101, 102 and 100, 102, 103. One
        // with an index of n or more is dropped, as it would reach into the next grid's points or
        // past the end.
        for (std::size_t q = 0; q < grid->QuadranglesCount(); ++q)
            if (grid->GetQuadrangleIndex(q, i0, i1, i2, i3) && std::max({i0, i1, i2, i3}) < n)
                indices.insert(indices.end(), {i0 + base, i1 + base, i2 + base, i0 + base, i2 + base, i3 + base});
        pointBase += n;
    }
    return arrays;
}

// Uses up `prepared`: its arrays are moved out while source and gridCount stay, so the same object
// must not be passed again. It may also delete defaultMaterial, when the geometry did not have it
// before, no grid took it and it reports itself unused.
void lyr_ConvertKernelMesh(const MbMesh& mesh, MeshGeometry& geometry, Material* defaultMaterial,
                           VertexsData& points, KernelPrimitiveMaps& maps,
                           const std::function<Material*(const MbAttributeContainer&)>& gridMaterial,
                           KernelMeshArrays* prepared)
{
    geometry.SetUseGlobalIdentifier(1);
    bool defaultUsed = defaultMaterial == nullptr || geometry.HasMaterialById(defaultMaterial->GetUniqueKey());

    std::shared_ptr<KernelMeshArrays> madeHere;
    // Arrays of another mesh or grid count would make gridIndices[g] wrong, so new ones are made.
    // No stop callback is passed, hence the result is not null.
    if (prepared == nullptr || prepared->source != &mesh || prepared->gridCount != mesh.GridsCount()) {
        madeHere = lyr_PrepareKernelMesh(mesh);
        prepared = madeHere.get();
    }
    // The grids without a colour of their own share one group, whose index list is reserved.
    std::size_t sharedIndices = 0;
    for (std::size_t g = 0; g < mesh.GridsCount(); ++g)
        if (const MbGrid* grid = mesh.GetGrid(g); grid && grid->GetSimpleAttribute(at_Color) == nullptr)
            sharedIndices += prepared->gridIndices[g].size();
    bool sharedReserved = false;
    for (std::size_t g = 0; g < mesh.GridsCount(); ++g) {
        const MbGrid* grid = mesh.GetGrid(g);
        if (grid == nullptr)
            continue;
        Material* material = defaultMaterial;
        bool ownMaterial = false;
        if (grid->GetSimpleAttribute(at_Color) != nullptr) {
            // The callback is asked first, then the grid's own attributes. If both give nothing,
            // the grid keeps the default material.
            Material* fromGrid = gridMaterial ? gridMaterial(*grid) : nullptr;
            if (fromGrid == nullptr)
                fromGrid = lyr_MaterialFromAttributes(*grid, true);
            if (fromGrid != nullptr) {
                material = fromGrid;
                ownMaterial = true;
            }
        }

        std::vector<unsigned>& indices = prepared->gridIndices[g];
        if (indices.empty()) {
            // No list was added, so a fresh material has no owner and is deleted here. The test
            // spares one from gridMaterial that is already in use.
            if (ownMaterial && material->IsMaterialUnused())
                delete material;
            continue;
        }
        const std::size_t added = indices.size();
        const unsigned id = geometry.lyr_d().AddTriangleList(material, std::move(indices));
        if (!ownMaterial) {
            defaultUsed = true;
            if (!sharedReserved) {
                sharedReserved = true;
                MeshGeometryPrivate& d = geometry.lyr_d();
                const NodeKey key = material ? material->GetUniqueKey() : d.m_defaultMaterialKey;
                // With shared grids of 300, 600 and 900 indices, room for 1500 more is reserved
                // after the first. A grid whose colour gave no material lands here uncounted, so
                // the subtraction is guarded against wrapping.
                const std::size_t more = sharedIndices > added ? sharedIndices - added : 0;
                d.ReserveIndices(0, key, Triangles, more);
            }
        }
        // A moved-from vector may still hold memory; the swap frees each grid's list before the
        // next one is added.
        std::vector<unsigned>().swap(indices);
        lyr_RecordPrimitive(maps, kKindGrid, id, grid->GetPrimitiveName());
    }
    // defaultUsed starts true for a null default, so the pointer is not null when it is followed
    // here.
    if (!defaultUsed && defaultMaterial->IsMaterialUnused())
        delete defaultMaterial;
    if (!prepared->positions.empty()) {
        geometry.AddVertices(std::move(prepared->positions));
        geometry.AddNormals(std::move(prepared->normals));
    }

    std::vector<float> line;
    for (std::size_t i = 0; i < mesh.PolygonsCount(); ++i) {
        const MbPolygon3D* polygon = mesh.GetPolygon(i);
        // A skipped polygon gets neither a line group nor a map entry.
        if (polygon == nullptr || !polygon->IsVisible())
            continue;
        line.clear();
        line.reserve(3 * polygon->Count());
        for (const MbCartPoint3D& p : polygon->Points())
            line.insert(line.end(), {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
        const unsigned id = geometry.AddPoligonGroup(line);
        lyr_RecordPrimitive(maps, kKindPolygon, id, polygon->GetPrimitiveName());
    }
    geometry.SetLineWidth(kKernelWireWidth);
    geometry.SetWireframeColor(Color(0, 0, 0, 255).GetLight(kKernelWireLight));

    for (std::size_t i = 0; i < mesh.ApexCount(); ++i) {
        const MbApex3D* apex = mesh.GetApex(i);
        if (apex == nullptr)
            continue;
        const MbCartPoint3D& p = apex->GetPoint();
        // Drawn before the point is added, because the point and both map entries must carry the
        // same id.
        const auto id = static_cast<unsigned>(lyr_NextPolygonGroupId());
        points.AddPoint(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), id);
        lyr_RecordPrimitive(maps, kKindApex, id, apex->GetPrimitiveName());
    }
}

} // namespace LYR

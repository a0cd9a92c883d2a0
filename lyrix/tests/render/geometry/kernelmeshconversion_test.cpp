/*
 * Builds small kernel meshes by hand and checks what lyr_ConvertKernelMesh makes of them: triangle
 * groups, polylines, points and the maps between kernel names and geometry ids. Three tests share
 * the mesh of MakeKernelMesh and run it through Convert, which fills a Converted and notes the
 * group ids by which the tests then look up materials, indices and map entries. One test converts
 * a mesh without grids, and the last one calls lyr_MaterialFromAttributes directly with a table of
 * colours and factors.
 */
#include "corelib/kernel/lyr_color.h"
#include "kernel_mesh_test_util.h"
#include "render/geometry/lyr_kernelmeshconversion_p.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "render/geometry/lyr_vertexsdata_p.h"
#include "rendering/lyr_material.h"

#include <zyn/attribute_kinds.h>
#include <zyn/mesh.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace LYR;

namespace {

using Indices = std::vector<unsigned>;

// Names given to the kernel primitives below. They are distinct, so a map entry can be traced to
// one name; a name that two grids share is shared on purpose.
constexpr unsigned kGridA = 0xA1;
constexpr unsigned kGridColoured = 0xB2;
constexpr unsigned kGridNoTriangles = 0xD4;
constexpr unsigned kShownEdge = 0x51;
constexpr unsigned kSeamEdge = 0x52;
constexpr unsigned kApex = 0x61;

// Four grids: plain (with a triangle the kernel rejects), coloured with a quadrangle, a
// second grid under the first one's name, one without triangles; a shown and a hidden
// edge; one apex.
std::unique_ptr<MbMesh> MakeKernelMesh()
{
    auto mesh = std::make_unique<MbMesh>(false);
    MbGrid& a = mesh->AddGrid();
    a.SetPrimitiveName(kGridA);
    test::AddGridPoints(a, 3, 0.0f);
    a.AddTriangle(0, 1, 2);
    // Index 7 is beyond the grid's three points, so the kernel refuses this triangle and grid A
    // contributes just 0, 1, 2.
    a.AddTriangle(0, 1, 7);

    MbGrid& b = mesh->AddGrid();
    b.SetPrimitiveName(kGridColoured);
    test::AddGridPoints(b, 4, 1.0f);
    b.AddQuadrangle(0, 1, 2, 3);
    // The lowest byte is red: 0x332211 gives red 0x11 = 17, green 0x22 = 34 and blue 0x33 = 51.
    b.AddAttribute(new MbColorAttribute(0x332211));
    // The arguments are the factors for ambient 0.5, diffuse 1 and specular 2, then shininess 30,
    // opacity 0.25 and an emission factor of 0.
    b.AddAttribute(new MbVisualAttribute(0.5f, 1.0f, 2.0f, 30.0f, 0.25f, 0.0f));

    MbGrid& c = mesh->AddGrid();
    c.SetPrimitiveName(kGridA);
    test::AddGridPoints(c, 3, 2.0f);
    // Wound the other way round from grid A, so that its part of the shared index list can be
    // recognised: with seven points before it, 2, 1, 0 becomes 9, 8, 7.
    c.AddTriangle(2, 1, 0);

    MbGrid& d = mesh->AddGrid();
    d.SetPrimitiveName(kGridNoTriangles);
    // These two points belong to no triangle, yet they still count in the converted position
    // array.
    test::AddGridPoints(d, 2, 3.0f);

    MbPolygon3D& shown = mesh->AddPolygon();
    shown.SetPrimitiveName(kShownEdge);
    shown.AddPoint(MbCartPoint3D(0, 0, 0));
    shown.AddPoint(MbCartPoint3D(1, 0, 0));
    MbPolygon3D& seam = mesh->AddPolygon();
    seam.SetPrimitiveName(kSeamEdge);
    seam.AddPoint(MbCartPoint3D(0, 1, 0));
    seam.AddPoint(MbCartPoint3D(1, 1, 0));
    // Visibility is what sets this edge apart from the one above: it must give neither a polyline
    // nor a map entry.
    seam.SetVisible(false);

    mesh->AddApex(MbCartPoint3D(1, 2, 3))->SetPrimitiveName(kApex);
    return mesh;
}

// Collects the outputs of one conversion. The three group ids stay 0 unless the conversion yields
// exactly three groups.
struct Converted {
    MeshGeometry geometry;
    VertexsData points;
    KernelPrimitiveMaps maps;
    unsigned gridA = 0;
    unsigned gridColoured = 0;
    unsigned gridLater = 0;
};

void Convert(Converted& out, const MbMesh& mesh)
{
    // The null argument stands for no default material supplied, so the converter has to provide
    // one for the plain grids itself.
    lyr_ConvertKernelMesh(mesh, out.geometry, nullptr, out.points, out.maps);
    const std::set<unsigned> idSet = out.geometry.GetArrayIDsPrimitives();
    const std::vector<unsigned> ids(idSet.begin(), idSet.end());
    // Level-0 ids grow in the order the groups were added.
    if (ids.size() == 3) {
        // A std::set iterates in ascending order, so the positions here match the order of the
        // grids in the mesh: A, coloured, then the second grid named kGridA. The size check keeps
        // the indexing in range.
        out.gridA = ids[0];
        out.gridColoured = ids[1];
        out.gridLater = ids[2];
    }
    out.geometry.CloseMesh();
}

// The material's opacity lives in its colours' alpha, so colours compare by red, green, blue.
std::string Rgb(const Color& c)
{
    return std::to_string(c.GetRed()) + " " + std::to_string(c.GetGreen()) + " " + std::to_string(c.GetBlue());
}

// Index lists are kept per material and not per group, so the lookup goes from the group to its
// material and from there to the key. Groups that share a material therefore return the same
// joined list. A group without a material gives an empty list.
Indices GroupIndices(const MeshGeometry& geometry, unsigned groupId)
{
    const Material* material = geometry.GetMaterialPrimitiveById(groupId, 0);
    return material == nullptr ? Indices{} : geometry.GetTriIndices(0, material->GetUniqueKey());
}

TEST(KernelMeshConversionTest, GridsBecomeOneGroupEachWithIndicesOffsetByEarlierGrids)
{
    const auto mesh = MakeKernelMesh();
    Converted c;
    Convert(c, *mesh);

    ASSERT_EQ(c.geometry.GetArrayIDsPrimitives().size(), 3u) << "the grid without triangles makes no group";
    EXPECT_EQ(c.geometry.GetPositions().size(), 3u * (3 + 4 + 3 + 2)) << "every grid's points, aligned";
    // Normals run parallel to positions, so points outside any triangle need theirs too, or later
    // grids would read the wrong ones.
    EXPECT_EQ(c.geometry.GetNormals().size(), c.geometry.GetPositions().size());
    // The plain grids share the default material, so their lists sit under one key.
    EXPECT_EQ(GroupIndices(c.geometry, c.gridA), (Indices{0, 1, 2, 9, 8, 7}));
    // The quadrangle 0, 1, 2, 3 is split along its 0-2 diagonal into 0, 1, 2 and 0, 2, 3. Grid A's
    // three points come first, which shifts the indices by 3.
    EXPECT_EQ(GroupIndices(c.geometry, c.gridColoured), (Indices{3, 4, 5, 3, 5, 6}));
    // Float 3 * 7 + 2 = 23 is the z of point 7, and 2.0 is the height at which the third grid was
    // made.
    EXPECT_EQ(c.geometry.GetPositions()[3 * 7 + 2], 2.0f) << "third grid starts after 3 + 4 points";
}

TEST(KernelMeshConversionTest, MapsBothWays)
{
    const auto mesh = MakeKernelMesh();
    Converted c;
    Convert(c, *mesh);
    ASSERT_EQ(c.points.GetPointCount(), 1);
    const unsigned apexId = c.points.GetGroupIds().at(0);
    const std::vector<unsigned> polylines = c.geometry.GetPolylineGroupIds();
    ASSERT_EQ(polylines.size(), 1u) << "the hidden edge gives no polyline";

    // The value a failed lookup returns: kind 0 with all id bits set, as checked after the loop.
    const MeshPrimitiveInfo none{};
    struct Row {
        const char* name;
        MeshPrimitiveInfo actual;
        MeshPrimitiveInfo expected;
    };
    // Kinds are 3 for grids and groups, 2 for edges and polylines, 1 for apexes and points. The
    // two grids named kGridA show where the directions differ: both groups lead back to that name,
    // but the name holds a single entry and leads to the later group.
    const Row rows[] = {
        {"group to grid", c.maps.QueryKernel(c.gridA), {3, kGridA}},
        {"coloured group to grid", c.maps.QueryKernel(c.gridColoured), {3, kGridColoured}},
        {"later grid with the same name", c.maps.QueryKernel(c.gridLater), {3, kGridA}},
        {"shared grid name keeps the later group", c.maps.QueryGeometry(kGridA), {3, c.gridLater}},
        {"grid to group", c.maps.QueryGeometry(kGridColoured), {3, c.gridColoured}},
        {"grid without triangles", c.maps.QueryGeometry(kGridNoTriangles), none},
        {"edge to polyline", c.maps.QueryGeometry(kShownEdge), {2, polylines[0]}},
        {"polyline to edge", c.maps.QueryKernel(polylines[0]), {2, kShownEdge}},
        {"hidden edge", c.maps.QueryGeometry(kSeamEdge), none},
        {"apex to point", c.maps.QueryGeometry(kApex), {1, apexId}},
        {"point to apex", c.maps.QueryKernel(apexId), {1, kApex}},
        {"unknown id", c.maps.QueryKernel(0x12345), none},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.name;
    EXPECT_EQ(none.id, 0xFFFFFFFFu);
    EXPECT_EQ(none.kind, 0);

    EXPECT_EQ(c.points.GetPositionsData(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // The same apex was found in the table above, so an empty answer now is due to Clear.
    c.maps.Clear();
    EXPECT_EQ(c.maps.QueryGeometry(kApex), none);
}

TEST(KernelMeshConversionTest, ColouredGridGetsItsOwnMaterial)
{
    const auto mesh = MakeKernelMesh();
    Converted c;
    Convert(c, *mesh);
    const Material* coloured = c.geometry.GetMaterialPrimitiveById(c.gridColoured, 0);
    const Material* plain = c.geometry.GetMaterialPrimitiveById(c.gridA, 0);
    ASSERT_NE(coloured, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(coloured, plain);
    EXPECT_EQ(Rgb(coloured->GetDiffuse()), "17 34 51") << "red is the lowest byte";
    // Half of 17, 34 and 51 is 8.5, 17 and 25.5; the fractions are cut off, not rounded.
    EXPECT_EQ(Rgb(coloured->GetAmbient()), "8 17 25") << "factor 0.5 truncated";
    EXPECT_EQ(Rgb(coloured->GetSpecular()), "34 68 102");
    EXPECT_EQ(Rgb(coloured->GetEmission()), "0 0 0");
    // The tolerance is finer than a colour step of 1/255, so an opacity rounded to 8 bits (64/255,
    // about 0.251) would fail.
    EXPECT_NEAR(coloured->GetOpacity(), 0.25, 1e-4);
    EXPECT_EQ(*plain, Material());
}

TEST(KernelMeshConversionTest, MeshWithoutGridsGivesPolylinesAndPointsOnly)
{
    MbMesh mesh(false);
    MbPolygon3D& edge = mesh.AddPolygon();
    edge.SetPrimitiveName(kShownEdge);
    edge.AddPoint(MbCartPoint3D(0, 0, 0));
    edge.AddPoint(MbCartPoint3D(0, 0, 5));
    mesh.AddApex(MbCartPoint3D(0, 0, 0))->SetPrimitiveName(kApex);
    MeshGeometry geometry;
    VertexsData points;
    KernelPrimitiveMaps maps;
    // Ownership passes to the converter. With no grid to use the material it is deleted during the
    // call, so the pointer must not be touched afterwards.
    Material* unused = new Material;
    lyr_ConvertKernelMesh(mesh, geometry, unused, points, maps); // an unused default is deleted

    EXPECT_TRUE(geometry.GetPositions().empty());
    EXPECT_EQ(geometry.GetPolylineCount(), 1);
    EXPECT_EQ(points.GetPointCount(), 1);
    EXPECT_EQ(maps.QueryGeometry(kShownEdge).kind, 2);
}

TEST(KernelMeshConversionTest, MaterialFromAttributes)
{
    // One row gives the attributes to attach, the flag passed on as noneWithout and the material
    // expected. With the flag set, an object without attributes yields null; with it clear, a
    // default material.
    struct Row {
        const char* name;
        bool colour;
        std::uint32_t rgb;
        bool visual;
        float factor;
        bool noneWithout;
        bool expectMaterial;
        Color diffuse;
        Color ambient;
        float shininess;
        double opacity;
    };
    const Material plain;
    // The limits in numbers: 0x80FF01 is red 1, green 255, blue 128, and doubled it gives 2, 510
    // and 256, of which the last two stop at 255. A factor of -1 turns 128 into -128, which stops
    // at 0.
    const Row rows[] = {
        {"nothing, none asked", false, 0, false, 0, true, false, {}, {}, 0, 0},
        {"nothing gives a default", false, 0, false, 0, false, true, plain.GetDiffuse(), plain.GetAmbient(),
         plain.GetShininess(), plain.GetOpacity()},
        {"colour only", true, 0x0000FF, false, 0, true, true, Color(255, 0, 0, 255),
         Material(Color(255, 0, 0, 255)).GetAmbient(), plain.GetShininess(), plain.GetOpacity()},
        {"factors truncate", true, 0x332211, true, 0.5f, true, true, Color(8, 17, 25, 255), Color(8, 17, 25, 255),
         40.0f, 0.5},
        {"factors above one stop at 255", true, 0x80FF01, true, 2.0f, true, true, Color(2, 255, 255, 255),
         Color(2, 255, 255, 255), 40.0f, 0.5},
        {"negative factors give zero", true, 0x808080, true, -1.0f, true, true, Color(0, 0, 0, 255),
         Color(0, 0, 0, 255), 40.0f, 0.5},
        {"visual without colour keeps default colours", false, 0, true, 0.5f, true, true, plain.GetDiffuse(),
         plain.GetAmbient(), 40.0f, 0.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The mesh has no geometry here; it just carries the attributes.
        MbMesh holder(false);
        if (row.colour)
            holder.AddAttribute(new MbColorAttribute(row.rgb));
        if (row.visual)
            holder.AddAttribute(new MbVisualAttribute(row.factor, row.factor, row.factor, 40.0f, 0.5f, row.factor));
        // The caller owns the returned material, so the smart pointer frees it at the end of the
        // row.
        std::unique_ptr<Material> material(lyr_MaterialFromAttributes(holder, row.noneWithout));
        ASSERT_EQ(material != nullptr, row.expectMaterial);
        if (!material)
            continue;
        EXPECT_EQ(Rgb(material->GetDiffuse()), Rgb(row.diffuse));
        EXPECT_EQ(Rgb(material->GetAmbient()), Rgb(row.ambient));
        EXPECT_FLOAT_EQ(material->GetShininess(), row.shininess);
        EXPECT_NEAR(material->GetOpacity(), row.opacity, 1e-4);
        // The row's factor was passed for ambient, diffuse, specular and emission alike, so the
        // diffuse colour is also the right answer for the other two. Without both attributes the
        // table holds no expectation for them.
        if (row.visual && row.colour) {
            EXPECT_EQ(Rgb(material->GetSpecular()), Rgb(row.diffuse));
            EXPECT_EQ(Rgb(material->GetEmission()), Rgb(row.diffuse));
        }
    }
}

} // namespace

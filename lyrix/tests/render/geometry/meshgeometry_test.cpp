/*
 * Exercises a triangle mesh from filling to closing, querying and changing, and then its vertex
 * store on its own. The usual path adds vertices and normals, adds index lists per level of detail
 * with level 0 last, and calls CloseMesh, after which the per-material index queries are read.
 * Passing a null material lets the mesh supply one, which OnlyMaterial then finds. Refused calls
 * are checked by comparing the text of the failed condition, so rewording a condition in the
 * engine breaks these tests.
 */
#include "../../corelib/nodes/scene_test_support.h"
#include "geometry_test_support.h"

#include "corelib/global/lyr_uniqueid.h"
#include "render/geometry/lyr_meshdata.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "render/geometry/lyr_meshgeometry_p.h"
#include "rendering/lyr_material.h"

#include <gtest/gtest.h>

#include <random>

using namespace LYR;
using LYR::test::FailedCondition;

namespace {

using Indices = std::vector<unsigned>;

Indices ToVector(const std::list<unsigned>& l)
{
    return Indices(l.begin(), l.end());
}

std::list<unsigned> L(std::initializer_list<unsigned> v)
{
    return std::list<unsigned>(v);
}

// Returns the first material key, or a default key for a mesh without materials. It does not check
// that there is just one, so it suits meshes whose lists all use the same material.
NodeKey OnlyMaterial(const MeshGeometry& m)
{
    const auto ids = m.GetMaterialIds();
    return ids.empty() ? NodeKey() : ids.front();
}

// A closed unit cube of 12 triangles, outward or inward.
void FillUnitCube(MeshGeometry& m, bool outward)
{
    // Corners 0 to 3 run counter-clockwise round the bottom at z = 0, seen from above, and 4 to 7
    // repeat them at z = 1.
    m.AddVertices({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1});
    // Zero normals keep the counts matched and leave the winding as the sole source of the
    // volume's sign.
    m.AddNormals(std::vector<float>(24, 0.0f));
    // Outward winding: triangle 0, 2, 1 has edges (1, 1, 0) and (1, 0, 0), whose cross product is
    // (0, 0, -1), pointing down and out of the cube.
    std::list<unsigned> t = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                             1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    if (!outward) {
        std::vector<unsigned> v(t.begin(), t.end());
        // Swapping the last two corners reverses each triangle without changing its shape: 0, 2, 1
        // becomes 0, 1, 2 and faces up into the cube.
        for (std::size_t i = 0; i < v.size(); i += 3)
            std::swap(v[i + 1], v[i + 2]);
        t.assign(v.begin(), v.end());
    }
    (void)m.AddTriangles(Triangles, nullptr, t, 0, 0.0);
    m.CloseMesh();
}

TEST(MeshGeometryTest, OneTriangleFilledAndClosed)
{
    MeshGeometry m;
    m.AddVertices({0, 0, 0, 1, 0, 0, 0, 1, 0});
    m.AddNormals({0, 0, 1, 0, 0, 1, 0, 0, 1});
    // This call uses up a number itself, so the list added next must get exactly one more.
    // Anything that draws another group id between the two calls breaks the check.
    const unsigned before = static_cast<unsigned>(lyr_NextPolygonGroupId());
    const unsigned id = m.AddTriangles(Triangles, nullptr, L({0, 1, 2}), 0, 0.0);
    m.CloseMesh();
    EXPECT_EQ(id, before + 1);
    EXPECT_EQ(m.GetVertexCount(), 3u);
    EXPECT_EQ(m.GetNormalCount(), 3u);
    EXPECT_EQ(m.GetLevelsDetail(), 1u);
    EXPECT_EQ(m.GetFaceCount(0), 1u);
    // Asserted rather than expected, because the following queries rely on OnlyMaterial finding a
    // real key.
    ASSERT_EQ(m.GetMaterialCount(), 1u);
    EXPECT_EQ(m.GetTriIndices(0, OnlyMaterial(m)), (Indices{0, 1, 2}));
    EXPECT_EQ(m.GetArrayIDsPrimitives(), std::set<unsigned>{id});
    EXPECT_EQ(m.GetMaterialPrimitiveById(id, 0), m.GetHeadMaterial());
}

TEST(MeshGeometryTest, VertexCountsAddUp)
{
    MeshGeometry m;
    m.AddVertices(std::vector<float>(6, 0.0f));
    m.AddVertices(std::vector<float>(3, 0.0f));
    // Counts are in vertices, not floats: 6 + 3 = 9 floats make 3 vertices.
    EXPECT_EQ(m.GetVertexCount(), 3u);
    // Taken over by an empty mesh, appended after that; copies and moves alike.
    MeshGeometry n;
    // A named constant vector goes in between two temporaries, so copying and moving are both
    // tried on a mesh that already holds data.
    const std::vector<float> kept{7, 8, 9};
    n.AddNormals(std::vector<float>{1, 2, 3});
    n.AddNormals(kept);
    n.AddNormals(std::vector<float>{4, 5, 6});
    EXPECT_EQ(*n.lyr_d().m_pMeshData->GetNormalsData(), (std::vector<float>{1, 2, 3, 7, 8, 9, 4, 5, 6}));
    EXPECT_EQ(kept.size(), 3u);
}

// Three kinds added under one material share a single index array after closing, in the order
// triangles, strips, fans. Offsets into that array are what a draw of one kind needs.
TEST(MeshGeometryTest, KindsLieBackToBackAfterClosing)
{
    MeshGeometry m;
    auto* mat = new Material;
    m.AddVertices(std::vector<float>(18, 0.0f));
    (void)m.AddTriangles(Triangles, mat, L({0, 1, 2}), 0, 0.0);
    (void)m.AddTriangles(TriangleStrip, mat, L({2, 1, 3}), 0, 0.0);
    (void)m.AddTriangles(TriangleFan, mat, L({0, 2, 4, 5}), 0, 0.0);
    m.CloseMesh();
    const NodeKey k = mat->GetUniqueKey();
    EXPECT_EQ(m.GetMeshData()->GetIndices(0), (Indices{0, 1, 2, 2, 1, 3, 0, 2, 4, 5}));
    // Start offsets count indices: the strip begins after the 3 triangle indices.
    EXPECT_EQ(m.GetStartOffsets(0, k, TriangleStrip), Indices{3});
    // Draw offsets are in bytes, so index 3 becomes 3 · 4 = 12 and the fan's index 6 becomes 24.
    EXPECT_EQ(m.GetDrawOffsets(0, k, TriangleStrip), Indices{12});
    EXPECT_EQ(m.GetStartOffsets(0, k, TriangleFan), Indices{6});
    EXPECT_EQ(m.GetDrawOffsets(0, k, TriangleFan), Indices{24});
    // A triangle list gives a third of its indices as faces, a strip or fan its length minus two:
    // 3 / 3, 3 - 2 and 4 - 2.
    EXPECT_EQ(m.GetFaceCount(0), 1u + 1u + 2u);
}

TEST(MeshGeometryTest, ConversionCasesAndCounts)
{
    struct Row {
        const char* name;
        TypeTriangulation type;
        std::list<unsigned> list;
        Indices triangles;
        unsigned faces;
    };
    // Lists of one or two indices must give no triangles and a count of zero. An unsigned "length
    // minus two" would wrap round for the single index.
    const Row rows[] = {
        {"strip of five", TriangleStrip, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 2, 1, 4, 2, 3}, 3},
        {"fan of four", TriangleFan, {0, 1, 2, 3}, {0, 1, 2, 0, 2, 3}, 2},
        {"strip of two", TriangleStrip, {0, 1}, {}, 0},
        {"strip of one", TriangleStrip, {0}, {}, 0},
        {"fan of two", TriangleFan, {0, 1}, {}, 0},
    };
    for (const Row& row : rows) {
        MeshGeometry m;
        m.AddVertices(std::vector<float>(15, 0.0f));
        (void)m.AddTriangles(row.type, nullptr, row.list, 0, 0.0);
        m.CloseMesh();
        EXPECT_EQ(ToVector(m.GetSimilarTriStripsFansIndex(0, OnlyMaterial(m))), row.triangles) << row.name;
        EXPECT_EQ(m.GetFaceCount(0), row.faces) << row.name;
    }
}

// Despite its name, GetTriangleCount returns the number of indices: 3 + 6 = 9 for three triangles.
// Both lists came with a null material and end up under the same one, joined in the order added.
TEST(MeshGeometryTest, TriangleCountCountsIndices)
{
    MeshGeometry m;
    m.AddVertices(std::vector<float>(27, 0.0f));
    (void)m.AddTriangles(Triangles, nullptr, L({0, 1, 2}), 0, 0.0);
    (void)m.AddTriangles(Triangles, nullptr, L({3, 4, 5, 6, 7, 8}), 0, 0.0);
    m.CloseMesh();
    EXPECT_EQ(m.GetTriangleCount(0, OnlyMaterial(m)), 9u);
    EXPECT_EQ(m.GetTriIndices(0, OnlyMaterial(m)), (Indices{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// Brute force: the triangles OpenGL draws for a strip or fan, each from its newest vertex.
Indices Reference(TypeTriangulation type, const Indices& s)
{
    Indices out;
    // Starting at the third index means shorter lists yield nothing.
    for (std::size_t i = 2; i < s.size(); ++i) {
        if (type == TriangleFan) {
            out.insert(out.end(), {s[0], s[i - 1], s[i]});
            continue;
        }
        const unsigned a = s[i - 2], b = s[i - 1], c = s[i];
        // GL: even triangles (a, b, c), odd ones (b, a, c); rotated to start at c.
        if ((i - 2) % 2 == 0) {
            // The first triangle keeps its order, while later even ones start at their newest
            // vertex. In the strip 0, 1, 2, 3, 4 the triangle at i = 4 is 4, 2, 3. Rotation keeps
            // the winding, but the comparison is index by index, so the starting corner matters
            // too.
            const Indices t = i == 2 ? Indices{a, b, c} : Indices{c, a, b};
            out.insert(out.end(), t.begin(), t.end());
        } else
            out.insert(out.end(), {c, b, a});
    }
    return out;
}

TEST(MeshGeometryTest, StripAndFanConversionMatchBruteForceOnRandomLists)
{
    // A fixed seed gives the same lists on each run, so a reported round number can be reproduced.
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        const TypeTriangulation type = round % 2 ? TriangleFan : TriangleStrip;
        // Lengths run from 1 to 20, which includes lists too short for a triangle.
        Indices list(1 + rng() % 20);
        // With 50 possible values indices often repeat. The reference keeps such degenerate
        // triangles, so the converters must not drop them.
        for (unsigned& i : list)
            i = rng() % 50;
        std::list<unsigned> out;
        if (type == TriangleFan)
            lyr_AppendFanTriangles(list.data(), list.size(), out);
        else
            lyr_AppendStripTriangles(list.data(), list.size(), out);
        EXPECT_EQ(ToVector(out), Reference(type, list)) << "round " << round;
    }
}

TEST(MeshGeometryTest, LevelsAboveZeroComeFirst)
{
    MeshGeometry m;
    m.AddVertices(std::vector<float>(12, 0.0f));
    // A list for a level above zero gives 0 instead of a group id. The id set checked further down
    // therefore holds just the id of the level 0 list.
    EXPECT_EQ(m.AddTriangles(Triangles, nullptr, L({0, 1, 2}), 1, 0.1), 0u);
    (void)m.AddTriangles(Triangles, nullptr, L({0, 1, 3}), 2, 0.01);
    const unsigned id = m.AddTriangles(Triangles, nullptr, L({1, 2, 3, 0, 1, 2}), 0, 0.001);
    m.CloseMesh();
    EXPECT_EQ(m.GetLevelsDetail(), 3u);
    // Level 0 was added last yet is read first, with 0.001, and the coarser levels follow in the
    // order they were added.
    EXPECT_DOUBLE_EQ(m.GetAccuracyLevelOfDetail(0), 0.001);
    EXPECT_DOUBLE_EQ(m.GetAccuracyLevelOfDetail(1), 0.1);
    EXPECT_DOUBLE_EQ(m.GetAccuracyLevelOfDetail(2), 0.01);
    EXPECT_EQ(m.GetFaceCount(0), 2u);
    EXPECT_EQ(m.GetFaceCount(1), 1u);
    EXPECT_EQ(m.GetTriIndices(2, OnlyMaterial(m)), (Indices{0, 1, 3}));
    EXPECT_EQ(m.GetArrayIDsPrimitives(), std::set<unsigned>{id});
    EXPECT_TRUE(m.IsExistLevelOfDetail(2));
    EXPECT_FALSE(m.IsExistLevelOfDetail(3));
    EXPECT_EQ(FailedCondition([&] { (void)m.GetAccuracyLevelOfDetail(3); }), "IsExistLevelOfDetail(lod)");

    struct Row {
        int percent;
        unsigned level;
    };
    // With three levels the rows fit percent · 3 / 100 in whole numbers, held within 0 to 2: 33
    // gives 0, 34 gives 1, 67 gives 2. Without the upper limit, 100 percent would name level 3,
    // which does not exist.
    for (const Row row : {Row{-5, 0}, Row{0, 0}, Row{1, 0}, Row{33, 0}, Row{34, 1}, Row{66, 1}, Row{67, 2},
                          Row{100, 2}, Row{400, 2}}) {
        m.SetLevelDetail(row.percent);
        EXPECT_EQ(m.GetCurrentLevelDetail(), row.level) << row.percent;
    }
    // With no levels there is no last index to limit to, and the current level has to stay 0.
    MeshGeometry none;
    none.SetLevelDetail(50);
    EXPECT_EQ(none.GetCurrentLevelDetail(), 0u);
}

// The volume is signed by the winding: the same cube gives 1 when its triangles face outward and
// -1 when they face inward.
TEST(MeshGeometryTest, VolumeOfTheUnitCube)
{
    MeshGeometry out, in, empty;
    FillUnitCube(out, true);
    FillUnitCube(in, false);
    EXPECT_DOUBLE_EQ(out.GetVolume(), 1.0);
    EXPECT_DOUBLE_EQ(in.GetVolume(), -1.0);
    EXPECT_DOUBLE_EQ(empty.GetVolume(), 0.0);
}

TEST(MeshGeometryTest, ReplaceMaterialMovesEveryLevel)
{
    MeshGeometry m;
    auto* first = new Material;
    m.AddVertices(std::vector<float>(9, 0.0f));
    (void)m.AddTriangles(Triangles, first, L({0, 1, 2}), 1, 0.1);
    const unsigned id = m.AddTriangles(Triangles, first, L({0, 1, 2}), 0, 0.0);
    m.CloseMesh();
    // Replacing a material by itself is allowed, although its key is already in the mesh.
    m.ReplaceMaterial(first->GetUniqueKey(), first);
    EXPECT_EQ(m.GetHeadMaterial(), first);
    auto* second = new Material;
    // The key is taken before the swap, because the later checks need it once the mesh no longer
    // lists this material.
    const NodeKey oldKey = first->GetUniqueKey();
    m.ReplaceMaterial(oldKey, second);
    EXPECT_EQ(m.GetMaterialCount(), 1u);
    EXPECT_EQ(m.GetMaterialPrimitiveById(id, 0), second);
    EXPECT_TRUE(m.LevelOfDetailIncludesMaterial(1, second->GetUniqueKey()));
    EXPECT_FALSE(m.LevelOfDetailIncludesMaterial(0, oldKey));
    auto* third = new Material;
    m.AddMaterial(third);
    // The new material must not be in the mesh already under another key, so two existing
    // materials can't be merged this way.
    EXPECT_EQ(FailedCondition([&] { m.ReplaceMaterial(second->GetUniqueKey(), third); }),
              "!HasMaterialById(pMat->GetUniqueKey()) || (pMat->GetUniqueKey() == oldId)");
    EXPECT_EQ(FailedCondition([&] { m.ReplaceMaterial(oldKey, third); }), "HasMaterialById(oldId)");
}

TEST(MeshGeometryTest, ReverseNormalsTwiceRestoresThemBitForBit)
{
    MeshGeometry m;
    // The -0.0f entry shows whether the sign is really flipped: subtracting from zero twice would
    // bring it back as +0.0.
    const std::vector<float> normals = {0.1f, -0.2f, 0.3f, 1e-30f, -0.0f, 7.5f};
    m.AddVertices(std::vector<float>(6, 1.0f));
    m.AddNormals(normals);
    m.ReverseNormals();
    EXPECT_EQ(m.GetNormals()[0], -0.1f);
    m.ReverseNormals();
    const std::vector<float> back = m.GetNormals();
    ASSERT_EQ(back.size(), normals.size());
    // Bytes are compared because == treats -0.0 and 0.0 as equal.
    EXPECT_EQ(std::memcmp(back.data(), normals.data(), back.size() * sizeof(float)), 0);
}

TEST(MeshGeometryTest, ReverseNormalsWithBuffersOnBeforeTheFirstDrawKeepsThemInClientMemory)
{
    MeshGeometry m;
    m.AddVertices(std::vector<float>(3, 1.0f));
    m.AddNormals({0, 0, 1});
    (void)m.AddTriangles(Triangles, nullptr, L({0, 0, 0}), 0, 0.0);
    m.CloseMesh();
    // Buffers are requested but nothing has been drawn yet, so the reversal has to work on the
    // arrays still held by the mesh.
    m.SetUseVertexBufferObjects(true);
    EXPECT_NO_THROW(m.ReverseNormals());
    EXPECT_EQ(m.GetNormals(), (std::vector<float>{-0.0f, -0.0f, -1.0f}));
}

TEST(MeshGeometryTest, CloseTwiceAndBadListsChangeNothing)
{
    MeshGeometry m;
    m.AddVertices(std::vector<float>(9, 0.0f));
    // The empty list is refused before a level or a material is added, as the next two checks
    // confirm.
    EXPECT_EQ(FailedCondition([&] { (void)m.AddTriangles(Triangles, nullptr, std::list<unsigned>(), 0, 0.0); }),
              "!indexList.empty()");
    EXPECT_EQ(m.GetLevelsDetail(), 0u);
    EXPECT_EQ(m.GetMaterialCount(), 0u);
    // An unknown kind is reported through the return value, not through a failed condition, and
    // adds no level either.
    EXPECT_EQ(m.AddTriangles(static_cast<TypeTriangulation>(7), nullptr, L({0, 1, 2}), 0, 0.0),
              MeshGeometry::kNoId);
    EXPECT_EQ(m.GetLevelsDetail(), 0u);
    (void)m.AddTriangles(Triangles, nullptr, L({0, 1, 2}), 0, 0.0);
    m.CloseMesh();
    EXPECT_EQ(FailedCondition([&] { m.CloseMesh(); }), "!m_isCloseGroup");
    // The failed second close must not append the indices again.
    EXPECT_EQ(m.GetMeshData()->GetIndices(0), (Indices{0, 1, 2}));
}

// Closing needs at least one triangle list. Without it the vertices, the line group and the added
// material are all discarded.
TEST(MeshGeometryTest, ClosingWithoutListsClearsEverything)
{
    MeshGeometry m;
    m.AddVertices(std::vector<float>(9, 0.0f));
    (void)m.AddPoligonGroup({0, 0, 0, 1, 1, 1});
    m.AddMaterial(new Material);
    m.CloseMesh();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_TRUE(m.IsWireframeEmpty());
    EXPECT_EQ(m.GetMaterialCount(), 0u);
}

TEST(MeshGeometryTest, ClearMeshGeometryKeepsTheMaterialsAndClearDropsThem)
{
    MeshGeometry m;
    m.AddVertices(std::vector<float>(9, 0.0f));
    (void)m.AddTriangles(Triangles, nullptr, L({0, 1, 2}), 0, 0.0);
    m.CloseMesh();
    m.ClearMeshGeometry();
    m.AddVertices(std::vector<float>(9, 0.0f));
    (void)m.AddTriangles(Triangles, nullptr, L({0, 1, 2}), 0, 0.0);
    // The earlier material is kept but not taken up again for a null argument, so refilling makes
    // a second one. After Clear the count starts over at one.
    EXPECT_EQ(m.GetMaterialCount(), 2u);
    m.Clear();
    m.AddVertices(std::vector<float>(9, 0.0f));
    (void)m.AddTriangles(Triangles, nullptr, L({0, 1, 2}), 0, 0.0);
    EXPECT_EQ(m.GetMaterialCount(), 1u);
}

TEST(MeshGeometryTest, TransformWithFewerNormalsTransformsEveryPosition)
{
    MeshGeometry m;
    m.AddVertices({1, 0, 0, 0, 1, 0, 0, 0, 1});
    // One normal for three positions: a loop bounded by the normal count would leave the last two
    // points where they were.
    m.AddNormals({1, 0, 0});
    (void)m.AddTriangles(Triangles, nullptr, L({0, 1, 2}), 0, 0.0);
    m.CloseMesh();
    MbMatrix3D move;
    move.Move(0.0, 0.0, 5.0);
    move.Scale(2.0);
    m.TransformVerticesByMatrix(move);
    // Rows: scale first? Whatever the order, the last point moved and every point changed.
    const std::vector<float> p = m.GetPositions();
    ASSERT_EQ(p.size(), 9u);
    // The matrix library supplies the expected point, so the check holds for either order of move
    // and scale (7 or 12 for z).
    MbCartPoint3D expected(0.0, 0.0, 1.0);
    expected.Transform(move);
    EXPECT_FLOAT_EQ(p[8], static_cast<float>(expected.z));
    EXPECT_EQ(m.GetNormals().size(), 3u);
    // The scale by 2 must not reach the normal's length.
    EXPECT_NEAR(m.GetNormals()[0], 1.0f, 1e-6f);
    // The highest point before the transform stays the highest after it, so the box has to follow
    // the new positions.
    EXPECT_NEAR(m.GetBoundingBox().pmax.z, expected.z, 1e-5);
}

TEST(MeshGeometryTest, LevelExtractionRenumbersInOrderOfFirstUse)
{
    MeshGeometry m;
    m.SetObjectName("Part");
    std::vector<float> positions, normals;
    // Each vertex carries its own number in x and in the normal's z, which shows where an
    // extracted vertex came from.
    for (int i = 0; i < 10; ++i) {
        positions.insert(positions.end(), {float(i), 0.0f, 0.0f});
        normals.insert(normals.end(), {0.0f, 0.0f, float(i)});
    }
    m.AddVertices(positions);
    m.AddNormals(normals);
    m.AddColors(std::vector<float>(40, 1.0f));
    (void)m.AddTriangles(Triangles, nullptr, L({5, 7, 9}), 0, 0.0);
    m.CloseMesh();
    // The extracted mesh has no parent, so the caller owns it. Vertices 5, 7 and 9 become 0, 1 and
    // 2, and the colours stay behind.
    std::unique_ptr<MeshGeometry> lod(m.CreateMeshByIndexLod(0));
    EXPECT_EQ(lod->GetObjectName(), String("Part-LOD-0"));
    EXPECT_EQ(lod->GetVertexCount(), 3u);
    EXPECT_EQ(lod->GetTriIndices(0, OnlyMaterial(*lod)), (Indices{0, 1, 2}));
    EXPECT_EQ(lod->GetPositions(), (std::vector<float>{5, 0, 0, 7, 0, 0, 9, 0, 0}));
    EXPECT_TRUE(lod->GetMeshData()->GetColorsData()->empty());
    EXPECT_EQ(lod->GetParent(), nullptr);
    EXPECT_EQ(FailedCondition([&] { (void)m.CreateMeshByIndexLod(1); }),
              "d.m_pMeshData->GetLevelsDetail() > lodIndex");
    EXPECT_EQ(FailedCondition([&] { (void)m.CreateMeshFromByIndexLod(1); }), "levelsDetail > lodIndex");
}

TEST(MeshGeometryTest, ExtractionFromALevelKeepsTheFollowingOnes)
{
    MeshGeometry m;
    m.AddVertices(std::vector<float>(15, 0.0f));
    m.AddNormals(std::vector<float>(15, 0.0f));
    (void)m.AddTriangles(Triangles, nullptr, L({1, 2, 3}), 1, 0.1);
    (void)m.AddTriangles(Triangles, nullptr, L({2, 3, 4}), 2, 0.01);
    (void)m.AddTriangles(Triangles, nullptr, L({0, 1, 2}), 0, 0.5);
    m.CloseMesh();
    // Levels 1 and 2 become 0 and 1 and keep their accuracies, while the old level 0 is left out.
    std::unique_ptr<MeshGeometry> from(m.CreateMeshFromByIndexLod(1));
    EXPECT_EQ(from->GetLevelsDetail(), 2u);
    EXPECT_DOUBLE_EQ(from->GetAccuracyLevelOfDetail(0), 0.1);
    EXPECT_DOUBLE_EQ(from->GetAccuracyLevelOfDetail(1), 0.01);
    // Level 2 (vertices 2, 3, 4) was copied first, so it holds the first new numbers.
    EXPECT_EQ(from->GetTriIndices(1, OnlyMaterial(*from)), (Indices{0, 1, 2}));
    // Old vertices 2 and 3 are already numbered 0 and 1, so the list 1, 2, 3 gives only vertex 1 a
    // new number, 3.
    EXPECT_EQ(from->GetTriIndices(0, OnlyMaterial(*from)), (Indices{3, 0, 1}));
}

// ---- Vertex store ------------------------------------------------------------------

TEST(MeshDataTest, LevelsCountsAndFront)
{
    MeshData d;
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(d.GetLevelsDetail(), 0u);
    // Level 0 of an empty store reads as zero faces, whereas an index past the end of a filled
    // store fails its condition below.
    EXPECT_EQ(d.GetFaceCount(0), 0u);
    d.AddLevelDetail(0.1);
    d.AddLevelDetail(0.01);
    d.AddLevelDetail(0.001);
    d.AddFaceCount(0, 12);
    d.AddFaceCount(1, 5);
    EXPECT_THROW(d.AddFaceCount(4, 1), std::out_of_range);
    // The last level moves to the front and the others shift back by one: 0.1, 0.01, 0.001 becomes
    // 0.001, 0.1, 0.01.
    d.MoveLastLevelToFront();
    EXPECT_DOUBLE_EQ(d.GetAccuracy(0), 0.001);
    EXPECT_DOUBLE_EQ(d.GetAccuracy(1), 0.1);
    EXPECT_DOUBLE_EQ(d.GetAccuracy(2), 0.01);
    // Past the last level the accuracy reads as 0.0 instead of failing, unlike the index and face
    // queries.
    EXPECT_DOUBLE_EQ(d.GetAccuracy(3), 0.0);
    // Face counts stay at their index when the levels move, so they must be recorded under the
    // final level number.
    EXPECT_EQ(d.GetFaceCount(0), 12u);
    EXPECT_EQ(d.GetFaceCount(1), 5u);
    EXPECT_EQ(FailedCondition([&] { (void)d.GetIndices(3); }), "i < d.m_levelsDetail.size()");
    EXPECT_EQ(FailedCondition([&] { (void)d.GetFaceCount(3); }), "indexLod < d.m_levelsDetail.size()");
}

TEST(MeshDataTest, SwitchingOnWithoutAKnownCountDoesNothing)
{
    MeshData d;
    // Writing straight into the array bypasses the call that would tell the store its vertex
    // count, so switching buffers on must leave the data in place.
    d.GetPositionsData()->assign(9, 1.0f);
    d.SetUseVertexBufferObjects(true);
    EXPECT_FALSE(d.HasVertexBuffer());
    EXPECT_EQ(d.GetPositionsData()->size(), 9u);
    EXPECT_FALSE(d.IsPositionSizeNormalized());
}

} // namespace

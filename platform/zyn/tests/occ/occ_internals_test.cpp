// The OCCT-facing internals: readers into the neutral tree, meshing of one shape, traps.
#include "occ/exchange_tree.h"
#include "occ/shape_data.h"
#include "zyn_testkit.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <unistd.h>

using namespace zyn::detail;
namespace tk = zyn::testkit;

namespace {

// Returns the first node with the name, or null if there is none. The pointer leads into the
// document's own vector, so it is valid only while that vector stays unchanged.
const XNode* FindNode(const XDoc& doc, const std::string& name)
{
    for (const XNode& n : doc.nodes)
        if (n.name == name)
            return &n;
    return nullptr;
}

TEST(OccInternals, AssemblyStepKeepsStructureNamesAndColours)
{
    tk::TempDir dir;
    const std::string path = dir.File("asm.step");
    ASSERT_TRUE(tk::WriteAssemblyStep(path));
    const std::string bytes = tk::ReadBytes(path);
    // The same file is read by path and then from memory. The source not in use is passed as null,
    // and both ways must give the same tree.
    for (bool fromBuffer : {false, true}) {
        XDoc doc;
        const XReadResult r = fromBuffer ? ReadXcaf(mxf_STEP, nullptr, bytes.data(), bytes.size(), {}, doc)
                                         : ReadXcaf(mxf_STEP, &path, nullptr, 0, {}, doc);
        ASSERT_EQ(r.code, cnv_Success);
        ASSERT_EQ(doc.roots.size(), 1u);
        // Roots and components refer to nodes by index, so a shared part shows up as two
        // components with the same index.
        const XNode& assembly = doc.nodes[doc.roots[0].node];
        EXPECT_TRUE(assembly.assembly);
        EXPECT_EQ(assembly.name, "ASM");
        ASSERT_EQ(assembly.components.size(), 3u);
        EXPECT_EQ(assembly.components[0].node, assembly.components[1].node); // shared part
        EXPECT_EQ(assembly.components[1].name, "BOX-2");
        EXPECT_NEAR(assembly.components[1].trsf.TranslationPart().Y(), 50.0, 1e-9);
        const XNode* box = FindNode(doc, "BOX");
        const XNode* cyl = FindNode(doc, "CYL");
        ASSERT_TRUE(box && cyl);
        EXPECT_TRUE(box->color.set);
        EXPECT_EQ(box->color.rgb, 0x0000FFu);
        // The cylinder has a colour of its own and one sub-shape with another; neither may replace
        // the other.
        EXPECT_EQ(cyl->color.rgb, 0xFF0000u);
        ASSERT_EQ(cyl->subColors.size(), 1u);
        EXPECT_EQ(cyl->subColors[0].color.rgb, 0x00FF00u);
    }
}

TEST(OccInternals, OccConsoleIsQuiet)
{
    tk::TempDir dir;
    const std::string path = dir.File("asm.step");
    ASSERT_TRUE(tk::WriteAssemblyStep(path));
    // Flushes text still waiting in the buffer, so that it does not end up in the capture.
    std::fflush(stdout);
    const long before = std::ftell(stdout);
    // Starts after the fixture is written, so only the read and the write below are captured.
    // Those use EXPECT because an ASSERT would return with the capture still open.
    testing::internal::CaptureStdout();
    XDoc doc;
    EXPECT_EQ(ReadXcaf(mxf_STEP, &path, nullptr, 0, {}, doc).code, cnv_Success);
    EXPECT_EQ(WriteExchange(mxf_STEP, doc, dir.File("out.step"), 0.1, {}), cnv_Success);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    (void)before;
}

TEST(OccInternals, MeshOfBoxAndCylinder)
{
    struct Case {
        TopoDS_Shape shape;
        std::size_t grids, polylines, apexes, seams;
    };
    // A box has 6 faces, 12 edges and 8 vertices. A cylinder has 3 faces, 3 edges (two circles and
    // the seam) and 2 vertices, one at each end of the seam.
    const Case cases[] = {{tk::MakeBox(), 6, 12, 8, 0}, {tk::MakeCylinder(), 3, 3, 2, 1}};
    for (const Case& c : cases) {
        ShapeData data(c.shape);
        ShapeMesh mesh;
        ASSERT_TRUE(data.Mesh(MeshRequest{0.1, true, true, false}, mesh));
        EXPECT_EQ(mesh.grids.size(), c.grids);
        EXPECT_EQ(mesh.polylines.size(), c.polylines);
        EXPECT_EQ(mesh.apexes.size(), c.apexes);
        std::size_t seams = 0;
        for (const EdgePolyline& p : mesh.polylines)
            seams += p.seam ? 1 : 0;
        EXPECT_EQ(seams, c.seams);
        std::set<std::uint32_t> ids;
        for (const FaceGrid& g : mesh.grids)
            ids.insert(g.id);
        for (const EdgePolyline& p : mesh.polylines)
            ids.insert(p.id);
        for (const VertexApex& a : mesh.apexes)
            ids.insert(a.id);
        // All three kinds went into one set, so a repeated identifier makes it smaller than the
        // sum: 26 for the box, 8 for the cylinder.
        EXPECT_EQ(ids.size(), c.grids + c.polylines + c.apexes); // unique across kinds
    }
}

} // namespace

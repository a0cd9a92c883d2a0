// The VRML 2.0 reader on scenes as exporters write them, on Inline files, gzip, bad input and
// hostile input.
#include "vrml_test_util.h"

#include "zyn_print.h"
#include "zyn_progress_stage.h"
#include "zyn_testkit.h"

#include "zyn/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <zlib.h>

using namespace zyn::test;
using zyn::detail::ReadVrml;
using zyn::detail::VrmlReadOptions;
using zyn::detail::VrmlReadResult;
namespace tk = zyn::testkit;

namespace {

// Writes the text as a real file and reads it back by path, so messages carry that path and a
// relative Inline url resolves against the temporary folder. A second call with the same name in
// the same folder replaces the file, which the table-driven tests below rely on when they loop
// over their rows. The null argument means no progress indicator.
VrmlReadResult ReadText(const tk::TempDir& dir, const std::string& name, const std::string& text,
                        const VrmlReadOptions& options = VrmlReadOptions())
{
    const std::string path = dir.File(name);
    // A failed write is recorded but does not stop the helper, because ASSERT_ macros cannot be
    // used in a function that returns a value. The read then runs anyway and its result fails the
    // caller's checks too.
    EXPECT_TRUE(tk::WriteBytes(path, text));
    return ReadVrml(path, nullptr, options);
}

// Packs the text into one complete gzip member held in memory. Concatenating two results gives a
// multi-member stream, which one of the gzip tests uses.
std::string Gzip(const std::string& text)
{
    // Zeroing the struct leaves the allocator callbacks null, which tells zlib to use its own
    // defaults. deflateInit2 reads them, so this has to happen first.
    z_stream zs{};
    // 15 is the largest window size (32 KiB) and the added 16 asks zlib for a gzip header and
    // trailer instead of the zlib wrapper.
    EXPECT_EQ(deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound needs the initialised stream because the bound depends on its settings. With
    // this much room a single deflate call with Z_FINISH can end the stream, so no output loop is
    // needed.
    std::string out(deflateBound(&zs, static_cast<uLong>(text.size())) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    // Z_STREAM_END, and not just Z_OK, proves that the trailer was written and that the buffer was
    // large enough.
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer to the bytes produced. Padding left after the trailer would be extra input
    // following the gzip member.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Plain substring search, with no pattern characters. An empty part is found in every text, so a
// caller that wants "no message" has to compare for equality instead.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// ---- scenes: one row per feature ----

struct SceneRow {
    // Doubles as the test's name in googletest, so it must be unique in the table and hold just
    // letters, digits and underscores.
    std::string m_name;
    std::string m_body; // after the header
    MbeConvResType m_code = cnv_Success;
    std::size_t m_items = 0;
    // Summed over all items of the scene, not per item.
    std::size_t m_triangles = 0;
    double m_area = 0.0;                  // 0: not checked
    std::string m_message;                // a part of the message; empty: the message is empty
    std::vector<std::string> m_names;     // item names in order; empty: not checked
    std::vector<std::uint32_t> m_colours; // item colours in order; empty: not checked
};

// googletest finds this by argument-dependent lookup when it reports a parameter. Without it a
// failing row would be printed as raw bytes.
void PrintTo(const SceneRow& row, std::ostream* os)
{
    *os << row.m_name;
}

// Held as a std::string so that the rows can join it to literals with +, which does not work
// between two character arrays.
const std::string kSq = kSquare;

std::vector<SceneRow> SceneRows()
{
    // The unit of measure for most rows: one item, 2 triangles, area 1. A row's expected counts
    // follow from how many copies survive, as with three uses of S giving 3 items, 6 triangles and
    // area 3.
    const std::string shape = "Shape { geometry " + kSq + " }";
    // Areas come from the geometry. Nested scales multiply: 1 by 3 inside 2 by 2 makes the square
    // 2 by 6, area 12. In "primitives" the 2x4x6 box has 2*(8+12+24) = 88, the default cylinder
    // (radius 1, height 2) 4 pi of side and 2 pi of caps, and the cone without its side just a
    // base of pi, so 88 + 7 pi. The triangles are 12 for the box, 2*32 for the cylinder's side, 32
    // for each cap and 32 for the cone's base.
    return {
        {"group_pass_through",
         "Group { children [ Collision { children [ Anchor { children [ Billboard { children [ " + shape +
             " ] } ] } ] } ] }",
         cnv_Success,
         1,
         2,
         1.0,
         "",
         {},
         {}},
        {"transform_scales_nested",
         "Transform { scale 2 2 2 children [ Transform { scale 1 3 1 children [ " + shape + " ] } ] }",
         cnv_Success,
         1,
         2,
         12.0,
         "",
         {},
         {}},
        {"switch_takes_its_choice",
         "Switch { whichChoice 1 choice [ DEF A " + shape + " DEF B " + shape + " DEF C " + shape +
             " ] }"
             " Switch { whichChoice -1 choice [ " +
             shape + " ] }",
         cnv_Success,
         1,
         2,
         1.0,
         "",
         {"B"},
         {}},
        {"lod_shows_its_first_level",
         "LOD { level [ DEF Near " + shape + " DEF Far " + shape + " ] }",
         cnv_Success,
         1,
         2,
         1.0,
         "",
         {"Near"},
         {}},
        {"names_from_shape_then_ancestor_then_geometry",
         "DEF Part Transform { children [ DEF Lid " + shape + " " + shape + " ] } Shape { geometry DEF Mesh " +
             kSq + " } " + shape,
         cnv_Success,
         4,
         8,
         4.0,
         "",
         {"Lid", "Part", "Mesh", ""},
         {}},
        {"names_may_start_with_a_digit",
         "DEF 3D_PIN-1 " + shape + " Transform { children USE 3D_PIN-1 }",
         cnv_Success,
         2,
         4,
         2.0,
         "",
         {"3D_PIN-1", "3D_PIN-1"},
         {}},
        {"def_use_reuses_a_shape",
         "DEF S " + shape +
             " Transform { translation 5 0 0 children USE S } Transform { translation 0 5 0 children [ USE S ] }",
         cnv_Success,
         3,
         6,
         3.0,
         "",
         {"S", "S", "S"},
         {}},
        {"use_cycle_is_refused",
         "DEF A Transform {\n children [\n " + shape + "\n USE A\n ]\n}",
         cnv_NotAllConverted,
         1,
         2,
         1.0,
         ":5: USE 'A' inside the node it names would make a cycle",
         {},
         {}},
        {"use_of_an_unknown_name",
         "Group { children [ USE Nowhere " + shape + " ] }",
         cnv_NotAllConverted,
         1,
         2,
         1.0,
         "USE 'Nowhere' names no node defined before it",
         {},
         {}},
        {"material_colour_and_shared_appearance",
         "Shape { appearance DEF App Appearance { material Material { diffuseColor 1 0.5 0 } } geometry " + kSq +
             " }"
             " Shape { appearance USE App geometry " +
             kSq +
             " }"
             " Shape { appearance Appearance { material Material { } } geometry " +
             kSq + " }",
         cnv_Success,
         3,
         6,
         3.0,
         "",
         {},
         {0x0080FF, 0x0080FF, 0xCCCCCC}},
        {"primitives",
         "Shape { geometry Box { size 2 4 6 } }"
         " Transform { translation 10 0 0 children Shape { geometry Cylinder { } } }"
         " Shape { geometry Cone { side FALSE } }",
         cnv_Success,
         3,
         12 + 4 * 32 + 32,
         88.0 + 7 * M_PI,
         "",
         {},
         {}},
        {"extrusions_and_text_are_reported",
         "Shape { geometry Extrusion { spine [0 0 0, 0 1 0] } } Shape { geometry Text { string \"A\" } } " + shape,
         cnv_NotAllConverted,
         1,
         2,
         1.0,
         "geometry of type 'Extrusion' is not converted",
         {},
         {}},
        {"unknown_node_is_skipped_by_the_grammar",
         "Group { children [ Gadget { size 1 2 3 label \"x\" kids [ Box {} ] on TRUE } " + shape + " ] }",
         cnv_NotAllConverted,
         1,
         2,
         1.0,
         ":2: unknown node type 'Gadget' is left out",
         {},
         {}},
        {"scene_furniture_is_ignored",
         "WorldInfo { title \"t\" info [\"a\" \"b\"] } NavigationInfo { type [\"EXAMINE\" \"ANY\"] }"
         " Viewpoint { position 0 0 10 } DirectionalLight { direction 0 0 -1 }"
         " DEF Clock TimeSensor { loop TRUE } DEF Mover Transform { children [ " +
             shape +
             " ] }"
             " DEF Path PositionInterpolator { key [0 1] keyValue [0 0 0, 1 0 0] }"
             " Script { eventIn SFBool go field SFNode target USE Mover url \"javascript: function go() {}\" }"
             " ROUTE Clock.fraction_changed TO Path.set_fraction ROUTE Path.value_changed TO Mover.set_translation",
         cnv_Success,
         1,
         2,
         1.0,
         "",
         {"Mover"},
         {}},
        {"extern_proto_is_skipped_with_a_warning",
         "EXTERNPROTO Widget [ field SFVec3f size ] [ \"widget.wrl#Widget\" \"http://example.com/w.wrl\" ]"
         " Group { children [ Widget { size 1 1 1 } " +
             shape + " ] }",
         cnv_NotAllConverted,
         1,
         2,
         1.0,
         "EXTERNPROTO 'Widget' is not loaded",
         {},
         {}},
        {"faces_with_missing_coordinates",
         "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0] } coordIndex [0 1 2 -1 "
         "0 1 7 -1] } }",
         cnv_NotAllConverted,
         1,
         1,
         0.5,
         "1 faces or lines name coordinates that do not exist",
         {},
         {}},
        {"nothing_but_furniture",
         "WorldInfo { } Viewpoint { }",
         cnv_NothingImported,
         0,
         0,
         0.0,
         "holds no geometry",
         {},
         {}},
    };
}

// Carries no state of its own. It exists to tie the row type to the tests, and each row runs with
// a fresh instance and a fresh temporary folder.
class VrmlScene : public testing::TestWithParam<SceneRow>
{};

// One body serves every row: code and message are compared first, then the item count, and after
// that the totals. Names and colours are checked last, and just where the row gives them.
TEST_P(VrmlScene, ReadsAsExpected)
{
    const SceneRow& row = GetParam();
    tk::TempDir dir;
    const VrmlReadResult r = ReadText(dir, "scene.wrl", kHeader + row.m_body);
    // The message is streamed into the failure text because a wrong code alone does not tell which
    // part of the scene was left out.
    EXPECT_EQ(r.m_code, row.m_code) << r.m_message;
    // A clean read must leave the message empty, which a substring check could not prove. Rows
    // with a message give a fragment, since the full text also holds the temporary folder's path.
    if (row.m_message.empty())
        EXPECT_EQ(r.m_message, "");
    else
        EXPECT_TRUE(Contains(r.m_message, row.m_message)) << r.m_message;
    const std::vector<MeshFacts> facts = Facts(r);
    // Fatal on purpose: with a wrong number of items the totals, names and colours below would
    // just repeat the same failure.
    ASSERT_EQ(facts.size(), row.m_items);
    EXPECT_EQ(Triangles(facts), row.m_triangles);
    // The tolerance is relative because round primitives are built from flat pieces. A disc of 32
    // segments covers 16*sin(2*pi/32) = 3.121 instead of 3.142, about 0.6 percent less, which
    // stays within the 2 percent.
    if (row.m_area > 0.0) {
        EXPECT_NEAR(Area(facts), row.m_area, row.m_area * 0.02);
    }
    // The order counts as well as the names: items are expected in the order in which the scene
    // text reaches them. An item without a name is written as an empty string inside the list,
    // which differs from an empty list.
    if (!row.m_names.empty()) {
        std::vector<std::string> names;
        for (const MeshFacts& f : facts)
            names.push_back(f.m_name);
        EXPECT_EQ(names, row.m_names);
    }
    // Colours are packed with red in the lowest byte. For diffuseColor 1 0.5 0 that is 0xFF red,
    // 0x80 green and 0 blue, so 0x0080FF. A Material without fields has the VRML default of 0.8
    // per channel, 204 or 0xCC.
    if (!row.m_colours.empty()) {
        std::vector<std::uint32_t> colours;
        for (const MeshFacts& f : facts)
            colours.push_back(f.m_colour);
        EXPECT_EQ(colours, row.m_colours);
    }
}

// The lambda turns the row's name into the last part of the test name, so one scene can be picked
// with a filter. Without it the rows would be numbered, and inserting one would rename those after
// it.
INSTANTIATE_TEST_SUITE_P(, VrmlScene, testing::ValuesIn(SceneRows()),
                         [](const testing::TestParamInfo<SceneRow>& info) { return info.param.m_name; });

// ---- transforms ----

TEST(VrmlTransform, CentreRotationScaleOrientationAndTranslation)
{
    // Both cases need the order that VRML prescribes for a point: the scale along its orientation
    // first, then the rotation about the centre, and the translation last.
    tk::TempDir dir;
    // Rotation by 90 degrees about z through the centre (1, 0, 0), then moved by (0, 0, 5).
    const VrmlReadResult turned =
        ReadText(dir, "turned.wrl",
                 std::string(kHeader) +
                     "Transform { translation 0 0 5 center 1 0 0 rotation 0 0 1 1.5707963267948966 "
                     "children Shape { geometry " +
                     kSquare + " } }");
    // Fatal because the next line takes the first item. at() would throw on an empty result, which
    // hides the reader's message.
    ASSERT_EQ(turned.m_code, cnv_Success) << turned.m_message;
    // The turn maps (x, y) to (1 - y, x - 1), so the unit square lands on x 0..1 and y -1..0. If
    // the centre were ignored it would land on x -1..0 and y 0..1, so the bounds below tell the
    // two apart.
    MeshFacts f = Facts(*turned.m_items.at(0));
    EXPECT_NEAR(f.m_lo[0], 0.0, 1e-6);
    EXPECT_NEAR(f.m_lo[1], -1.0, 1e-6);
    EXPECT_NEAR(f.m_hi[0], 1.0, 1e-6);
    EXPECT_NEAR(f.m_hi[1], 0.0, 1e-6);
    EXPECT_NEAR(f.m_lo[2], 5.0, 1e-6);

    // Scaled by 2 along the diagonal x = y: (1, 1) goes to (2, 2), (1, 0) to (1.5, 0.5).
    const VrmlReadResult stretched =
        ReadText(dir, "stretched.wrl",
                 std::string(kHeader) +
                     "Transform { scale 2 1 1 scaleOrientation 0 0 1 0.7853981633974483 "
                     "children Shape { geometry " +
                     kSquare + " } }");
    ASSERT_EQ(stretched.m_code, cnv_Success) << stretched.m_message;
    f = Facts(*stretched.m_items.at(0));
    // The area doubles with or without the scaleOrientation, so it checks the factor alone. The
    // upper y bound of 2 shows the direction: a plain scale along x would leave it at 1.
    EXPECT_NEAR(f.m_area, 2.0, 1e-5);
    EXPECT_NEAR(f.m_hi[0], 2.0, 1e-5);
    EXPECT_NEAR(f.m_hi[1], 2.0, 1e-5);
    EXPECT_NEAR(f.m_lo[0], 0.0, 1e-5);
}

// Tells face orientation by signed volume: positive when the triangles of a closed cube face
// outwards, negative when they face inwards. The two things that can flip it, the ccw field and a
// mirroring transform, are tried alone and together.
TEST(VrmlTransform, WindingFollowsCcwAndMirrors)
{
    tk::TempDir dir;
    struct Row {
        const char* m_name;
        std::string m_body;
        // Signed, so it encodes both the size of the solid and the side its faces look to.
        double m_volume;
    };
    const std::string cube = std::string("IndexedFaceSet { ") + kCubePoints + " " + kCubeFaces + " }";
    // Left without its closing brace so that a row can still add a field such as ccw FALSE. Each
    // row that uses it has to close the node itself, while the cube above is already closed.
    const std::string reversed = std::string("IndexedFaceSet { ") + kCubePoints + " " + kCubeFacesReversed;
    // A clockwise cube without ccw FALSE keeps its inward faces and gives -1. A scale with a
    // negative determinant turns the winding over, so the reader has to swap it back: scale -1 1 1
    // still gives +1, and scale 1 1 -2 with ccw FALSE gives +2, the doubled height.
    const Row rows[] = {
        {"outward", "Shape { geometry " + cube + " }", 1.0},
        {"clockwise_faces", "Shape { geometry " + reversed + " } }", -1.0},
        {"clockwise_faces_ccw_false", "Shape { geometry " + reversed + " ccw FALSE } }", 1.0},
        {"mirrored", "Transform { scale -1 1 1 children Shape { geometry " + cube + " } }", 1.0},
        {"mirrored_and_ccw_false",
         "Transform { scale 1 1 -2 children Shape { geometry " + reversed + " ccw FALSE } } }", 2.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        const VrmlReadResult r = ReadText(dir, "cube.wrl", kHeader + row.m_body);
        ASSERT_EQ(r.m_code, cnv_Success) << r.m_message;
        const MeshFacts f = Facts(*r.m_items.at(0));
        // Six square faces of two triangles each. The count catches a dropped face before the
        // volume has to explain it.
        EXPECT_EQ(f.m_triangles, 12u);
        EXPECT_NEAR(f.m_volume, row.m_volume, 1e-6);
        // Normals agree with the winding: every point's normal points away from the centre.
        const MbGrid& grid = *dynamic_cast<const MbMesh&>(*r.m_items[0]).GetGrid(0);
        // The middle of the bounding box stands in for the cube's centre. It is taken from the
        // result because the mirrored rows move the cube to the other side of the origin.
        const double c[3] = {(f.m_lo[0] + f.m_hi[0]) / 2, (f.m_lo[1] + f.m_hi[1]) / 2, (f.m_lo[2] + f.m_hi[2]) / 2};
        // For the row with inward faces the normals must point inwards too, so the sign of the dot
        // product below is turned round. What is tested is agreement with the winding, not a fixed
        // direction.
        const double sign = row.m_volume > 0 ? 1.0 : -1.0;
        // Points and normals are read by the same index, so this also relies on the grid holding
        // one normal for each point.
        for (std::size_t i = 0; i < grid.PointsCount(); ++i) {
            const MbFloatPoint3D& p = grid.Points()[i];
            const MbFloatVector3D& n = grid.Normals()[i];
            EXPECT_GT(sign * ((p.x - c[0]) * n.x + (p.y - c[1]) * n.y + (p.z - c[2]) * n.z), 0.0);
        }
    }
}

// ---- faces ----

TEST(VrmlFaces, ConcavePolygonIsTriangulatedInsideItsOutline)
{
    // The outline is a 2 by 2 square without its upper right quarter, so 4 - 1 = 3. The index list
    // has no closing -1, so the case also covers a last face that ends with the list.
    tk::TempDir dir;
    // An L of area 3 that starts next to its reflex corner, tilted out of every axis plane:
    // a fan from the first corner would cover area outside it.
    const std::string body =
        "Transform { rotation 1 2 3 0.7 children Shape { geometry IndexedFaceSet { convex FALSE "
        "coord Coordinate { point [2 1 0, 1 1 0, 1 2 0, 0 2 0, 0 0 0, 2 0 0] } coordIndex [0 1 2 3 4 5] } } }";
    const VrmlReadResult r = ReadText(dir, "l.wrl", kHeader + body);
    ASSERT_EQ(r.m_code, cnv_Success) << r.m_message;
    const MeshFacts f = Facts(*r.m_items.at(0));
    // Six corners give 6 - 2 = 4 triangles by any full triangulation, a fan included, so the count
    // alone proves little. The area decides: a fan from (2, 1) has triangles of 0.5, 0.5, 2 and 1,
    // together 4 and not 3.
    EXPECT_EQ(f.m_triangles, 4u);
    EXPECT_NEAR(f.m_area, 3.0, 1e-5);
}

// Covers the four ways VRML assigns colours to faces. Each square has a single colour in every
// row, so the result can be read as one colour for the left and one for the right, however the
// colour was given.
TEST(VrmlFaces, ColoursPerFaceAndPerVertexIndexedOrNot)
{
    tk::TempDir dir;
    // Two squares side by side (x 0..1 and 1..2), each with its own four points.
    const std::string points =
        "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 1 0 0, 2 0 0, 2 1 0, 1 1 0] } "
        "coordIndex [0 1 2 3 -1 4 5 6 7 -1] ";
    // Entry 0 is red and entry 1 is blue. The indexed rows name them in reverse, so a reader that
    // ignored colorIndex would swap left and right.
    const std::string twoColours = "color Color { color [1 0 0, 0 0 1] } ";
    const std::uint32_t red = 0x0000FF, blue = 0xFF0000;
    struct Row {
        const char* m_name;
        std::string m_fields;
        std::uint32_t m_left, m_right;
    };
    // With colorPerVertex FALSE one index belongs to one face. Per vertex, colorIndex follows the
    // layout of coordIndex, -1 separators included. Without colorIndex the coordinate indices pick
    // the colours, so the last row needs eight of them, one for each point.
    const Row rows[] = {
        {"per_face", twoColours + "colorPerVertex FALSE", red, blue},
        {"per_face_indexed", twoColours + "colorPerVertex FALSE colorIndex [1 0]", blue, red},
        {"per_vertex_indexed", twoColours + "colorIndex [1 1 1 1 -1 0 0 0 0 -1]", blue, red},
        {"per_vertex_by_coordinate",
         "color Color { color [1 0 0, 1 0 0, 1 0 0, 1 0 0, 0 0 1, 0 0 1, 0 0 1, 0 0 1] }", red, blue},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        const VrmlReadResult r =
            ReadText(dir, "colours.wrl",
                     std::string(kHeader) +
                         "Shape { appearance Appearance { material Material { diffuseColor 0 1 0 } } "
                         "geometry IndexedFaceSet { " +
                         points + row.m_fields + " } }");
        ASSERT_EQ(r.m_code, cnv_Success) << r.m_message;
        const MeshFacts f = Facts(*r.m_items.at(0));
        EXPECT_EQ(f.m_colour, 0x00FF00u); // the material stays the item's colour
        // Keyed by the low x edge of each grid so that the test does not depend on the order in
        // which grids are built. Rounding turns a float that is close to 0 or 1 into an exact map
        // key.
        std::map<double, std::uint32_t> byX;
        for (std::size_t g = 0; g < f.m_gridColours.size(); ++g)
            byX[std::round(f.m_gridLowX[g])] = f.m_gridColours[g];
        // Must come before the lookups below, because operator[] adds a missing key and would
        // change the size. Two entries mean that the faces were split into grids at x = 0 and x =
        // 1.
        EXPECT_EQ(byX.size(), 2u);
        EXPECT_EQ(byX[0.0], row.m_left);
        EXPECT_EQ(byX[1.0], row.m_right);
    }
}

// One triangle with a different colour at each corner. A grid carries one colour here, so the
// corners are reduced to their mean: (255 + 0 + 0) / 3 = 85 = 0x55 in each channel.
TEST(VrmlFaces, VertexColoursOfATriangleAreAveraged)
{
    tk::TempDir dir;
    const VrmlReadResult r = ReadText(
        dir, "mix.wrl",
        std::string(kHeader) + "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } "
                               "coordIndex [0 1 2] color Color { color [1 0 0, 0 1 0, 0 0 1] } } }");
    ASSERT_EQ(r.m_code, cnv_Success) << r.m_message;
    const MeshFacts f = Facts(*r.m_items.at(0));
    // The shape has no appearance, so the item itself must stay without a colour. The grey belongs
    // to the grid.
    EXPECT_FALSE(f.m_hasColour);
    // Comparing whole vectors also proves that there is exactly one grid.
    EXPECT_EQ(f.m_gridColours, std::vector<std::uint32_t>{0x555555});
}

// Checks the crease angle by its effect on the point count as well as on the normals. The fold
// measures pi/2 = 1.5708 radians, and the rows set the limit just below and just above it.
TEST(VrmlFaces, CreaseAngleDecidesWhereNormalsAreShared)
{
    tk::TempDir dir;
    // Two unit squares folded by 90 degrees along x = 0: one faces +z, the other +x.
    const std::string folded = "coord Coordinate { point [-1 0 0, 0 0 0, 0 1 0, -1 1 0, 0 0 -1, 0 1 -1] } "
                               "coordIndex [0 1 2 3 -1, 1 4 5 2 -1]";
    // The normal expected on a smooth fold is the sum of (0, 0, 1) and (1, 0, 0) brought to unit
    // length, so x and z are both sqrt(0.5).
    const float half = static_cast<float>(std::sqrt(0.5));
    struct Row {
        const char* m_name;
        std::string m_crease;
        std::size_t m_points;
        MbFloatVector3D m_atFold; // normal at a point of the fold
    };
    // With a hard fold its two points exist once for each face, giving 4 + 4 = 8. With a smooth
    // fold they are shared, giving 8 - 2 = 6. The row without the field relies on the VRML default
    // angle of 0.
    const Row rows[] = {
        {"flat_by_default", "", 8, {0, 0, 1}},
        {"flat_below_the_angle", "creaseAngle 1.5", 8, {0, 0, 1}},
        {"smooth_above_the_angle", "creaseAngle 1.6", 6, {half, 0, half}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        const VrmlReadResult r = ReadText(dir, "fold.wrl",
                                          std::string(kHeader) + "Shape { geometry IndexedFaceSet { " + folded +
                                              " " + row.m_crease + " } }");
        ASSERT_EQ(r.m_code, cnv_Success) << r.m_message;
        const MbGrid& grid = *dynamic_cast<const MbMesh&>(*r.m_items[0]).GetGrid(0);
        EXPECT_EQ(grid.PointsCount(), row.m_points);
        bool found = false;
        // Searches for the point because its index is not fixed. In the flat rows the origin
        // occurs twice, once with each face's normal, and finding the one from the first face is
        // enough.
        for (std::size_t i = 0; i < grid.PointsCount(); ++i) {
            const MbFloatPoint3D& p = grid.Points()[i];
            const MbFloatVector3D& n = grid.Normals()[i];
            // The position is compared exactly, which works because no transform is applied and 0
            // is an exact float. The normal is computed, so it gets a tolerance.
            if (p.x == 0 && p.y == 0 && p.z == 0 && std::fabs(n.x - row.m_atFold.x) < 1e-5 &&
                std::fabs(n.y - row.m_atFold.y) < 1e-5 && std::fabs(n.z - row.m_atFold.z) < 1e-5)
                found = true;
        }
        EXPECT_TRUE(found);
    }
}

// Normals in the file must win over those computed from the faces. To make that visible, most rows
// give directions that the square, lying in the xy plane and wound towards +z, would not produce
// by itself.
TEST(VrmlFaces, GivenNormalsPerVertexAndPerFace)
{
    tk::TempDir dir;
    const std::string square = "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } coordIndex [0 1 2 3 -1] ";
    struct Row {
        const char* m_name;
        std::string m_fields;
        MbFloatVector3D m_expected; // the normal of every point
    };
    // The first row gives vectors of length 2 and expects length 1, so the reader normalises them.
    // The indexed rows put the wanted vector at position 1, so using entry 0 by mistake would give
    // a different direction.
    const Row rows[] = {
        {"per_vertex_by_coordinate", "normal Normal { vector [0 0 2, 0 0 2, 0 0 2, 0 0 2] }", {0, 0, 1}},
        {"per_vertex_indexed", "normal Normal { vector [1 0 0, 0 1 0] } normalIndex [1 1 1 1 -1]", {0, 1, 0}},
        {"per_face", "normal Normal { vector [0 0 -1] } normalPerVertex FALSE", {0, 0, -1}},
        {"per_face_indexed",
         "normal Normal { vector [0 0 -1, 1 0 0] } normalPerVertex FALSE normalIndex [1]",
         {1, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        const VrmlReadResult r =
            ReadText(dir, "normals.wrl",
                     std::string(kHeader) + "Shape { geometry IndexedFaceSet { " + square + row.m_fields + " } }");
        ASSERT_EQ(r.m_code, cnv_Success) << r.m_message;
        const MbGrid& grid = *dynamic_cast<const MbMesh&>(*r.m_items[0]).GetGrid(0);
        // Four points mean that equal normals at a corner were shared between the two triangles.
        // Fatal, because the loop below would pass without a single check on an empty grid.
        ASSERT_EQ(grid.PointsCount(), 4u);
        for (const MbFloatVector3D& n : grid.Normals()) {
            EXPECT_NEAR(n.x, row.m_expected.x, 1e-6);
            EXPECT_NEAR(n.y, row.m_expected.y, 1e-6);
            EXPECT_NEAR(n.z, row.m_expected.z, 1e-6);
        }
    }
}

// Geometry without faces: each line of an IndexedLineSet becomes a polygon of the mesh, and each
// point of a PointSet an apex. The parent's shift by 1 in z has to reach both kinds.
TEST(VrmlFaces, LinesBecomePolylinesAndPointsApexes)
{
    tk::TempDir dir;
    const VrmlReadResult r =
        ReadText(dir, "wire.wrl",
                 std::string(kHeader) +
                     "Transform { translation 0 0 1 children [\n"
                     " Shape { appearance Appearance { material Material { emissiveColor 1 1 0 } }\n"
                     "  geometry IndexedLineSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 5 5 5] }\n"
                     "   coordIndex [0 1 2 -1 3 0 -1 2 9 -1] color Color { color [0 0 1] } colorPerVertex FALSE "
                     "colorIndex [0 -1 0] } }\n"
                     " Shape { geometry PointSet { coord Coordinate { point [1 2 3, 4 5 6] } } }\n"
                     "] }");
    EXPECT_EQ(r.m_code, cnv_NotAllConverted);
    EXPECT_TRUE(Contains(r.m_message, ":4: 1 faces or lines name coordinates that do not exist")) << r.m_message;
    ASSERT_EQ(r.m_items.size(), 2u);
    const MbMesh& lines = dynamic_cast<const MbMesh&>(*r.m_items[0]);
    // The item's colour comes from emissiveColor 1 1 0, which packs to 0x00FFFF with red lowest.
    EXPECT_EQ(lines.GetColor(), 0x00FFFFu);
    ASSERT_EQ(lines.PolygonsCount(), 2u);
    EXPECT_EQ(lines.GetPolygon(0)->Count(), 3u);
    // colorIndex [0 -1 0] has one entry for each line. Entry 0 paints the first line blue, while
    // the -1 leaves the second without a colour of its own.
    EXPECT_EQ(lines.GetPolygon(0)->GetColor(), 0xFF0000u);
    EXPECT_FALSE(lines.GetPolygon(1)->HasColor());
    // The second line starts at point 3, which is (5, 5, 5) in the file and (5, 5, 6) after the
    // shift.
    EXPECT_EQ(lines.GetPolygon(1)->Points()[0], MbCartPoint3D(5, 5, 6));
    const MbMesh& points = dynamic_cast<const MbMesh&>(*r.m_items[1]);
    ASSERT_EQ(points.ApexCount(), 2u);
    EXPECT_EQ(points.GetApex(1)->GetPoint(), MbCartPoint3D(4, 5, 7));
}

// VRML stores how much light passes and the item stores how much is held back, so 0.25 must arrive
// as 1 - 0.25 = 0.75. The diffuse colour must stay unmixed.
TEST(VrmlFaces, TransparencyBecomesOpacity)
{
    tk::TempDir dir;
    const VrmlReadResult r = ReadText(dir, "glass.wrl",
                                      std::string(kHeader) +
                                          "Shape { appearance Appearance { material Material { diffuseColor 0 0 1 "
                                          "transparency 0.25 } } geometry " +
                                          kSquare + " }");
    ASSERT_EQ(r.m_code, cnv_Success) << r.m_message;
    const MeshFacts f = Facts(*r.m_items.at(0));
    EXPECT_EQ(f.m_colour, 0xFF0000u);
    EXPECT_FLOAT_EQ(f.m_opacity, 0.75f);
}

// ---- PROTO ----

TEST(VrmlProto, InstancesExpandTheirInterface)
{
    // One PROTO serves as the template for all cases: full and partial bindings, a node passed in
    // as a field value, and a second PROTO that hands its own field on to the first. The
    // TimeSensor after the Transform and the bound event must neither add an item nor cause a
    // warning.
    tk::TempDir dir;
    const std::string text =
        std::string(kHeader) +
        "PROTO Part [\n"
        "  field SFVec3f pos 0 0 0\n"
        "  field SFColor col 1 0 0\n"
        "  exposedField MFNode extra []\n"
        "  eventIn SFBool set_on\n"
        "] {\n"
        "  Transform { translation IS pos set_scale IS set_on children [\n"
        "    Shape { appearance Appearance { material Material { diffuseColor IS col } } geometry " +
        kSquare +
        " }\n"
        "    Group { children IS extra }\n"
        "  ] }\n"
        "  TimeSensor { }\n"
        "}\n"
        "PROTO Outer [ field SFVec3f at 0 0 0 ] { Part { pos IS at col 0 0 1 } }\n"
        "DEF P1 Part { pos 10 0 0 col 0 1 0 }\n"
        "Part { pos 20 0 0 extra [ DEF Lid Shape { geometry Box { } } ] }\n"
        "Outer { at 5 5 0 }\n"
        "DEF Again Part { }\n";
    const VrmlReadResult r = ReadText(dir, "proto.wrl", text);
    ASSERT_EQ(r.m_code, cnv_Success) << r.m_message;
    const std::vector<MeshFacts> f = Facts(r);
    // An instance yields its own square first and then the shapes passed in through extra, so two
    // of the five entries come from the second Part. Fatal because the loop below indexes five
    // entries.
    ASSERT_EQ(f.size(), 5u);
    struct Want {
        const char* m_name;
        std::uint32_t m_colour;
        double m_x, m_y; // low corner
    };
    // Fields that an instance leaves out fall back to the interface: the second Part and Again are
    // red by default. Lid is a default 2x2x2 box around its origin, so at (20, 0) its low corner
    // is (19, -1). The instance's DEF name passes to the shape inside it, and Outer hands its
    // position and blue on to Part.
    const Want want[] = {{"P1", 0x00FF00, 10, 0},
                         {"", 0x0000FF, 20, 0},
                         {"Lid", 0, 19, -1},
                         {"", 0xFF0000, 5, 5},
                         {"Again", 0x0000FF, 0, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f[i].m_name, want[i].m_name);
        // A zero in the table means that the colour is not checked, so this table cannot express
        // black.
        if (want[i].m_colour) {
            EXPECT_EQ(f[i].m_colour, want[i].m_colour);
        }
        EXPECT_NEAR(f[i].m_lo[0], want[i].m_x, 1e-6);
        EXPECT_NEAR(f[i].m_lo[1], want[i].m_y, 1e-6);
    }
}

// ---- Inline ----

TEST(VrmlInline, ResolvedAgainstTheFolderOfTheFileThatNamesIt)
{
    tk::TempDir dir;
    // The parent has to be created before parts/sub, since mkdir makes one level at a time.
    ASSERT_EQ(mkdir(dir.File("parts").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.File("parts/sub").c_str(), 0700), 0);
    ASSERT_TRUE(tk::WriteBytes(dir.File("parts/sub/square.wrl"),
                               std::string(kHeader) + "DEF Sq Shape { geometry " + kSquare + " }"));
    // parts/board.wrl names sub/square.wrl relative to parts/, twice, and once by a file: url.
    ASSERT_TRUE(tk::WriteBytes(
        dir.File("parts/board.wrl"),
        std::string(kHeader) +
            "Transform { translation 0 0 1 children Inline { url \"sub/square.wrl\" } }"
            "Transform { translation 0 0 2 children Inline { url [\"sub%2Fmissing.wrl\" \"sub\\\\square.wrl\"] } }"
            "Inline { url \"file://" +
            dir.File("parts/sub/square.wrl") + "\" }"));
    // In board.wrl the first url of the second Inline names a file that does not exist, so the
    // reader has to go on to the next one in the list. That one reaches the reader with an escaped
    // backslash, which is one backslash after unescaping and is taken as a folder separator.
    const VrmlReadResult r = ReadText(
        dir, "top.wrl",
        std::string(kHeader) + "Transform { translation 5 0 0 children Inline { url \"parts/board.wrl\" } }");
    // Full success also proves that an url which fails is not reported when a later one in the
    // same list works.
    ASSERT_EQ(r.m_code, cnv_Success) << r.m_message;
    const std::vector<MeshFacts> f = Facts(r);
    ASSERT_EQ(f.size(), 3u);
    // Low z values in the order of the three Inlines: the first two are shifted by 1 and 2 and the
    // last is not. The x of 5 comes from the Transform in top.wrl, so transforms must carry across
    // two levels of files.
    const double z[] = {1, 2, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f[i].m_name, "Sq");
        EXPECT_NEAR(f[i].m_lo[0], 5.0, 1e-6);
        EXPECT_NEAR(f[i].m_lo[2], z[i], 1e-6);
    }
}

// Each row pairs a good square with one Inline that cannot be read. The square must survive, and
// the message must name the file and the reason, so that one bad part does not cost the whole
// scene.
TEST(VrmlInline, MissingOrRefusedFilesGiveAPartialResultNamingThem)
{
    tk::TempDir dir;
    ASSERT_TRUE(tk::WriteBytes(dir.File("a.wrl"), std::string(kHeader) + "Shape { geometry " + kSquare +
                                                      " } Inline { url \"b.wrl\" }"));
    ASSERT_TRUE(tk::WriteBytes(dir.File("b.wrl"), std::string(kHeader) + "Inline { url \"a.wrl\" }"));
    ASSERT_TRUE(tk::WriteBytes(dir.File("broken.wrl"), std::string(kHeader) + "Group {\n children [ Shape {\n"));
    // Opening a FIFO for reading normally waits for a writer, and there is none here. If the
    // reader did not check the file type beforehand, this test would hang and not fail.
    ASSERT_EQ(mkfifo(dir.File("pipe.wrl").c_str(), 0600), 0);
    struct Row {
        const char* m_name;
        std::string m_inlines;
        MbeConvResType m_code;
        // Fragments that must each occur in the message. Full equality is avoided because some
        // rows may report more than the fragment they look for.
        std::vector<std::string> m_parts;
    };
    const Row rows[] = {
        {"missing",
         "Inline { url \"parts/r.wrl\" }",
         cnv_NotAllConverted,
         {"scene.wrl:2: Inline file not read: " + dir.File("parts/r.wrl") + ": file not found"}},
        {"cycle",
         "Inline { url \"a.wrl\" }",
         cnv_NotAllConverted,
         {"b.wrl:2: Inline file " + dir.File("a.wrl") + " includes itself"}},
        {"broken",
         "Inline { url \"broken.wrl\" }",
         cnv_NotAllConverted,
         {"Inline file not read: " + dir.File("broken.wrl") + ": line 4: expected '}'"}},
        {"fifo", "Inline { url \"pipe.wrl\" }", cnv_NotAllConverted, {"pipe.wrl: not a regular file"}},
        {"web",
         "Inline { url \"https://example.com/part.wrl\" }",
         cnv_NotAllConverted,
         {"only local files are read, not https: urls"}},
        {"folder", "Inline { url \".\" }", cnv_NotAllConverted, {"a folder, not a file"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        const VrmlReadResult r = ReadText(
            dir, "scene.wrl", std::string(kHeader) + "Shape { geometry " + kSquare + " } " + row.m_inlines);
        EXPECT_EQ(r.m_code, row.m_code);
        for (const std::string& part : row.m_parts)
            EXPECT_TRUE(Contains(r.m_message, part)) << r.m_message;
        // A lower bound because the cycle row also gets the square from a.wrl before the loop is
        // noticed.
        EXPECT_GE(r.m_items.size(), 1u);
    }
    // Nothing but a missing Inline: a failure that still names the file.
    const VrmlReadResult none = ReadText(dir, "only.wrl", std::string(kHeader) + "Inline { url \"gone.wrl\" }");
    // The code differs from the rows above because no geometry is left at all: a missing part is a
    // partial result just as long as something else was read.
    EXPECT_EQ(none.m_code, cnv_NothingImported);
    EXPECT_TRUE(Contains(none.m_message, dir.File("gone.wrl") + ": file not found")) << none.m_message;
    EXPECT_TRUE(none.m_items.empty());
}

// Limits the chain in two independent ways, by depth and by the number of files. In both cases
// what was read before the limit is kept.
TEST(VrmlInline, NestingAndCountAreBounded)
{
    tk::TempDir dir;
    // level0 inlines level1 ... each adds a square: 30 levels against a bound of 16.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(tk::WriteBytes(dir.File("level" + std::to_string(i) + ".wrl"),
                                   std::string(kHeader) + "Shape { geometry " + kSquare +
                                       " } Inline { url \"level" + std::to_string(i + 1) + ".wrl\" }"));
    // Holds the header alone and closes the chain. Without it the last level would name a missing
    // file, and a reader without a bound would report that instead of reading to the end.
    ASSERT_TRUE(tk::WriteBytes(dir.File("level30.wrl"), kHeader));
    const VrmlReadResult r = ReadVrml(dir.File("level0.wrl"), nullptr);
    EXPECT_EQ(r.m_code, cnv_NotAllConverted);
    // level0 is the file itself and adds one square, and the 16 levels of Inline below it add one
    // each, so 17.
    EXPECT_EQ(r.m_items.size(), 17u);
    EXPECT_TRUE(Contains(r.m_message, "Inline files nest deeper than 16 levels")) << r.m_message;

    VrmlReadOptions few;
    // Three files may be inlined. The top file does not count among them, so 1 + 3 = 4 squares are
    // expected.
    few.m_limits.m_maxInlineFiles = 3;
    const VrmlReadResult capped = ReadVrml(dir.File("level0.wrl"), nullptr, few);
    EXPECT_EQ(capped.m_code, cnv_NotAllConverted);
    EXPECT_EQ(capped.m_items.size(), 4u);
    EXPECT_TRUE(Contains(capped.m_message, "more than 3 Inline files")) << capped.m_message;
}

// Data in memory has no folder of its own, so the same text is read three times: without a folder,
// with one, and with Inlines switched off.
TEST(VrmlInline, BuffersResolveOnlyAgainstAGivenFolder)
{
    tk::TempDir dir;
    ASSERT_TRUE(tk::WriteBytes(dir.File("sq.wrl"), std::string(kHeader) + "Shape { geometry " + kSquare + " }"));
    const std::string text =
        std::string(kHeader) + "Inline { url \"sq.wrl\" } Inline { url \"" + dir.File("sq.wrl") + "\" }";
    const VrmlReadResult bare = ReadVrml(text.data(), text.size(), nullptr);
    EXPECT_EQ(bare.m_code, cnv_NotAllConverted);
    EXPECT_EQ(bare.m_items.size(), 1u); // the absolute one
    EXPECT_TRUE(
        Contains(bare.m_message, "VRML data:2: Inline file not read: 'sq.wrl': a relative url cannot be resolved"))
        << bare.m_message;

    VrmlReadOptions options;
    options.m_folder = dir.Path();
    const VrmlReadResult placed = ReadVrml(text.data(), text.size(), nullptr, options);
    EXPECT_EQ(placed.m_code, cnv_Success) << placed.m_message;
    EXPECT_EQ(placed.m_items.size(), 2u);

    // The folder from the previous step stays set, so the refusal can come just from this switch.
    // As both shapes live in the inlined file, nothing is left to import.
    options.m_followInlines = false;
    const VrmlReadResult unfollowed = ReadVrml(text.data(), text.size(), nullptr, options);
    EXPECT_EQ(unfollowed.m_code, cnv_NothingImported);
    EXPECT_TRUE(Contains(unfollowed.m_message, "is not followed")) << unfollowed.m_message;
}

// Tests the mapping from url to path directly, without a file system: none of these files has to
// exist.
TEST(VrmlInline, UrlResolution)
{
    struct Row {
        const char* m_url;
        const char* m_folder;
        // Decides which half of the row applies: a path means success and m_why is ignored, null
        // means refusal with the text in m_why.
        const char* m_path; // null: refused
        const char* m_why;
    };
    // Blanks around an url are trimmed, a backslash becomes a slash, %20 is decoded, and a
    // fragment or query is cut off. ".." is kept as it stands and not folded away. An absolute
    // path ignores the folder, and the scheme may be in capitals. "#Viewpoint" is empty once its
    // fragment is gone. %00 is refused, as a zero byte would end a path early in C calls.
    const Row rows[] = {
        {"part.wrl", "/m", "/m/part.wrl", ""},
        {"  ../lib/part.wrl ", "/m/board", "/m/board/../lib/part.wrl", ""},
        {"shapes\\r.wrl", "/m", "/m/shapes/r.wrl", ""},
        {"my%20part.wrl#View1", "/m", "/m/my part.wrl", ""},
        {"/abs/part.wrl", "", "/abs/part.wrl", ""},
        {"file:///abs/part.wrl", "/m", "/abs/part.wrl", ""},
        {"FILE://localhost/abs/p.wrl?x=1", "/m", "/abs/p.wrl", ""},
        {"file:rel.wrl", "/m", "/m/rel.wrl", ""},
        {"file://server/share/p.wrl", "/m", nullptr, "files on other hosts are not read"},
        {"http://example.com/p.wrl", "/m", nullptr, "only local files are read, not http: urls"},
        {"urn:x:y", "/m", nullptr, "only local files are read, not urn: urls"},
        {"p%00.wrl", "/m", nullptr, "bad url"},
        {"rel.wrl", "", nullptr, "a relative url cannot be resolved without the file's folder"},
        {"", "/m", nullptr, "empty url"},
        {"#Viewpoint", "/m", nullptr, "empty url"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_url);
        // Declared inside the loop so that text from one row cannot satisfy the next.
        std::string path, why;
        const bool ok = zyn::detail::VrmlResolveUrl(row.m_url, row.m_folder, path, why);
        EXPECT_EQ(ok, row.m_path != nullptr);
        // The output that does not apply is left unchecked, so the resolver is free in what it
        // leaves there.
        if (row.m_path)
            EXPECT_EQ(path, row.m_path);
        else
            EXPECT_EQ(why, row.m_why);
    }
}

// ---- gzip ----

TEST(VrmlGzip, CompressedFilesReadLikePlainOnes)
{
    // Both the outer and the inlined file are compressed while keeping the plain .wrl ending, so
    // compression has to be recognised by content, also for Inlines.
    tk::TempDir dir;
    const std::string text = std::string(kHeader) + "DEF Sq Shape { geometry " + kSquare + " }";
    ASSERT_TRUE(tk::WriteBytes(dir.File("sq.wrl"), Gzip(text)));
    ASSERT_TRUE(tk::WriteBytes(dir.File("top.wrl"), Gzip(std::string(kHeader) + "Inline { url \"sq.wrl\" }")));
    const VrmlReadResult r = ReadVrml(dir.File("top.wrl"), nullptr);
    ASSERT_EQ(r.m_code, cnv_Success) << r.m_message;
    ASSERT_EQ(r.m_items.size(), 1u);
    EXPECT_EQ(Facts(*r.m_items[0]).m_name, "Sq");

    const std::string packed = Gzip(text);
    // The same recognition must work for data in memory, which has no file name to go by.
    const VrmlReadResult fromBuffer = ReadVrml(packed.data(), packed.size(), nullptr);
    EXPECT_EQ(fromBuffer.m_code, cnv_Success) << fromBuffer.m_message;
    // Two gzip members one after the other read as one text.
    const std::string members = Gzip(std::string(kHeader) + "DEF A Shape { geometry " + kSquare + " }\n") +
                                Gzip("DEF B Shape { geometry " + std::string(kSquare) + " }");
    // The second member has no VRML header, so it makes sense just as the continuation of the
    // first. A reader that stopped at the end of the first member would return one item.
    const VrmlReadResult joined = ReadVrml(members.data(), members.size(), nullptr);
    EXPECT_EQ(joined.m_code, cnv_Success) << joined.m_message;
    EXPECT_EQ(joined.m_items.size(), 2u);
}

// Compressed input that cannot be unpacked in full is a failure of the file as a whole. No items
// come back, even though part of the text could be inflated.
TEST(VrmlGzip, DamagedTruncatedAndOversizedDataIsRefused)
{
    tk::TempDir dir;
    const std::string packed = Gzip(std::string(kHeader) + "Shape { geometry " + kSquare + " }");
    std::string damaged = packed;
    // XOR with a nonzero value changes the byte whatever it was, so the damage does not depend on
    // what zlib produced. The middle of the buffer lies past the gzip header.
    damaged[packed.size() / 2] ^= 0x55;
    damaged[packed.size() / 2 + 1] ^= 0x55;
    // A small file that inflates to 3 MiB of comment lines.
    const std::string bomb = Gzip(std::string(kHeader) + std::string(3 << 20, '#'));
    VrmlReadOptions small;
    // 1 MiB, against a text of 3 MiB. The same options serve the other two rows, whose text is far
    // smaller and does not reach the limit.
    small.m_limits.m_maxInflatedBytes = 1 << 20;
    struct Row {
        const char* m_name;
        std::string m_bytes;
        const char* m_why;
    };
    // Twelve bytes are the 8-byte gzip trailer and the last 4 bytes of compressed data. The
    // "damaged" row gives just the start of its message, because the point at which inflating
    // notices the change, in the data or at the checksum, is left open.
    const Row rows[] = {
        {"truncated", packed.substr(0, packed.size() - 12), "the compressed data is cut short"},
        {"damaged", damaged, "the compressed data is"},
        {"bomb", bomb, "larger than 1 MiB once uncompressed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        const VrmlReadResult r = ReadText(dir, "z.wrl", row.m_bytes, small);
        EXPECT_EQ(r.m_code, cnv_FileOpenError);
        EXPECT_TRUE(Contains(r.m_message, dir.File("z.wrl") + ": " + row.m_why)) << r.m_message;
        EXPECT_TRUE(r.m_items.empty());
    }
}

// ---- bad input ----

struct BadRow {
    std::string m_name;
    std::string m_text;
    MbeConvResType m_code;
    // Begins with the colon that follows the path, so a row also fixes whether a line number is
    // given.
    std::string m_message; // a part of the message, after the file's path
};

// Keeps failure output short: some of these texts hold thousands of bytes, including zeros.
void PrintTo(const BadRow& row, std::ostream* os)
{
    *os << row.m_name;
}

std::vector<BadRow> BadRows()
{
    // 200 nodes, each opened on its own line and never closed. Were there no depth limit, the
    // parser would reach the end of the text and complain about that instead, so the expected
    // message proves that the limit acts first.
    std::string deep = kHeader;
    for (int i = 0; i < 200; ++i)
        deep += "Group { children [\n";
    // Fixed bytes computed from the index, so that each run gives the same message. The cast keeps
    // bits 13 to 20 of the product, which are the same whether size_t has 32 or 64 bits. Changing
    // the formula can change which token the parser stumbles over, and with it the expected text
    // of the last row.
    std::string garbage(4096, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
    return {
        {"empty", "", cnv_FileOpenError, ": the file is empty"},
        {"not_vrml", "solid cube\nendsolid\n", cnv_FileOpenError, ":1: not a VRML 2.0 file"},
        {"vrml_1", "#VRML V1.0 ascii\nSeparator { }\n", cnv_FileOpenError, ":1: VRML 1.0 is not supported"},
        {"x3d", "#X3D V3.0 utf8\nShape { }\n", cnv_FileOpenError, ":1: X3D is not supported"},
        {"missing_brace", std::string(kHeader) + "Group {\n  children [\n    Shape ]\n  ]\n}\n", cnv_FileOpenError,
         ":4: expected '{' after the node type, found ']'"},
        {"cut_short", std::string(kHeader) + "Group {\n  children [\n", cnv_FileOpenError,
         ":4: expected a value or ']', found the end of the file"},
        {"open_string", std::string(kHeader) + "WorldInfo {\n title \"abc\n", cnv_FileOpenError,
         ":3: a string is not closed"},
        {"bad_number", std::string(kHeader) + "Transform { translation 1 2 3.4.5 }", cnv_FileOpenError,
         ":2: bad number '3.4.5'"},
        {"huge_number", std::string(kHeader) + "Transform { translation 1 2 1e999 }", cnv_FileOpenError,
         ":2: bad number '1e999'"},
        {"mixed_list", std::string(kHeader) + "WorldInfo { info [ \"a\" 1 ] }", cnv_FileOpenError,
         ":2: a list mixes values"},
        {"stray_character", std::string(kHeader) + "Group { children [ ] } \\", cnv_FileOpenError,
         ":2: unexpected character '\\'"},
        {"is_outside_proto", std::string(kHeader) + "Transform { translation IS pos }", cnv_FileOpenError,
         ":2: IS outside a PROTO body"},
        {"is_of_undeclared_field",
         std::string(kHeader) + "PROTO P [ field SFFloat a 1 ] { Transform { scale IS b } }", cnv_FileOpenError,
         ":2: IS names 'b', which PROTO 'P' does not declare"},
        {"deep_nesting", deep, cnv_FileOpenError, ":131: nodes nest deeper than 128 levels"},
        {"binary_after_the_header", kHeader + garbage, cnv_FileOpenError,
         ":2: expected '{' after the node type, found a string"},
    };
}

// Separate from the scene fixture because the parameter type differs.
class VrmlBadInput : public testing::TestWithParam<BadRow>
{};

// Unlike the scene test, this one demands an empty result for each row. A syntax error discards
// what was parsed before it, as in "stray_character", where a complete Group precedes the bad
// character.
TEST_P(VrmlBadInput, FailsWithAMessageThatSaysWhereAndWhy)
{
    const BadRow& row = GetParam();
    tk::TempDir dir;
    const VrmlReadResult r = ReadText(dir, "bad.wrl", row.m_text);
    EXPECT_EQ(r.m_code, row.m_code);
    // Path and fragment are joined and searched for as one text, which proves that the position
    // follows the path directly.
    EXPECT_TRUE(Contains(r.m_message, dir.File("bad.wrl") + row.m_message)) << r.m_message;
    EXPECT_TRUE(r.m_items.empty());
}

INSTANTIATE_TEST_SUITE_P(, VrmlBadInput, testing::ValuesIn(BadRows()),
                         [](const testing::TestParamInfo<BadRow>& info) { return info.param.m_name; });

// Paths that exist but are not regular files, plus one that does not exist. Reading /dev/zero
// would never reach an end and the FIFO has no writer, so the check must come before any attempt
// to read the contents.
TEST(VrmlSpecialFiles, RefusedWithoutBlocking)
{
    tk::TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("pipe.wrl").c_str(), 0600), 0);
    struct Row {
        std::string m_path;
        const char* m_why;
    };
    const Row rows[] = {
        {dir.File("pipe.wrl"), ": not a regular file"},
        {"/dev/zero", ": not a regular file"},
        {dir.Path(), ": a folder, not a file"},
        {dir.File("none.wrl"), ": file not found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_path);
        const VrmlReadResult r = ReadVrml(row.m_path, nullptr);
        EXPECT_EQ(r.m_code, cnv_FileOpenError);
        // Compared in full, since here the message is just the path and the reason, with no line
        // number.
        EXPECT_EQ(r.m_message, row.m_path + row.m_why);
    }
}

// Reads a file from a different writer and not hand-made text, so the reader is held to the form
// in which another library lays out its nodes.
TEST(VrmlWriters, FileWrittenByOpenCascadeReads)
{
    tk::TempDir dir;
    const std::string path = dir.File("box.wrl");
    ASSERT_TRUE(tk::WriteShape(tk::MakeBox(), mxf_VRML, path));
    const VrmlReadResult r = ReadVrml(path, nullptr);
    ASSERT_EQ(r.m_code, cnv_Success) << r.m_message;
    const std::vector<MeshFacts> f = Facts(r);
    // Two triangles on each of the six sides of a box.
    EXPECT_EQ(Triangles(f), 12u);
    EXPECT_NEAR(Area(f), 2200.0, 1e-3);
    // Half of it is cut short inside a node.
    const std::string bytes = tk::ReadBytes(path);
    // Passed as a buffer, so the file on disk stays whole and the message starts with "VRML data:"
    // in place of a path.
    const std::string half = bytes.substr(0, bytes.size() / 2);
    const VrmlReadResult cut = ReadVrml(half.data(), half.size(), nullptr);
    EXPECT_EQ(cut.m_code, cnv_FileOpenError);
    EXPECT_TRUE(Contains(cut.m_message, "VRML data:")) << cut.m_message;
}

// ---- hostile input: bounded work ----

TEST(VrmlLimits, RepeatedUseOfUseIsBounded)
{
    // The text grows by one line for each level while the number of paths through it doubles. A
    // separate limit is lowered in each row, so each has to stop the walk by itself.
    tk::TempDir dir;
    // Each level uses the one below twice: 2^40 shapes if followed naively.
    std::string text = std::string(kHeader) + "DEF L0 Shape { geometry Box { } }\n";
    for (int i = 1; i <= 40; ++i)
        text += "DEF L" + std::to_string(i) + " Group { children [ USE L" + std::to_string(i - 1) + " USE L" +
                std::to_string(i - 1) + " ] }\n";
    struct Row {
        const char* m_name;
        VrmlReadOptions m_options;
        // Zero means that the exact count is not fixed, just that something was kept.
        std::size_t m_items;
        const char* m_why;
    };
    // Three copies of the defaults, each with one limit lowered, so the message shows which limit
    // was hit.
    VrmlReadOptions visits, shapes, triangles;
    visits.m_limits.m_maxShapeVisits = 5000;
    shapes.m_limits.m_maxShapes = 300;
    triangles.m_limits.m_maxTriangles = 1200;
    // The limit on triangles allows 1200, and a box has 12, so 1200 / 12 = 100 items fit. The
    // limit on shapes gives its own number. The limit on visits counts steps through the scene and
    // not results, so its row leaves the item count open.
    const Row rows[] = {
        {"visits", visits, 0, "the scene repeats its nodes more than 5000 times"},
        {"shapes", shapes, 300, "the scene has more than 300 shapes"},
        {"triangles", triangles, 100, "the meshes exceed 1200 triangles and line points"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        const VrmlReadResult r = ReadText(dir, "lattice.wrl", text, row.m_options);
        // Partial and not failed: what was built before the limit stays in the result.
        EXPECT_EQ(r.m_code, cnv_NotAllConverted);
        EXPECT_TRUE(Contains(r.m_message, row.m_why)) << r.m_message;
        if (row.m_items)
            EXPECT_EQ(r.m_items.size(), row.m_items);
        else
            EXPECT_GT(r.m_items.size(), 0u);
    }
}

// The same doubling by way of PROTO. Expanding P40 would make 2^40 copies of P0's Transform, and
// since each use binds its own field value, the copies are real nodes and not shared ones.
TEST(VrmlLimits, ProtoExpansionAndNodeCountAreBounded)
{
    tk::TempDir dir;
    // Each PROTO instantiates the one before twice, and every instance binds a field.
    std::string text = std::string(kHeader) + "PROTO P0 [ field SFVec3f s 1 1 1 ] { Transform { scale IS s } }\n";
    for (int i = 1; i <= 40; ++i) {
        const std::string prev = "P" + std::to_string(i - 1);
        text += "PROTO P" + std::to_string(i) + " [ field SFVec3f s 1 1 1 ] { Group { children [ " + prev +
                " { s IS s } " + prev + " { s IS s } ] } }\n";
    }
    text += "P40 { }\n";
    VrmlReadOptions budget;
    budget.m_limits.m_maxNodes = 100000;
    const VrmlReadResult r = ReadText(dir, "protos.wrl", text, budget);
    // A node limit hit while nodes are being created fails the whole file, whereas the limits on
    // repeated USE above give a partial result.
    EXPECT_EQ(r.m_code, cnv_FileOpenError);
    EXPECT_TRUE(Contains(r.m_message, "more than 100000 nodes")) << r.m_message;

    VrmlReadOptions few;
    few.m_limits.m_maxNodes = 50;
    std::string many = kHeader;
    for (int i = 0; i < 60; ++i)
        many += "Group { }\n";
    const VrmlReadResult capped = ReadText(dir, "many.wrl", many, few);
    EXPECT_EQ(capped.m_code, cnv_FileOpenError);
    EXPECT_TRUE(Contains(capped.m_message, "many.wrl:52: more than 50 nodes")) << capped.m_message;
}

TEST(VrmlLimits, FieldsOfANodeAreReadOnceHoweverOftenItIsUsed)
{
    tk::TempDir dir;
    // A Transform with 20000 stray fields reached 2^17 times through USE (each level of the
    // lattice is also a root): looking its fields up on every visit would take minutes.
    std::string text = std::string(kHeader) + "DEF T Transform {";
    // Each turn adds an unknown field name followed by the number 0. They carry no meaning for a
    // Transform but have to be stored and passed over.
    for (int i = 0; i < 20000; ++i)
        text += " f" + std::to_string(i) + " 0";
    text +=
        " children Shape { appearance Appearance { material Material { } } } }\nDEF L0 Group { children USE T }\n";
    // T is a root once, and the roots L0 to L16 reach it 1, 2, 4 up to 65536 times. Together that
    // is 1 + (2^17 - 1) = 2^17 visits.
    for (int i = 1; i <= 16; ++i)
        text += "DEF L" + std::to_string(i) + " Group { children [ USE L" + std::to_string(i - 1) + " USE L" +
                std::to_string(i - 1) + " ] }\n";
    text += "Shape { geometry Box { } }\n";
    const VrmlReadResult r = ReadText(dir, "stray.wrl", text);
    // The Shape inside T has no geometry, so the many visits produce nothing, and the one item is
    // the Box added at the end. The test has no time limit of its own: slow lookups would show as
    // a very long run.
    EXPECT_EQ(r.m_code, cnv_Success) << r.m_message;
    EXPECT_EQ(r.m_items.size(), 1u);

    // Cloning a PROTO body node with many fields counts them.
    std::string proto = std::string(kHeader) + "PROTO Heavy [ field SFVec3f s 1 1 1 ] { Transform { scale IS s";
    for (int i = 0; i < 5000; ++i)
        proto += " g" + std::to_string(i) + " 0";
    proto += " } }\n";
    for (int i = 0; i < 300; ++i)
        proto += "Heavy { }\n";
    VrmlReadOptions budget;
    // Each instance copies 5000 stray fields and the scale, so 300 instances need about 1.5
    // million. The limit of one million is passed near the 200th instance, while the number of
    // nodes is still small.
    budget.m_limits.m_maxFields = 1000000;
    const VrmlReadResult heavy = ReadText(dir, "heavy.wrl", proto, budget);
    EXPECT_EQ(heavy.m_code, cnv_FileOpenError);
    EXPECT_TRUE(Contains(heavy.m_message, "more than 1000000 field settings")) << heavy.m_message;
}

TEST(VrmlLimits, TriangulationWorkIsBoundedAndNoted)
{
    tk::TempDir dir;
    VrmlReadOptions little;
    // Far too little work for an exact cut of this six-cornered face, so the reader has to fall
    // back to a cheaper way.
    little.m_limits.m_earClipBudget = 8;
    const VrmlReadResult r = ReadText(
        dir, "l.wrl",
        std::string(kHeader) +
            "Shape { geometry IndexedFaceSet { convex FALSE "
            "coord Coordinate { point [2 1 0, 1 1 0, 1 2 0, 0 2 0, 0 0 0, 2 0 0] } coordIndex [0 1 2 3 4 5] } }",
        little);
    EXPECT_EQ(r.m_code, cnv_NotAllConverted);
    EXPECT_EQ(r.m_message, "note: some concave faces were triangulated approximately (work limit reached)");
    // The fallback still covers the face with 6 - 2 = 4 triangles. Precision is lost, not the
    // face.
    EXPECT_EQ(Triangles(Facts(r)), 4u);
}

// Each way of triangulating says what happened: a file that lost nothing reads as a success, a
// face cut corner by corner is noted as such, and only a spent work limit is a partial success.
TEST(VrmlLimits, TriangulationMessagesNameWhatHappened)
{
    tk::TempDir dir;
    // The outline crosses itself: the side from (0, 4) to (2, 1) meets the side from (2, 2) to (0,
    // 2) at (4/3, 2). No triangulation can follow such an outline exactly, whatever the work
    // limit.
    const std::string knot = std::string(kHeader) +
                             "Shape { geometry IndexedFaceSet { convex FALSE "
                             "coord Coordinate { point [1 1 0, 2 2 0, 0 2 0, 2 3 0, 0 4 0, 2 1 0] } "
                             "coordIndex [0 1 2 3 4 5] } }";
    // A square and a triangle, so 2 + 1 = 3 triangles. The convex field is left at its default of
    // TRUE.
    const std::string convex = std::string(kHeader) +
                               "Shape { geometry IndexedFaceSet { "
                               "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 2 0, 3 2 0, 3 3 0] } "
                               "coordIndex [0 1 2 3 -1 4 5 6 -1] } }";
    const std::string concave = std::string(kHeader) +
                                "Shape { geometry IndexedFaceSet { convex FALSE "
                                "coord Coordinate { point [2 1 0, 1 1 0, 1 2 0, 0 2 0, 0 0 0, 2 0 0] } "
                                "coordIndex [0 1 2 3 4 5] } }";
    {
        const VrmlReadResult r = ReadText(dir, "plain.wrl", convex);
        EXPECT_EQ(r.m_code, cnv_Success);
        EXPECT_EQ(r.m_message, "");
        EXPECT_EQ(Triangles(Facts(r)), 3u);
    }
    {
        // Enough work for an exact triangulation: nothing to say.
        const VrmlReadResult r = ReadText(dir, "concave.wrl", concave);
        EXPECT_EQ(r.m_code, cnv_Success);
        EXPECT_EQ(r.m_message, "");
        EXPECT_EQ(Triangles(Facts(r)), 4u);
    }
    {
        const VrmlReadResult r = ReadText(dir, "knot.wrl", knot);
        // A note may accompany a success, so callers cannot take a non-empty message as a sign of
        // loss. The code decides that.
        EXPECT_EQ(r.m_code, cnv_Success);
        EXPECT_EQ(r.m_message,
                  "note: some faces whose outlines cross themselves were triangulated corner by corner");
        EXPECT_EQ(Triangles(Facts(r)), 4u);
    }
    {
        VrmlReadOptions little;
        // The same text as in the second block, so the lowered budget is the sole reason for the
        // different code and message.
        little.m_limits.m_earClipBudget = 8;
        const VrmlReadResult r = ReadText(dir, "limit.wrl", concave, little);
        EXPECT_EQ(r.m_code, cnv_NotAllConverted);
        EXPECT_EQ(r.m_message, "note: some concave faces were triangulated approximately (work limit reached)");
    }
}

// Separates the depth of the text from the depth of the expanded scene. The parser sees modest
// nesting, and the excess appears once the instances are unfolded.
TEST(VrmlLimits, ProtoExpansionDepthIsBounded)
{
    tk::TempDir dir;
    // A PROTO whose body nests 100 levels around its children, nested in itself 100 times by
    // instances: 10000 levels once expanded, though no text nests more than 102.
    std::string body;
    for (int i = 0; i < 100; ++i)
        body += "Group { children [ ";
    body += "Group { children IS kids }";
    for (int i = 0; i < 100; ++i)
        body += " ] }";
    std::string text = std::string(kHeader) + "PROTO Deep [ field MFNode kids [] ] { " + body + " }\n";
    std::string use = "Shape { geometry Box { } }";
    // Wraps the shape from the inside out, so the box ends up as the innermost child of a hundred
    // instances.
    for (int i = 0; i < 100; ++i)
        use = "Deep { kids [ " + use + " ] }";
    VrmlReadOptions options;
    // More than the text needs and far less than the 10000 levels after expansion, so just the
    // expanded scene can hit the limit.
    options.m_limits.m_maxDepth = 250;
    const VrmlReadResult r = ReadText(dir, "deep.wrl", text + use, options);
    // The one shape lies below the limit, so nothing is imported. The file itself parsed, which is
    // why this is not the code that the deep text in the bad input table gets.
    EXPECT_EQ(r.m_code, cnv_NothingImported);
    EXPECT_TRUE(Contains(r.m_message, "nodes nest deeper than 250 levels")) << r.m_message;
}

// ---- progress, cancel, threads ----

class Indicator : public IProgressIndicator
{
public:
    bool Query(int) override { return false; }
    // Marks the start of a stage. The request to cancel is raised here, before any progress of
    // that stage, and the call still returns true, so the reader can learn of it just by asking
    // IsCancel.
    bool Initialize(std::size_t range, std::size_t, const IProgressMsg& msg) override
    {
        m_stages.push_back(tk::StageOf(msg));
        m_ranges.push_back(range);
        m_done.push_back(0);
        if (m_stages.back() == m_cancelAt)
            m_cancel = true;
        return true;
    }
    // Adds to the stage opened last. It needs an earlier Initialize, since back() on an empty
    // vector is undefined.
    bool Progress(std::size_t n) override
    {
        m_done.back() += n;
        return true;
    }
    void Success() override {}
    bool IsCancel() override { return m_cancel; }
    void SetCancel(bool c) override { m_cancel = c; }
    void Stop() override { m_cancel = true; }

    std::vector<MbeProgBarId_Converters> m_stages;
    std::vector<std::size_t> m_ranges, m_done;
    // Stage at which to cancel. The default is not among the stages that the reader is expected to
    // report, so a plain Indicator just records.
    MbeProgBarId_Converters m_cancelAt = pbarId_None;
    bool m_cancel = false;
};

TEST(VrmlProgress, StagesFillTheirRangesAndCancelStops)
{
    // Enough roots to make each stage work through a long list, with one item for each root.
    tk::TempDir dir;
    std::string text = kHeader;
    for (int i = 0; i < 3000; ++i)
        text +=
            "Transform { translation " + std::to_string(i) + " 0 0 children Shape { geometry " + kSquare + " } }\n";
    const std::string path = dir.File("many.wrl");
    ASSERT_TRUE(tk::WriteBytes(path, text));

    Indicator rec;
    const VrmlReadResult r = ReadVrml(path, &rec);
    ASSERT_EQ(r.m_code, cnv_Success) << r.m_message;
    EXPECT_EQ(r.m_items.size(), 3000u);
    EXPECT_EQ(rec.m_stages,
              (std::vector<MbeProgBarId_Converters>{pbarId_ReadFile, pbarId_TransferRoots, pbarId_BuildItems}));
    // The last two ranges equal the number of root nodes and of items, both 3000 here.
    EXPECT_EQ(rec.m_ranges, (std::vector<std::size_t>{100, 3000, 3000}));
    // The steps of each stage must add up to exactly the announced range: fewer would leave a bar
    // unfinished, more would run past its end.
    EXPECT_EQ(rec.m_done, rec.m_ranges);

    // A new indicator for each stage, because the cancel flag stays set once raised. Even a cancel
    // in the last stage must return no items, and the final check proves that no later stage was
    // started.
    for (MbeProgBarId_Converters stage : {pbarId_ReadFile, pbarId_TransferRoots, pbarId_BuildItems}) {
        SCOPED_TRACE(stage);
        Indicator stopper;
        stopper.m_cancelAt = stage;
        const VrmlReadResult c = ReadVrml(path, &stopper);
        EXPECT_EQ(c.m_code, cnv_Cancelled);
        EXPECT_TRUE(c.m_items.empty());
        EXPECT_EQ(stopper.m_stages.back(), stage);
    }
}

// Several threads read the same files at once, using the paths most likely to touch shared state:
// gzip, Inline, PROTO instances, concave faces and smooth normals.
TEST(VrmlThreads, ConcurrentReadsShareNothing)
{
    tk::TempDir dir;
    ASSERT_TRUE(
        tk::WriteBytes(dir.File("part.wrl"), Gzip(std::string(kHeader) + "DEF P Shape { geometry Sphere { } }")));
    const std::string path = dir.File("top.wrl");
    ASSERT_TRUE(tk::WriteBytes(
        path,
        std::string(kHeader) +
            "PROTO Q [ field SFVec3f at 0 0 0 ] { Transform { translation IS at children Inline { url \"part.wrl\" "
            "} } }"
            "Q { at 1 0 0 } Q { at 2 0 0 } Shape { geometry IndexedFaceSet { convex FALSE creaseAngle 3 "
            "coord Coordinate { point [2 1 0, 1 1 0, 1 2 0, 0 2 0, 0 0 0, 2 0 0] } coordIndex [0 1 2 3 4 5] } }"));
    // The threads count good results instead of using test macros, so a failure shows as a total
    // below 20. The counter is atomic because all four threads add to it.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                const VrmlReadResult r = ReadVrml(path, nullptr);
                // Two instances each bring in the sphere of 960 triangles, and the L-shaped face
                // adds 6 - 2 = 4.
                if (r.m_code == cnv_Success && r.m_items.size() == 3 && Triangles(Facts(r)) == 2 * 960 + 4)
                    ++good;
            }
        });
    // Must come before the count is read, and also before the path and the counter go out of
    // scope, as the threads hold them by reference.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 20);
}

} // namespace

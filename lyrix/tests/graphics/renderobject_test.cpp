// Render objects without a context: copies, visibility, boxes, transparency, and the level of
// detail and draw order seen through a recording geometry.

#include "recording_geometry.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/kernel/lyr_exception.h"
#include "graphics/lyr_camera.h"
#include "graphics/lyr_renderobject.h"
#include "graphics/lyr_viewport.h"
#include "render/geometry/lyr_geometryrep.h"
#include "rendering/lyr_material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace LYR;
using LYR::test::DrawLog;
using LYR::test::DrawRecord;
using LYR::test::RecordingGeometry;

// The condition text of the lyr_Assert that `f` fails, "" when it fails none.
template <class F>
std::string RenderObjectFailedCondition(F&& f)
{
    // Other exception types pass through and fail the calling test. The message is cut at the file
    // name, which leaves the condition as written in the source; if the marker is absent, find
    // returns npos and the whole text is returned.
    try {
        f();
    } catch (const AssertionViolationException& e) {
        const std::string text = e.message().c_str();
        return text.substr(0, text.find(" in file \""));
    }
    return std::string();
}

// The text of the std::out_of_range that `f` throws, "" when it throws none.
template <class F>
std::string OutOfRangeText(F&& f)
{
    // An empty result stands for "nothing thrown", so a comparison with the expected text also
    // fails when the call succeeds.
    try {
        f();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return std::string();
}

// Takes half the side: Cube(1.0) spans -1 to 1 on each axis, has side 2 and diagonal 2·√3.
MbCube Cube(double half, const MbCartPoint3D& centre = MbCartPoint3D())
{
    return MbCube(MbCartPoint3D(centre.x - half, centre.y - half, centre.z - half),
                  MbCartPoint3D(centre.x + half, centre.y + half, centre.z + half));
}

// Starts from pixel culling off and restores the switches the draws read.
class RenderObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { GlobalFlags::SetPixelCulling(false); }
    void TearDown() override
    {
        GlobalFlags::SetPixelCulling(m_pixelCulling);
        GlobalFlags::SetPixelCullingOrientedBoundBox(m_oriented);
        GlobalFlags::SetSelectionMode(false);
        // The class default is shared by the whole process. Without this, the level set by one
        // test would reach objects constructed in later ones.
        RenderObject::SetGlobalDefaultLevelOfDetail(m_defaultLevel);
    }

    // These three are read when the fixture is constructed, before SetUp changes a switch, so
    // TearDown restores what was in force before the test.
    const bool m_pixelCulling = GlobalFlags::IsPixelCulling();
    const bool m_oriented = GlobalFlags::IsPixelCullingOrientedBoundBox();
    const int m_defaultLevel = RenderObject::GetGlobalDefaultLevelOfDetail();
    DrawLog m_log;
};

TEST_F(RenderObjectTest, NewObjectsTakeTheClassDefaultLevelAtConstruction)
{
    RenderObject before;
    // The value is copied into the object at construction: changing the class default to 35
    // reaches `after` but leaves `before` at 20.
    EXPECT_EQ(before.GetDefaultLevelOfDetail(), 20);
    RenderObject::SetGlobalDefaultLevelOfDetail(35);
    RenderObject after;
    EXPECT_EQ(after.GetDefaultLevelOfDetail(), 35);
    EXPECT_EQ(before.GetDefaultLevelOfDetail(), 20);
    EXPECT_EQ(RenderObject::GetGlobalDefaultLevelOfDetail(), 35);
}

TEST_F(RenderObjectTest, ConstructionFromARepresentationTakesItsGeometriesAndName)
{
    GeometryRep rep;
    auto* geometry = new RecordingGeometry(&m_log);
    rep.AddGeometry(geometry);
    rep.SetNameRep(String("bracket"));
    RenderObject object(rep, NodeKey(77));
    EXPECT_EQ(object.GetUniqueKey(), NodeKey(77));
    EXPECT_EQ(object.GetObjectName(), String("bracket"));
    ASSERT_EQ(object.GetGeometryCount(), 1u);
    EXPECT_EQ(object.GetGeometryByIndex(0), geometry);
    EXPECT_EQ(object.GetVisibleState(), RenderObject::FullVisible);
    EXPECT_TRUE(object.IsVisible());
    EXPECT_TRUE(object.IsUseFullMatrix());

    // Without a key argument the object receives a fresh one that is not null and differs from the
    // explicit 77.
    RenderObject other;
    EXPECT_NE(other.GetUniqueKey(), object.GetUniqueKey());
    EXPECT_FALSE(other.GetUniqueKey().IsNull());
    EXPECT_TRUE(other.IsEmpty());
    // An index past the end of the geometry list gives null, whereas the visibility flags throw
    // for a bad index.
    EXPECT_EQ(other.GetGeometryByIndex(0), nullptr);
}

TEST_F(RenderObjectTest, AGeometryHandedInStaysItsOwnersAndIsListedOnce)
{
    auto geometry = std::make_unique<RecordingGeometry>(&m_log);
    {
        RenderObject object(geometry.get());
        // The object keeps a plain pointer and does not become the parent, so the caller must keep
        // the geometry alive for as long as the object uses it.
        EXPECT_EQ(geometry->GetParent(), nullptr);
        // A duplicate and a null are both refused with false and leave the list as it was, which
        // the count of 2 below confirms.
        EXPECT_FALSE(object.AddGeometry(geometry.get()));
        EXPECT_FALSE(object.AddGeometry(nullptr));
        // Declared after the object, so it is destroyed first. The object's destructor therefore
        // must not touch the geometries it lists.
        RecordingGeometry second(&m_log);
        EXPECT_TRUE(object.AddGeometry(&second));
        EXPECT_EQ(object.GetGeometryCount(), 2u);
        EXPECT_EQ(second.GetParent(), nullptr);
    }
    // The object is gone; the geometry is still whole.
    EXPECT_EQ(geometry->GetBoundingBox(), Cube(1.0));
}

TEST_F(RenderObjectTest, CopyKeepsKeyAndStateButStartsWithAnIdentityFullMatrixInUse)
{
    RecordingGeometry a(&m_log), b(&m_log);
    RenderObject source(&a, NodeKey(0x1234));
    source.AddGeometry(&b);
    source.Translate(1.0, 2.0, 3.0);
    MbMatrix3D view;
    view.Move(0.0, 0.0, -10.0);
    // The full matrix becomes the own matrix times this view. The copy takes over the own matrix
    // but starts its full matrix from the identity.
    source.SetFullMatrix(view);
    source.SetObjectName(String("source"));
    source.SetDefaultLevelOfDetail(40);
    source.SetVisible(false);
    source.SetVisibleGeomByIndex(1, false);
    source.SetSelect(true);
    // Asking for the box computes and caches it, after the translation that would have invalidated
    // it. That is why the copy can report a valid box before its own box is asked for.
    const MbCube box = source.GetBoundingBox();

    const RenderObject copy(source);
    EXPECT_EQ(copy.GetUniqueKey(), NodeKey(0x1234));
    // The picking colour follows the copied key: 0x1234 has low byte 0x34, then 0x12, then two
    // zero bytes.
    EXPECT_EQ(copy.GetColorId(), (std::array<std::uint8_t, 4>{0x34, 0x12, 0, 0}));
    EXPECT_EQ(copy.GetMatrix(), source.GetMatrix());
    EXPECT_TRUE(copy.GetFullMatrix().IsSingle());
    EXPECT_TRUE(copy.IsUseFullMatrix());
    EXPECT_EQ(copy.GetObjectName(), String("source"));
    EXPECT_EQ(copy.GetDefaultLevelOfDetail(), 40);
    EXPECT_FALSE(copy.IsVisible());
    EXPECT_TRUE(copy.IsGeomVisibleByIndex(0));
    EXPECT_FALSE(copy.IsGeomVisibleByIndex(1));
    EXPECT_TRUE(copy.IsSelected());
    EXPECT_TRUE(copy.IsBoundingBoxValid());
    EXPECT_EQ(copy.GetBoundingBox(), box);
    EXPECT_EQ(copy.GetGeometryCount(), 2u);
    // The render state is a new material user.
    EXPECT_NE(copy.GetRenderState()->GetKey(), source.GetRenderState()->GetKey());
}

TEST_F(RenderObjectTest, AssignmentKeepsTheTargetsKeyColourAndFullMatrix)
{
    RecordingGeometry a(&m_log);
    RenderObject source(&a, NodeKey(0x0C0B0A));
    source.Translate(5.0, 0.0, 0.0);
    source.SetObjectName(String("source"));

    // The target begins with its own key, no geometry and a full matrix that differs from the
    // identity, so whatever assignment keeps can be told from what it takes over.
    RenderObject target(nullptr, NodeKey(0x030201));
    MbMatrix3D view;
    view.Move(0.0, 0.0, -10.0);
    target.SetFullMatrix(view);
    target.SetUseFullMatrix(true);
    const MbMatrix3D targetFull = target.GetFullMatrix();

    target = source;
    // Unlike the copy constructor, assignment leaves the identity of the target alone. The colour
    // must stay with the key, or a picked pixel would lead to the wrong object.
    EXPECT_EQ(target.GetUniqueKey(), NodeKey(0x030201));
    EXPECT_EQ(target.GetColorId(), (std::array<std::uint8_t, 4>{1, 2, 3, 0}));
    EXPECT_EQ(target.GetFullMatrix(), targetFull);
    EXPECT_EQ(target.GetMatrix(), source.GetMatrix());
    EXPECT_EQ(target.GetObjectName(), String("source"));
    EXPECT_EQ(target.GetGeometryCount(), 1u);

    // Assigning an object to itself must not empty its geometry list before reading from it.
    const RenderObject& same = target;
    target = same;
    EXPECT_EQ(target.GetUniqueKey(), NodeKey(0x030201));
    EXPECT_EQ(target.GetGeometryCount(), 1u);
}

TEST_F(RenderObjectTest, PickingBytesAreTheKeysLowWordLittleEndian)
{
    // The low word is 0xEEFF0102, read from its lowest byte up: 02, 01, FF, EE. The upper word
    // 0xAABBCCDD has no part in the colour.
    RenderObject object(nullptr, NodeKey(0xAABBCCDDEEFF0102ull));
    EXPECT_EQ(object.GetColorId(), (std::array<std::uint8_t, 4>{0x02, 0x01, 0xFF, 0xEE}));
    // Changing the key must recompute the bytes at once, otherwise the object would still be
    // picked under its old colour.
    object.SetUniqueKey(NodeKey(0x0C0B0A));
    EXPECT_EQ(object.GetColorId(), (std::array<std::uint8_t, 4>{10, 11, 12, 0}));
}

TEST_F(RenderObjectTest, MatricesComposeInTheObjectsFrameAndInvalidateTheBox)
{
    RecordingGeometry geometry(&m_log);
    RenderObject object(&geometry);
    // The first request computes the box and marks it valid; the changes of matrix below clear
    // that mark.
    EXPECT_EQ(object.GetBoundingBox(), Cube(1.0));
    EXPECT_TRUE(object.IsBoundingBoxValid());

    MbMatrix3D scale;
    scale.Scale(2.0);
    object.Translate(MbVector3D(10.0, 0.0, 0.0));
    EXPECT_FALSE(object.IsBoundingBoxValid());
    object.MultMatrix(scale); // acts first: the box is scaled about its own origin, then moved
    // The corner (1, 1, 1) is scaled to (2, 2, 2) and then moved to (12, 2, 2). In the opposite
    // order the centre would be moved to x = 10 and scaled out to x = 20.
    EXPECT_EQ(object.GetBoundingBox(), Cube(2.0, MbCartPoint3D(10.0, 0.0, 0.0)));

    MbMatrix3D view;
    view.Move(0.0, 0.0, -10.0);
    object.SetFullMatrix(view);
    // The argument is the view alone; the object multiplies its own matrix in front of it. Passing
    // an already combined matrix would apply the placement twice.
    EXPECT_EQ(object.GetFullMatrix(), object.GetMatrix() * view);
    // Taking the full matrix out of use also resets it to the identity, so the old view is not
    // found there later. The box computed above is no longer valid after these calls either.
    object.SetUseFullMatrix(false);
    EXPECT_TRUE(object.GetFullMatrix().IsSingle());
    EXPECT_FALSE(object.IsBoundingBoxValid());

    object.ResetMatrixToIdentityMatrix();
    EXPECT_EQ(object.GetBoundingBox(), Cube(1.0));
}

TEST_F(RenderObjectTest, BoxSkipsGeometriesWithoutABoxAndIsEmptyWithoutGeometry)
{
    EXPECT_TRUE(RenderObject().GetBoundingBox().IsEmpty());
    RecordingGeometry boxless(&m_log), placed(&m_log);
    // An empty box must add nothing to the union, not even a point at the origin. The result stays
    // exactly the placed cube, x from 2 to 4.
    boxless.SetBox(MbCube());
    placed.SetBox(Cube(1.0, MbCartPoint3D(3.0, 0.0, 0.0)));
    RenderObject object(&boxless);
    object.AddGeometry(&placed);
    EXPECT_EQ(object.GetBoundingBox(), Cube(1.0, MbCartPoint3D(3.0, 0.0, 0.0)));
}

TEST_F(RenderObjectTest, VisibleStatesSetAndClearTheGeometryFlags)
{
    RecordingGeometry a(&m_log), b(&m_log);
    RenderObject object(&a);
    object.AddGeometry(&b);
    // False means that the state did not change. The call still sizes the flags to the geometry
    // count; without that, the next line would throw.
    EXPECT_FALSE(object.SetStateVisible(RenderObject::FullVisible)) << "the current state";
    EXPECT_TRUE(object.IsGeomVisibleByIndex(1)) << "sized by the call";

    EXPECT_TRUE(object.SetStateVisible(RenderObject::Invisible));
    EXPECT_FALSE(object.IsGeomVisibleByIndex(0));
    // Part visibility records the state and touches no flag, so the flags cleared by Invisible
    // stay cleared. Full visibility sets them again below.
    EXPECT_TRUE(object.SetStateVisible(RenderObject::PartVisible));
    EXPECT_FALSE(object.IsGeomVisibleByIndex(0)) << "partly visible leaves the flags to the culling";
    EXPECT_FALSE(object.IsGeomVisibleByIndex(1));
    EXPECT_TRUE(object.SetStateVisible(RenderObject::FullVisible));
    EXPECT_TRUE(object.IsGeomVisibleByIndex(0));
    // A state passed as the number 308 clears the flags as Invisible does, and GetVisibleState
    // returns the same number unchanged.
    EXPECT_TRUE(object.SetStateVisible(static_cast<RenderObject::VisibleState>(308)));
    EXPECT_FALSE(object.IsGeomVisibleByIndex(1));
    EXPECT_EQ(object.GetVisibleState(), 308);
}

TEST_F(RenderObjectTest, FlagIndicesOutOfRangeThrowTheVectorText)
{
    RecordingGeometry a(&m_log);
    RenderObject object(&a);
    // Reading does not size the flags, so index 0 fails although the object has one geometry.
    EXPECT_EQ(OutOfRangeText([&] { (void)object.IsGeomVisibleByIndex(0); }), "invalid vector<bool> subscript")
        << "no flags before the first sizing";
    // The setter sizes the flags to the geometry count before it writes. With one geometry, index
    // 0 then works while 1 and 5 still throw: the flags do not grow to fit the index.
    object.SetVisibleGeomByIndex(0, false);
    EXPECT_FALSE(object.IsGeomVisibleByIndex(0));
    EXPECT_EQ(OutOfRangeText([&] { (void)object.IsGeomVisibleByIndex(1); }), "invalid vector<bool> subscript");
    EXPECT_EQ(OutOfRangeText([&] { object.SetVisibleGeomByIndex(5, true); }), "invalid vector<bool> subscript");
}

TEST_F(RenderObjectTest, TransparencyFollowsTheRenderingState)
{
    // An object without geometry answers false to both questions and does not fail.
    EXPECT_FALSE(RenderObject().IsTransparent());
    EXPECT_FALSE(RenderObject().IsExistTransparentMaterials());

    RecordingGeometry geometry(&m_log);
    RenderObject object(&geometry);
    EXPECT_FALSE(object.IsTransparent());
    EXPECT_FALSE(object.IsExistTransparentMaterials());

    RenderState* state = object.GetRenderState();
    // This state alone makes the object transparent, with no special material set.
    state->SetRenderingState(StateSpecialTransparency);
    EXPECT_TRUE(object.IsTransparent());

    auto* glass = new Material();
    glass->SetOpacity(0.5);
    state->SetSpecialMaterial(glass);
    // The special material is set first and then brought into use by this state. Its opacity of
    // 0.5 is below 1, so the object counts as transparent.
    state->SetRenderingState(StateSpecialMaterial);
    EXPECT_TRUE(object.IsTransparent());
    EXPECT_TRUE(object.IsExistTransparentMaterials());
    // The change is made through the test's own pointer and the answer changes with it. The render
    // state refers to this same material, and opacity is read when the question is asked, not
    // cached.
    glass->SetOpacity(1.0);
    EXPECT_FALSE(object.IsTransparent());
}

TEST_F(RenderObjectTest, PickingDrawsOutsideSelectionModeFail)
{
    RecordingGeometry geometry(&m_log);
    RenderObject object(&geometry);
    GlobalFlags::SetSelectionMode(false);
    // The expected text is the asserted expression itself, so rewording that condition in the
    // render object changes the result here.
    EXPECT_EQ(RenderObjectFailedCondition([&] { object.OGLDrawBodySelectionMode(); }),
              "GlobalFlags::IsSelectionMode()");
    EXPECT_EQ(RenderObjectFailedCondition([&] { (void)object.OGLDrawPrimitiveSelectionMode(0); }),
              "GlobalFlags::IsSelectionMode()");
    // The assertion must come before the geometry loop: a failed call leaves no draw behind.
    EXPECT_TRUE(m_log.empty());
}

TEST_F(RenderObjectTest, DrawSkipsFlaggedGeometriesAndGivesEachItsBodyIndex)
{
    RecordingGeometry a(&m_log), b(&m_log), c(&m_log);
    RenderObject object(&a);
    object.AddGeometry(&b);
    object.AddGeometry(&c);
    object.SetDefaultLevelOfDetail(30);
    object.SetVisibleGeomByIndex(1, false);

    object.OGLDrawGivenMode(ModeWireframe, false, nullptr, nullptr);
    // A record lists geometry, mode, rendering state, body index and level. The hidden geometry
    // leaves a gap, so c keeps index 2, and with level of detail off the object's default of 30 is
    // handed on.
    EXPECT_EQ(m_log, (DrawLog{{&a, ModeWireframe, StateDefault, 0, 30}, {&c, ModeWireframe, StateDefault, 2, 30}}));
    // The mode stays in the render state after the draw, and a draw without a viewport uses a
    // scale of 1.
    EXPECT_EQ(object.GetRenderState()->GetRenderingMode(), ModeWireframe);
    EXPECT_EQ(object.GetRenderState()->GetScale(), 1.0);

    // A geometry added later is shown by the next draw.
    m_log.clear();
    RecordingGeometry d(&m_log);
    object.AddGeometry(&d);
    object.OGLDrawGivenMode(ModeShaded, false, nullptr, nullptr);
    // Four draws mean that b is shown again too: after the list has grown, the flag cleared for
    // index 1 no longer holds. Code that hides geometries has to hide them again after adding one.
    EXPECT_EQ(m_log.size(), 4u);
    EXPECT_EQ(m_log.back(), (DrawRecord{&d, ModeShaded, StateDefault, 3, 30}));

    // Without geometry nothing is drawn.
    RenderObject().OGLDrawGivenMode(ModeShaded, true, nullptr, nullptr);
    // Still the four records of the previous draw, as the log was not cleared in between.
    EXPECT_EQ(m_log.size(), 4u);
}

TEST_F(RenderObjectTest, PickingWithoutAMatchDrawsNothing)
{
    GlobalFlags::SetSelectionMode(true);
    // With no geometry at all the result is 0xFFFFFFFF, while a failed search through a filled
    // list returns the count, 2 below. A caller has to treat both as "no match".
    EXPECT_EQ(RenderObject().OGLDrawPrimitiveSelectionMode(5), 0xFFFFFFFFu);
    RecordingGeometry a(&m_log), b(&m_log);
    RenderObject object(&a);
    object.AddGeometry(&b);
    // Picking compares the low 32 bits of the key, so the argument is cut to that width in the
    // same way.
    const unsigned bKey = static_cast<unsigned>(b.GetUniqueKey().GetKey() & 0xFFFFFFFFu);
    EXPECT_EQ(object.OGLDrawPrimitiveSelectionMode(bKey + 1000), 2u);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(object.OGLDrawPrimitiveSelectionMode(bKey), 1u);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].m_geometry, &b);
    // Primitive picking draws at level 0 and ignores the object's default level, whereas body
    // picking further down uses the default of 45.
    EXPECT_EQ(m_log[0].m_level, 0);
    EXPECT_EQ(m_log[0].m_state, StatePrimitiveSelection);
    // The selection state holds during the draw alone and is put back afterwards, so a later
    // normal draw does not run in a picking state.
    EXPECT_EQ(object.GetRenderState()->GetRenderingState(), StateDefault);

    m_log.clear();
    object.SetDefaultLevelOfDetail(45);
    object.OGLDrawBodySelectionMode();
    EXPECT_EQ(m_log,
              (DrawLog{{&a, ModeShaded, StateBodySelection, 0, 45}, {&b, ModeShaded, StateBodySelection, 1, 45}}));
    EXPECT_EQ(object.GetRenderState()->GetRenderingState(), StateDefault);
}

// ---- Level of detail and pixel culling ----------------------------------------------------

// A 1000 x 1000 view whose culling size of 100 pixels gives the static ratio 10 and the dynamic
// ratio 20, and a camera 10 units from the origin.
class LevelOfDetailTest : public RenderObjectTest
{
protected:
    void SetUp() override
    {
        // The base class must run first, as it switches pixel culling off; the cases that need
        // culling switch it on themselves.
        RenderObjectTest::SetUp();
        m_viewport.SetSizeViewport(1000, 1000, false);
        m_viewport.SetPixelCullingSize(100);
        // The expected levels and the culled cases are worked out from these two ratios, so the
        // tests stop here if the viewport derives others.
        ASSERT_DOUBLE_EQ(m_viewport.GetStaticPixelCullingRatio(), 10.0);
        ASSERT_DOUBLE_EQ(m_viewport.GetDynamicPixelCullingRatio(), 20.0);
        // The distance of 10 appears again as a factor in CubeSeenAt. The two have to change
        // together.
        m_viewport.GetCamera()->Init(MbCartPoint3D(0.0, 0.0, 10.0), MbCartPoint3D(), MbVector3D(0.0, 1.0, 0.0));
    }

    // A cube at the origin whose diagonal is `percent` of the view's width at the camera's
    // distance.
    MbCube CubeSeenAt(double percent) const
    {
        // The tangent times the distance is the width of the view at the origin. A cube of side s
        // has diagonal s·√3, so dividing by √3 gives the side and by 2 the half side that Cube
        // expects.
        const double diagonal = percent / 100.0 * m_viewport.GetTangentCamera() * 10.0;
        return Cube(diagonal / std::sqrt(3.0) / 2.0);
    }

    Viewport m_viewport;
};

struct LevelCase {
    const char* m_name;
    bool m_pixelCulling;
    bool m_levelOfDetail;
    double m_percent;
    bool m_ignoresCulling;
    // False passes a null viewport, which leaves the draw without a camera to measure the size
    // against.
    bool m_withViewport;
    int m_default;
    int m_expected; // -1: not drawn
};

TEST_F(LevelOfDetailTest, LevelTable)
{
    // With e = 100 - percent, the expected level is (e - 50) / 50 as a percentage, but not below
    // the default. Percent 15 gives e 85 and level 70; percent 80 gives e 20, a negative value, so
    // the default 20 stands. Inputs such as 19.99 put the result just above a whole number, here
    // 60.02. Culling compares percent with the static ratio 10 when level of detail is off and the
    // dynamic ratio 20 when it is on: 15 is drawn in the first case and culled in the second.
    const LevelCase cases[] = {
        {"no culling, no level: the default", false, false, 1.0, false, true, 20, 20},
        {"culled below the static ratio", true, false, 5.0, false, true, 20, -1},
        {"drawn above the static ratio at the default", true, false, 15.0, false, true, 20, 20},
        {"percent 80: e 20, the default", false, true, 80.0, false, true, 20, 20},
        {"percent 20: e 80, max(default, 60)", false, true, 19.99, false, true, 20, 60},
        {"percent 20 with a higher default", false, true, 19.99, false, true, 70, 70},
        {"percent 15 without culling: 70", false, true, 14.99, false, true, 20, 70},
        {"culled below the dynamic ratio", true, true, 15.0, false, true, 20, -1},
        {"above the dynamic ratio: 50", true, true, 24.99, false, true, 20, 50},
        {"ignoring culling, level off", true, false, 5.0, true, true, 20, 20},
        {"ignoring culling keeps its level choice", true, true, 4.99, true, true, 20, 90},
        {"level on without a viewport: 0", true, true, 5.0, false, false, 20, 0},
        {"culling on without a viewport: the default", true, false, 5.0, false, false, 20, 20},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        m_log.clear();
        GlobalFlags::SetPixelCulling(c.m_pixelCulling);
        // A new geometry and object for each case keep cached boxes and flags from carrying over;
        // the viewport is shared.
        RecordingGeometry geometry(&m_log);
        geometry.SetBox(CubeSeenAt(c.m_percent));
        // Set on the geometry, not the object. It prevents the skip but leaves the choice of level
        // alone: percent 4.99 is below both ratios, yet it is drawn at level 90.
        geometry.IgnorePixelCulling(c.m_ignoresCulling);
        RenderObject object(&geometry);
        object.SetDefaultLevelOfDetail(c.m_default);
        object.OGLDrawGivenMode(ModeShaded, c.m_levelOfDetail, c.m_withViewport ? &m_viewport : nullptr, nullptr);
        if (c.m_expected < 0) {
            EXPECT_TRUE(m_log.empty());
        } else {
            // A failure here returns from the test, so the remaining cases are not run.
            ASSERT_EQ(m_log.size(), 1u);
            EXPECT_EQ(m_log[0].m_level, c.m_expected);
        }
    }
}

TEST_F(LevelOfDetailTest, PlacementScaleAndTheOrientedBoxSetTheSize)
{
    RecordingGeometry geometry(&m_log);
    geometry.SetBox(CubeSeenAt(9.99));
    RenderObject object(&geometry);
    // Pixel culling is off, so the geometry is drawn although 9.99 percent lies below both ratios,
    // and its level can be observed.
    object.OGLDrawGivenMode(ModeShaded, true, &m_viewport, nullptr);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].m_level, 80) << "percent 10: e 90";

    // Twice the size on screen: percent 20, e 80.
    MbMatrix3D scale;
    scale.Scale(2.0);
    // The size is taken from the placed box: 9.99 percent doubles to 19.98, which gives e 80.02
    // and level 60.
    object.SetMatrix(scale);
    m_log.clear();
    object.OGLDrawGivenMode(ModeShaded, true, &m_viewport, nullptr);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].m_level, 60);

    // The oriented box measures the larger seen side: a cube of side s looked at face-on shows s,
    // not its diagonal s·√3.
    GlobalFlags::SetPixelCullingOrientedBoundBox(true);
    // Removes the scale of 2 from the previous step, which would otherwise double the side set
    // below.
    object.ResetMatrixToIdentityMatrix();
    // The side itself, not the diagonal, is set to 39.99 percent of the view's width at the
    // camera's distance, so CubeSeenAt cannot be used here.
    const double side = 0.3999 * m_viewport.GetTangentCamera() * 10.0;
    geometry.SetBox(Cube(side / 2.0));
    m_log.clear();
    object.OGLDrawGivenMode(ModeShaded, true, &m_viewport, nullptr);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].m_level, 20) << "percent 40: e 60, (60 - 50) / 50 = 20";
}

} // namespace

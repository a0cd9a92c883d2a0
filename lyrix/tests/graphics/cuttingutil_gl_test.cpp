// Section planes on a compatibility context, into a framebuffer object with 8 stencil bits: plane
// equations and box states, clip-plane numbering, caps read back by pixels, and the outlines with
// the state they leave behind.

#include "gltest_fixture.h"

#include "graphics/lyr_cuttingtool.h"
#include "graphics/lyr_cuttingutil.h"
#include "graphics/lyr_cuttingutil_p.h"
#include "graphics/lyr_rendercontainer.h"
#include "opengl/lyr_opengl.h"
#include "rendering/lyr_material.h"

#include <zyn/constants.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using LYR::CuttingUtil;
using LYR::PlaneBoxState;
using LYR::SectionPlaneId;
using CutRgba = std::array<int, 4>;

// The viewport is square and spans world -2 to 2, so one world unit is 16 pixels. Column gives 20
// for x = -0.75, 32 for 0 and 44 for 0.75, and because the view is symmetric the tests also use it
// for rows.
constexpr int kCutSide = 64;

// Gives each test its own compatibility context and a square framebuffer with an orthographic view
// straight down world z. Because the projection is set once here, tests change just the modelview
// matrix and can predict by hand which world point lands on which pixel.
class CuttingGLTest : public lyr_test::GLTest
{
protected:
    CuttingGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    // The order matters: the context must be current before the framebuffer is created, and the
    // framebuffer must be complete before state is queried or cleared. The ASSERTs end the setup
    // early, since the later pixel results would mean nothing without a usable target.
    void SetUp() override
    {
        lyr_test::GLTest::SetUp();
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        m_target = std::make_unique<lyr_test::TestFramebuffer>(kCutSide, kCutSide, GL_DEPTH24_STENCIL8);
        ASSERT_TRUE(m_target->IsComplete());
        // GL_STENCIL_BITS describes the framebuffer bound at the time, so this also shows that the
        // new target, and not some default surface, is the one being drawn to.
        GLint stencilBits = 0;
        ::glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        ASSERT_EQ(stencilBits, 8);

        ::glViewport(0, 0, kCutSide, kCutSide);
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadIdentity();
        // World x and y in [-2, 2] fill the square; larger z is nearer the eye.
        ::glOrtho(-2, 2, -2, 2, -10, 10);
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadIdentity();
        ::glDisable(GL_LIGHTING);
        ::glEnable(GL_DEPTH_TEST);
        ::glClearColor(0, 0, 0, 1);
        ::glClearStencil(0);
        ::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Errors raised by the setup are drained here, so the check in TearDown reports what the
        // test body caused.
        while (::glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        // This runs before any cleanup call, so an error found here comes from the test itself. It
        // makes every test of the fixture also a test for a clean OpenGL error state.
        EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        auto* f = lyr_test::lyr_CurrentFunctions();
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The framebuffer is released by hand while the context is still there, after it has been
        // unbound.
        m_target.reset();
    }

    // The pixel of window column x, row y (from the bottom).
    static CutRgba Pixel(int x, int y)
    {
        unsigned char p[4] = {};
        ::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }
    // The window column of world x.
    static int Column(double x) { return static_cast<int>((x + 2.0) / 4.0 * kCutSide); }

    static std::vector<unsigned char> Stencil()
    {
        // The buffer starts with a non-zero filler. If the read fails and writes nothing, a test
        // that counts zeros then fails instead of passing on untouched memory.
        std::vector<unsigned char> s(kCutSide * kCutSide, 0xAB);
        ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
        ::glReadPixels(0, 0, kCutSide, kCutSide, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, s.data());
        return s;
    }

    // Declared before the framebuffer, so that by member order it is destroyed after it. Swapping
    // the two would let the framebuffer outlive its context whenever TearDown had not already
    // released it.
    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
};

// Has the same extents as the cube drawn below. The planes are classified against this box and not
// against the drawn geometry, so the two must be changed together.
const MbCube kCutUnitCube(MbCartPoint3D(-1, -1, -1), MbCartPoint3D(1, 1, 1));

// A closed cube [-1, 1]³ with outward, counter-clockwise faces: the far face (z = -1) blue, the
// other five green, so green is the colour left current.
void lyr_DrawCutCube()
{
    ::glBegin(GL_QUADS);
    ::glColor3ub(0, 0, 255);
    ::glVertex3d(-1, -1, -1);
    ::glVertex3d(-1, 1, -1);
    ::glVertex3d(1, 1, -1);
    ::glVertex3d(1, -1, -1);
    ::glColor3ub(0, 255, 0);
    ::glVertex3d(-1, -1, 1);
    ::glVertex3d(1, -1, 1);
    ::glVertex3d(1, 1, 1);
    ::glVertex3d(-1, 1, 1);
    ::glVertex3d(1, -1, -1);
    ::glVertex3d(1, 1, -1);
    ::glVertex3d(1, 1, 1);
    ::glVertex3d(1, -1, 1);
    ::glVertex3d(-1, -1, -1);
    ::glVertex3d(-1, -1, 1);
    ::glVertex3d(-1, 1, 1);
    ::glVertex3d(-1, 1, -1);
    ::glVertex3d(-1, 1, -1);
    ::glVertex3d(-1, 1, 1);
    ::glVertex3d(1, 1, 1);
    ::glVertex3d(1, 1, -1);
    ::glVertex3d(-1, -1, -1);
    ::glVertex3d(1, -1, -1);
    ::glVertex3d(1, -1, 1);
    ::glVertex3d(-1, -1, 1);
    ::glEnd();
}

// One frame as the container, the render object and a mesh geometry drive the planes.
void lyr_DrawCutFrame(CuttingUtil& cut, const MbMatrix3D& modelView, const MbCube& box,
                      const std::function<void()>& drawScene)
{
    ::glMatrixMode(GL_MODELVIEW);
    ::glLoadIdentity();
    // The planes are prepared while the current matrix is the identity, with the view passed as an
    // argument; the view itself is loaded afterwards for the drawing. Preparing has to come first,
    // as the box states in the next step are worked out for the planes it activates.
    cut.PrepareClipMode(modelView);
    ::glLoadMatrixd(modelView.GetData());
    // False means the planes leave nothing of the box, so the frame ends with no clip plane
    // switched on and no scene drawn.
    if (!cut.PreparePlanesStates(box))
        return;
    cut.EnableClipMode(true);
    drawScene();
    // The callback is drawn again here to count in the stencil buffer, so it must issue the same
    // geometry as the visible pass. The clip mode stays on until the caps themselves are drawn.
    cut.PrepareRenderCapPlanes(drawScene);
    cut.RenderCapPlanes();
    cut.EnableClipMode(false);
}

// The view from behind: half a turn about world y.
MbMatrix3D lyr_CutFromBehind()
{
    // Starting from the identity, x and z change sign, which is a rotation and not a mirror image,
    // so the winding of the faces is kept. World (0.75, 0, -1) goes to (-0.75, 0, 1): on the left
    // of the window and near the eye.
    MbMatrix3D m;
    m.SetEl(0, 0, -1);
    m.SetEl(2, 2, -1);
    return m;
}

// The z direction points to the side that is kept and need not have unit length: (1, 0, 1) gives
// an equation with coefficients of about 0.7071.
MbPlacement3D lyr_CutThrough(const MbCartPoint3D& origin, const MbVector3D& z)
{
    return MbPlacement3D(origin, z);
}

// ---- Plane equations and box states -----------------------------------------------------

struct CutPlaneCase {
    MbPlacement3D placement;
    // Two calls with true must give the same equation as one, because Invert sets a state and does
    // not toggle it.
    int inversions; // Invert(true) calls; -1: Invert(true) then Invert(false)
    // Coefficients a, b, c, d of the plane; a point is kept where ax + by + cz + d is not
    // negative. A normal of (0, 0, 1) through z = 5 therefore gives d = -5.
    std::array<double, 4> equation;
    PlaneBoxState state;
};

struct CutStateRow {
    const char* name;
    // Planes are added in this order, and the test expects the active clip planes in the same
    // order, so index i means the same plane in both lists.
    std::vector<CutPlaneCase> planes;
    MbCube box;
    // What PreparePlanesStates returns for the whole set. In the rows it is false when every plane
    // removes the box, and true as soon as one plane cuts or keeps it.
    bool result;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in failure messages;
// without it the struct would be dumped as raw bytes.
void PrintTo(const CutStateRow& row, std::ostream* os)
{
    *os << row.name;
}

class CuttingStates : public CuttingGLTest, public ::testing::WithParamInterface<CutStateRow>
{};

const double kCutHalfRoot = std::sqrt(0.5);
// The boxes are named by their position relative to z = 0. Against the plane at z = 5 this one
// lies on the removed side, with values from 1 - 5 = -4 to 2 - 5 = -3.
const MbCube kCutAbove(MbCartPoint3D(-1, -1, 1), MbCartPoint3D(1, 1, 2));
const MbCube kCutBelow(MbCartPoint3D(-1, -1, -2), MbCartPoint3D(1, 1, -1));
const MbCube kCutAcross(MbCartPoint3D(-1, -2, -3), MbCartPoint3D(1, 2, 3));

TEST_P(CuttingStates, EquationStatesAndResult)
{
    const CutStateRow& row = GetParam();
    CuttingUtil cut;
    std::vector<SectionPlaneId> ids;
    for (const CutPlaneCase& want : row.planes) {
        const SectionPlaneId id = cut.AddSectionPlane(want.placement);
        if (want.inversions < 0) {
            cut.Invert(id, true);
            cut.Invert(id, false);
        }
        for (int i = 0; i < want.inversions; ++i)
            cut.Invert(id, true);
        ids.push_back(id);
    }
    // With an identity view, world and eye space coincide, so the equation read back from OpenGL
    // can be compared directly with the world equation of the row.
    cut.PrepareClipMode(MbMatrix3D());
    EXPECT_EQ(cut.PreparePlanesStates(row.box), row.result);

    const LYR::CuttingUtilPrivate& d = cut.lyr_d();
    // An ASSERT and not an EXPECT, because the loop below indexes the active planes by the row's
    // count.
    ASSERT_EQ(d.m_activeClipPlanes.size(), row.planes.size());
    for (std::size_t i = 0; i < row.planes.size(); ++i) {
        const CutPlaneCase& want = row.planes[i];
        // Looked up by id, so the equation belongs to the plane this row entry added, while the
        // loaded equation is read through its clip-plane slot. Agreement of the two ties the slot
        // to the plane.
        const LYR::SectionPlane* plane = d.Find(ids[i]);
        ASSERT_NE(plane, nullptr);
        double loaded[4] = {};
        ::glGetClipPlane(d.m_activeClipPlanes[i].m_clipPlane, loaded);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(plane->GetParams()[k], want.equation[k], 1e-12) << "plane " << i << " coefficient " << k;
            // Mesa keeps clip planes in single precision.
            EXPECT_NEAR(loaded[k], want.equation[k], 1e-6) << "plane " << i << " coefficient " << k;
        }
        EXPECT_EQ(d.m_activeClipPlanes[i].m_state, want.state) << "plane " << i;
        // Only a cut box leaves a rectangle for the cap: the box projected into the plane.
        if (want.state == PlaneBoxState::Cut) {
            // The expected rectangle is computed anew from the plane's own placement, so inverted
            // planes are measured in whatever placement they report.
            MbRect expected;
            row.box.ProjectionRect(plane->GetPlacement(), expected);
            EXPECT_DOUBLE_EQ(plane->GetRect().left, expected.left);
            EXPECT_DOUBLE_EQ(plane->GetRect().top, expected.top);
            EXPECT_FALSE(expected.IsEmpty());
        } else {
            // A plane that keeps or removes the whole box has no cross-section, so its rectangle
            // has to be empty and cannot hold an old one.
            EXPECT_TRUE(plane->GetRect().IsEmpty());
        }
    }
}

const MbPlacement3D kCutOrigin = lyr_CutThrough(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1));
const MbPlacement3D kCutAtFive = lyr_CutThrough(MbCartPoint3D(0, 0, 5), MbVector3D(0, 0, 1));
const MbPlacement3D kCutTilted = lyr_CutThrough(MbCartPoint3D(1, 0, 0), MbVector3D(1, 0, 1));
constexpr PlaneBoxState kStateCut = PlaneBoxState::Cut;
constexpr PlaneBoxState kStateKept = PlaneBoxState::Kept;
constexpr PlaneBoxState kStateRemoved = PlaneBoxState::Removed;

// Worked by the corner nearest the kept side. For Tilted that is x = z = -2, giving 0.7071 * -4 -
// 0.7071 = -3.54, so the box is removed. In TwoPlanesOneKeeps the inverted plane gives 5 - z,
// which is 6 to 7 over the box, so it is kept. The box of TouchingWithinTolerance starts 5e-5
// above the plane and still counts as cut.
INSTANTIATE_TEST_SUITE_P(
    Rows, CuttingStates,
    ::testing::Values(
        CutStateRow{"ThroughOriginBoxAbove", {{kCutOrigin, 0, {0, 0, 1, 0}, kStateKept}}, kCutAbove, true},
        CutStateRow{"ThroughOriginBoxBelow", {{kCutOrigin, 0, {0, 0, 1, 0}, kStateRemoved}}, kCutBelow, false},
        CutStateRow{"ThroughOriginBoxAcross", {{kCutOrigin, 0, {0, 0, 1, 0}, kStateCut}}, kCutAcross, true},
        CutStateRow{"TouchingWithinTolerance",
                    {{kCutOrigin, 0, {0, 0, 1, 0}, kStateCut}},
                    MbCube(MbCartPoint3D(0, 0, 5e-5), MbCartPoint3D(1, 1, 1)),
                    true},
        CutStateRow{"AtFiveBoxBelowIt", {{kCutAtFive, 0, {0, 0, 1, -5}, kStateRemoved}}, kCutAbove, false},
        CutStateRow{"InvertedKeepsTheOtherSide", {{kCutOrigin, 1, {0, 0, -1, 0}, kStateKept}}, kCutBelow, true},
        CutStateRow{"InvertedRemovesAbove", {{kCutOrigin, 1, {0, 0, -1, 0}, kStateRemoved}}, kCutAbove, false},
        CutStateRow{"InvertedTwiceIsInvertedOnce", {{kCutOrigin, 2, {0, 0, -1, 0}, kStateCut}}, kCutAcross, true},
        CutStateRow{"InvertedAndBack", {{kCutAtFive, -1, {0, 0, 1, -5}, kStateRemoved}}, kCutAbove, false},
        CutStateRow{"Tilted",
                    {{kCutTilted, 0, {kCutHalfRoot, 0, kCutHalfRoot, -kCutHalfRoot}, kStateRemoved}},
                    MbCube(MbCartPoint3D(-3, -1, -3), MbCartPoint3D(-2, 1, -2)),
                    false},
        CutStateRow{"TwoPlanesOneKeeps",
                    {{kCutOrigin, 0, {0, 0, 1, 0}, kStateRemoved}, {kCutAtFive, 1, {0, 0, -1, 5}, kStateKept}},
                    kCutBelow,
                    true},
        CutStateRow{"TwoPlanesBothRemove",
                    {{kCutOrigin, 0, {0, 0, 1, 0}, kStateRemoved},
                     {kCutTilted, 0, {kCutHalfRoot, 0, kCutHalfRoot, -kCutHalfRoot}, kStateRemoved}},
                    kCutBelow,
                    false}),
    [](const ::testing::TestParamInfo<CutStateRow>& info) { return std::string(info.param.name); });

TEST_F(CuttingGLTest, ClipPlanesAreNumberedOverEnabledPlanesOnly)
{
    CuttingUtil cut;
    const SectionPlaneId a = cut.AddSectionPlane(kCutOrigin);
    const SectionPlaneId b = cut.AddSectionPlane(kCutAtFive);
    const SectionPlaneId c = cut.AddSectionPlane(kCutTilted);
    // The disabled plane sits between two enabled ones, so a numbering by position in the full set
    // would leave a gap and fail below.
    cut.Enable(b, false);
    cut.PrepareClipMode(MbMatrix3D());
    const LYR::CuttingUtilPrivate& d = cut.lyr_d();
    ASSERT_EQ(d.m_activeClipPlanes.size(), 2u);
    EXPECT_EQ(d.m_activeClipPlanes[0].m_id, a);
    EXPECT_EQ(d.m_activeClipPlanes[0].m_clipPlane, static_cast<unsigned>(GL_CLIP_PLANE0));
    EXPECT_EQ(d.m_activeClipPlanes[1].m_id, c);
    EXPECT_EQ(d.m_activeClipPlanes[1].m_clipPlane, static_cast<unsigned>(GL_CLIP_PLANE1));
    double second[4] = {};
    ::glGetClipPlane(GL_CLIP_PLANE1, second);
    // Tells the tilted plane from the disabled one: the plane at z = 5 would show 0 and -5 in
    // these two coefficients.
    EXPECT_NEAR(second[0], kCutHalfRoot, 1e-6);
    EXPECT_NEAR(second[3], -kCutHalfRoot, 1e-6);

    // Loaded but not switched on; the states decide which go on.
    EXPECT_FALSE(::glIsEnabled(GL_CLIP_PLANE0));
    // Called on purpose before PreparePlanesStates. Without box states the call has no plane to
    // switch on, so a frame that skips the classification is drawn unclipped.
    cut.EnableClipMode(true);
    EXPECT_FALSE(::glIsEnabled(GL_CLIP_PLANE0)) << "unclassified planes stay off";
    // The box runs through both planes: z spans -3 to 3 around the first, and the tilted equation
    // is negative at one corner and positive at the opposite one.
    EXPECT_TRUE(cut.PreparePlanesStates(kCutAcross));
    cut.EnableClipMode(true);
    EXPECT_TRUE(::glIsEnabled(GL_CLIP_PLANE0));
    EXPECT_TRUE(::glIsEnabled(GL_CLIP_PLANE1));
    EXPECT_FALSE(::glIsEnabled(GL_CLIP_PLANE2));
    cut.EnableClipMode(false);
    EXPECT_FALSE(::glIsEnabled(GL_CLIP_PLANE0));
    EXPECT_FALSE(::glIsEnabled(GL_CLIP_PLANE1));

    // With the clip mode off the previous planes go off and nothing removes a box.
    cut.EnableClipMode(true);
    // This overload without an id switches the whole clip mode, unlike the one above that takes a
    // plane id. The next PrepareClipMode then has to turn off the planes left on by the frame
    // before.
    cut.Enable(false);
    cut.PrepareClipMode(MbMatrix3D());
    EXPECT_TRUE(d.m_activeClipPlanes.empty());
    EXPECT_FALSE(::glIsEnabled(GL_CLIP_PLANE0));
    EXPECT_FALSE(::glIsEnabled(GL_CLIP_PLANE1));
    // The plane at z = 0 would remove this box, and so would the tilted one. True here shows that
    // an empty set of active planes leaves the box alone.
    EXPECT_TRUE(cut.PreparePlanesStates(kCutBelow));
    // The matrices are OpenGL's own and come back as they were.
    GLint depth = 0;
    ::glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // A depth of 1 means that each pushed modelview matrix was popped again.
    EXPECT_EQ(depth, 1);
}

TEST_F(CuttingGLTest, TheCutIsEyeVisibleWhenItsRemovedSideFacesTheViewer)
{
    struct Row {
        const char* name;
        MbPlacement3D placement;
        bool inverted;
        MbMatrix3D modelView;
        bool visible;
    };
    // A quarter turn about x that brings world -y towards the eye (y to -z, z to y).
    MbMatrix3D turnedUp;
    // Points are row vectors, so row 1 is where world y goes. The normal (0, 1, 0) becomes (0, 0,
    // -1), which leaves the removed side facing the eye.
    turnedUp.SetEl(1, 1, 0);
    turnedUp.SetEl(1, 2, -1);
    turnedUp.SetEl(2, 2, 0);
    turnedUp.SetEl(2, 1, 1);
    // A cut is visible when the kept direction has a negative z in eye space. The four rows give
    // +1, -1, -1 and -1, so the first alone is hidden.
    const Row rows[] = {
        {"RemovedSideAway", kCutOrigin, false, MbMatrix3D(), false},
        {"InvertedFacesTheViewer", kCutOrigin, true, MbMatrix3D(), true},
        {"SeenFromBehind", kCutOrigin, false, lyr_CutFromBehind(), true},
        {"NormalAlongY", lyr_CutThrough(MbCartPoint3D(0, 0, 0), MbVector3D(0, 1, 0)), false, turnedUp, true},
    };
    for (const Row& row : rows) {
        CuttingUtil cut;
        const SectionPlaneId id = cut.AddSectionPlane(row.placement);
        cut.Invert(id, row.inverted);
        // Visibility follows from the view matrix at this step and needs no box, which is why
        // PreparePlanesStates is not called.
        cut.PrepareClipMode(row.modelView);
        EXPECT_EQ(cut.lyr_d().Find(id)->IsEyeVisible(), row.visible) << row.name;
    }
}

// ---- Caps by pixels ---------------------------------------------------------------------

constexpr CutRgba kCutRed{255, 0, 0, 255};
constexpr CutRgba kCutGreen{0, 255, 0, 255};
constexpr CutRgba kCutBlue{0, 0, 255, 255};
constexpr CutRgba kCutClear{0, 0, 0, 255};

// Expired differs from None in that a material was set but its last owner has gone before drawing.
// Both must end in the same pixels.
enum class CutCapMaterial { Red, None, Expired };

struct CutCapRow {
    const char* name;
    // Inverting swaps the kept half, and from an unchanged viewpoint it also changes whether the
    // cut faces the viewer.
    bool inverted;
    bool closed;
    CutCapMaterial material;
    bool fromBehind;
    // Window columns of world x = -0.75, 0 and 0.75 seen from the front; from behind the
    // window shows them mirrored.
    CutRgba left;
    CutRgba centre;
    CutRgba right;
};

void PrintTo(const CutCapRow& row, std::ostream* os)
{
    *os << row.name;
}

class CuttingCaps : public CuttingGLTest, public ::testing::WithParamInterface<CutCapRow>
{};

// The plane through the centre keeps x - z / 2 >= 0: seen from the front it removes the near
// part, and the columns left of x = -0.5 keep nothing.
const MbPlacement3D kCutCapPlane = lyr_CutThrough(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, -0.5));

TEST_P(CuttingCaps, ThePixelsOfTheCut)
{
    const CutCapRow& row = GetParam();
    CuttingUtil cut;
    const SectionPlaneId id = cut.AddSectionPlane(kCutCapPlane);
    cut.Invert(id, row.inverted);
    cut.CloseSectionPlane(id, row.closed);
    // The plane does not own the material. This pointer has to live until the frame is drawn, or
    // the row would turn into the expired case.
    auto red = std::make_shared<LYR::Material>(LYR::Color(255, 0, 0, 255));
    if (row.material != CutCapMaterial::None)
        cut.SetSurfaceMaterial(id, red);
    // Released after it was handed over and before the frame, so the plane is left with a
    // reference that can no longer be locked.
    if (row.material == CutCapMaterial::Expired)
        red.reset();

    ::glLineWidth(1.0f);
    lyr_DrawCutFrame(cut, row.fromBehind ? lyr_CutFromBehind() : MbMatrix3D(), kCutUnitCube, lyr_DrawCutCube);

    const int y = kCutSide / 2;
    const int left = Column(-0.75), centre = Column(0.0), right = Column(0.75);
    EXPECT_EQ(Pixel(left, y), row.left);
    EXPECT_EQ(Pixel(centre, y), row.centre);
    EXPECT_EQ(Pixel(right, y), row.right);
    EXPECT_EQ(Pixel(2, y), kCutClear) << "outside the cube";

    // Nothing of the counting is left: stencil off and cleared, clip planes off, one matrix.
    EXPECT_FALSE(::glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(::glIsEnabled(GL_CLIP_PLANE0));
    const std::vector<unsigned char> stencil = Stencil();
    // The stencil is read after the caps. A value left behind would be taken into the count of the
    // next plane or frame.
    EXPECT_EQ(std::count(stencil.begin(), stencil.end(), 0), kCutSide * kCutSide);
    GLfloat width = 0;
    ::glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
    GLint depth = 0;
    ::glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}

// Without a usable material the cap is green, because that is the colour the cube's drawing leaves
// current. In InvertedFromBehind the centre keeps z from about -0.06, so the blue face at z = -1
// is cut off and the cap shows; on the right, at world x = -0.78, the face is still there.
INSTANTIATE_TEST_SUITE_P(
    Rows, CuttingCaps,
    ::testing::Values(
        // The inside of the far face (blue) would show at the centre without a cap.
        CutCapRow{"RedSurfaceMaterial", false, true, CutCapMaterial::Red, false, kCutClear, kCutRed, kCutGreen},
        CutCapRow{"NoMaterialTakesTheGeometrysColour", false, true, CutCapMaterial::None, false, kCutClear,
                  kCutGreen, kCutGreen},
        CutCapRow{"ExpiredMaterialCountsAsNone", false, true, CutCapMaterial::Expired, false, kCutClear, kCutGreen,
                  kCutGreen},
        CutCapRow{"NotClosedHasNoCap", false, false, CutCapMaterial::Red, false, kCutClear, kCutBlue, kCutGreen},
        // Inverted, the other half remains; its removed side faces away, so no cap is drawn.
        CutCapRow{"InvertedFacingAway", true, true, CutCapMaterial::Red, false, kCutGreen, kCutGreen, kCutClear},
        // From behind the window is mirrored: world x = 0.75 shows on the left.
        CutCapRow{"InvertedFromBehind", true, true, CutCapMaterial::Red, true, kCutClear, kCutRed, kCutBlue}),
    [](const ::testing::TestParamInfo<CutCapRow>& info) { return std::string(info.param.name); });

TEST_F(CuttingGLTest, PlanesWithoutCapStayOffWhileTheStencilCounts)
{
    CuttingUtil cut;
    // Added first, so it takes GL_CLIP_PLANE0 and the open plane takes GL_CLIP_PLANE1. The
    // recorded pairs below rely on this order.
    const SectionPlaneId capped = cut.AddSectionPlane(kCutCapPlane);
    // Also cuts the cube, keeps y <= 0.5 and is not closed.
    const SectionPlaneId open = cut.AddSectionPlane(lyr_CutThrough(MbCartPoint3D(0, 0.5, 0), MbVector3D(0, -1, 0)));
    cut.CloseSectionPlane(open, false);
    auto red = std::make_shared<LYR::Material>(LYR::Color(255, 0, 0, 255));
    cut.SetSurfaceMaterial(capped, red);

    std::vector<std::array<bool, 2>> seen;
    // Records the clip planes that are on at the moment of each drawing call, which is the one way
    // to see the state during the hidden counting pass.
    const auto draw = [&seen] {
        seen.push_back({::glIsEnabled(GL_CLIP_PLANE0) == GL_TRUE, ::glIsEnabled(GL_CLIP_PLANE1) == GL_TRUE});
        lyr_DrawCutCube();
    };
    ::glMatrixMode(GL_MODELVIEW);
    ::glLoadIdentity();
    // The steps of lyr_DrawCutFrame are spelled out here, because the state between the counting
    // and the drawing of the caps has to be checked.
    cut.PrepareClipMode(MbMatrix3D());
    ASSERT_TRUE(cut.PreparePlanesStates(kCutUnitCube));
    cut.EnableClipMode(true);
    draw();
    cut.PrepareRenderCapPlanes(draw);
    EXPECT_TRUE(::glIsEnabled(GL_CLIP_PLANE1)) << "switched on again after the count";
    cut.RenderCapPlanes();
    cut.EnableClipMode(false);

    // One entry comes from the direct call and one from the count for the single capped plane; the
    // open plane causes no pass of its own.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::array<bool, 2>{true, true}));
    EXPECT_EQ(seen[1], (std::array<bool, 2>{true, false}));
    // The cap is clipped by the open plane: red below y = 0.5, the clear colour above it.
    EXPECT_EQ(Pixel(Column(0.0), Column(0.0)), kCutRed);
    // Row 44 is at about y = 0.78, above the open plane at 0.5. A cap drawn without that plane
    // would be red here, as its x is well inside the cube.
    EXPECT_EQ(Pixel(Column(0.25), Column(0.75)), kCutClear);
}

// ---- Outlines ---------------------------------------------------------------------------

TEST_F(CuttingGLTest, OutlinesLeaveLineWidthAndOffsetsButSetTheBlendFunction)
{
    // The values set below all differ from OpenGL's defaults of width 1 and offsets 0. That way, a
    // routine that resets to defaults instead of restoring the caller's values is caught.
    CuttingUtil cut;
    ::glLineWidth(3.0f);
    ::glPolygonOffset(1.0f, 2.0f);
    ::glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    const auto check = [](const char* when) {
        GLfloat width = 0, factor = 0, units = 0;
        GLint src = 0, dst = 0;
        GLboolean depthMask = GL_FALSE;
        ::glGetFloatv(GL_LINE_WIDTH, &width);
        ::glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
        ::glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
        ::glGetIntegerv(GL_BLEND_SRC_ALPHA, &src);
        ::glGetIntegerv(GL_BLEND_DST_ALPHA, &dst);
        ::glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_EQ(width, 3.0f) << when;
        EXPECT_EQ(factor, 1.0f) << when;
        EXPECT_EQ(units, 2.0f) << when;
        // The source factor is the same before and after, so it is the destination factor, changed
        // from GL_ONE, that proves the blend function was set.
        EXPECT_EQ(src, GL_SRC_ALPHA) << when;
        EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA) << when;
        EXPECT_EQ(depthMask, GL_TRUE) << when;
        EXPECT_FALSE(::glIsEnabled(GL_POLYGON_OFFSET_LINE)) << when;
        EXPECT_FALSE(::glIsEnabled(GL_BLEND)) << when;
        GLint depth = 0;
        ::glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1) << when;
    };
    // Without planes: the blend function for the next frame's outline effect all the same.
    cut.RenderWireframes(kCutUnitCube);
    check("no planes");
    const SectionPlaneId id = cut.AddSectionPlane(kCutOrigin);
    cut.EnableWireframe(id, true);
    ::glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // The blend function was put back to GL_ONE just before, so the second check cannot pass on
    // what the first call left.
    cut.RenderWireframes(kCutUnitCube);
    check("one outline");
    // Red of 0.9 blended at 5 percent over black gives 0.9 * 0.05 * 255 = 11.5, so 11 or 12 is
    // accepted.
    EXPECT_NEAR(Pixel(Column(0.0), Column(0.0))[0], 0.9 * 0.05 * 255, 1.0) << "the faint film";
}

TEST_F(CuttingGLTest, AnInteractivePlaneOfTheToolDrawsItsOutline)
{
    // Declared before the tool that is built on it, and so destroyed after it.
    LYR::RenderContainer container;
    LYR::CuttingTool tool(container);
    const SectionPlaneId id = tool.AddSectionPlane(kCutOrigin);
    const int y = kCutSide / 2;

    tool.RenderPlanes(kCutUnitCube);
    for (int x = 0; x < kCutSide; ++x)
        ASSERT_EQ(Pixel(x, y), kCutClear) << "nothing without interactive mode, column " << x;

    // Interactive mode alone must bring up the outline; the wireframe switch is not touched in
    // this test.
    tool.EnableInteractiveMode(id, true);
    tool.RenderPlanes(kCutUnitCube);
    // The border in solid red (no blending) on x = ±1, the faint film between, nothing outside.
    std::vector<int> border;
    for (int x = 0; x < kCutSide; ++x) {
        const CutRgba p = Pixel(x, y);
        // Solid red of 0.9 is 229.5 of 255 and may be stored as 229 or 230. The film, at about 11,
        // stays far below the limit and is not taken for border.
        if (p[0] >= 229 && p[1] == 0 && p[2] == 0)
            border.push_back(x);
    }
    // An ASSERT, since front and back of an empty vector are undefined.
    ASSERT_FALSE(border.empty());
    // x = -1 and x = 1 fall on columns 16 and 48. They lie exactly between two pixels, so the line
    // may land on either neighbour, hence the tolerance of one.
    EXPECT_NEAR(border.front(), Column(-1.0), 1);
    EXPECT_NEAR(border.back(), Column(1.0), 1);
    const CutRgba film = Pixel(Column(0.0), y);
    EXPECT_NEAR(film[0], 0.9 * 0.05 * 255, 1.0);
    EXPECT_EQ(film[1], 0);
    EXPECT_EQ(Pixel(Column(-1.5), y), kCutClear);
    EXPECT_EQ(Pixel(Column(1.5), y), kCutClear);
}

} // namespace

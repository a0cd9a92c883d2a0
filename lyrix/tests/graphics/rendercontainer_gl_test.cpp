// Render container passes on a compatibility context: which objects each mode, list and
// selection mode draws, and the OpenGL state a pass leaves behind, starting from a sentinel state
// that no pass would set itself; shader groups with their programs; and containers that must not
// touch OpenGL at all.

#include "gltest_fixture.h"
#include "recording_geometry.h"

#include "corelib/common/lyr_globalflags.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglshaderprogram.h"
#include "rendering/lyr_shader.h"

#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace LYR;
using LYR::test::DrawLog;
using LYR::test::RecordingGeometry;

// The state a pass may change.
struct RcGlState {
    bool m_blend = false;
    // Held as GLint because glGetIntegerv writes its answer through a GLint pointer; the blend
    // constants assigned elsewhere convert to it.
    GLint m_blendSrc = 0;
    GLint m_blendDst = 0;
    bool m_depthMask = false;
    GLint m_depthFunc = 0;
    bool m_depthTest = false;
    bool m_offsetFill = false;
    // The offsets are compared exactly, which works because the values in play (3, 4 and 1) are
    // exact in a float.
    float m_offsetFactor = 0.0f;
    float m_offsetUnits = 0.0f;
    bool m_lighting = false;
    bool m_texture = false;
    bool m_colourMask = false;
    GLint m_polygonMode = 0;

    // EXPECT_EQ compares through this. A field added to the struct has to be added here, in Read,
    // in PrintTo and in both sentinel functions, or a change to that state goes unnoticed.
    bool operator==(const RcGlState& o) const
    {
        return m_blend == o.m_blend && m_blendSrc == o.m_blendSrc && m_blendDst == o.m_blendDst &&
               m_depthMask == o.m_depthMask && m_depthFunc == o.m_depthFunc && m_depthTest == o.m_depthTest &&
               m_offsetFill == o.m_offsetFill && m_offsetFactor == o.m_offsetFactor &&
               m_offsetUnits == o.m_offsetUnits && m_lighting == o.m_lighting && m_texture == o.m_texture &&
               m_colourMask == o.m_colourMask && m_polygonMode == o.m_polygonMode;
    }

    // Asks the current context, so one must be current. GL_LIGHTING and the GL_TEXTURE_2D switch
    // belong to the fixed pipeline; a core profile context would answer those two queries with
    // GL_INVALID_ENUM.
    static RcGlState Read()
    {
        RcGlState s;
        s.m_blend = ::glIsEnabled(GL_BLEND) == GL_TRUE;
        ::glGetIntegerv(GL_BLEND_SRC_RGB, &s.m_blendSrc);
        ::glGetIntegerv(GL_BLEND_DST_RGB, &s.m_blendDst);
        // The query writes a GLboolean, which is not a bool, so it goes through a local and is
        // compared afterwards.
        GLboolean mask = GL_FALSE;
        ::glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        s.m_depthMask = mask == GL_TRUE;
        ::glGetIntegerv(GL_DEPTH_FUNC, &s.m_depthFunc);
        s.m_depthTest = ::glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
        s.m_offsetFill = ::glIsEnabled(GL_POLYGON_OFFSET_FILL) == GL_TRUE;
        ::glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &s.m_offsetFactor);
        ::glGetFloatv(GL_POLYGON_OFFSET_UNITS, &s.m_offsetUnits);
        s.m_lighting = ::glIsEnabled(GL_LIGHTING) == GL_TRUE;
        s.m_texture = ::glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
        // This query writes four values, one per channel. They fold into one flag, so masking a
        // single channel, say alpha, already reads as false.
        GLboolean colour[4] = {};
        ::glGetBooleanv(GL_COLOR_WRITEMASK, colour);
        s.m_colourMask = colour[0] && colour[1] && colour[2] && colour[3];
        // A compatibility context answers with two values, front then back, so the array needs
        // both elements even though the front mode alone is kept.
        GLint polygon[2] = {};
        ::glGetIntegerv(GL_POLYGON_MODE, polygon);
        s.m_polygonMode = polygon[0];
        return s;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RcGlState; without it a failed comparison would print raw bytes.
void PrintTo(const RcGlState& s, std::ostream* os)
{
    *os << "{blend " << s.m_blend << " (" << s.m_blendSrc << ", " << s.m_blendDst << "), depth mask "
        << s.m_depthMask << ", func " << s.m_depthFunc << ", test " << s.m_depthTest << ", offset fill "
        << s.m_offsetFill << " (" << s.m_offsetFactor << ", " << s.m_offsetUnits << "), lighting " << s.m_lighting
        << ", texture " << s.m_texture << ", colour mask " << s.m_colourMask << ", polygon mode " << s.m_polygonMode
        << "}";
}

// Set before every pass; no pass sets any of these values itself.
RcGlState lyr_RcSentinel()
{
    // These values mirror the calls in lyr_RcApplySentinel one for one. Tests use this struct as
    // the expected state, so a value changed in one of the two functions must be changed in the
    // other.
    RcGlState s;
    s.m_blend = true;
    s.m_blendSrc = GL_ONE;
    s.m_blendDst = GL_ONE;
    s.m_depthMask = false;
    s.m_depthFunc = GL_GREATER;
    s.m_depthTest = false;
    s.m_offsetFill = false;
    // Neither the OpenGL default of 0, 0 nor the 1, 1 some passes leave behind, so both a reset
    // and an overwrite show up.
    s.m_offsetFactor = 3.0f;
    s.m_offsetUnits = 4.0f;
    // Lighting starts off and texturing on, the opposite of what drawing does to the first and
    // picking does to the second, so either change is visible.
    s.m_lighting = false;
    s.m_texture = true;
    s.m_colourMask = true;
    s.m_polygonMode = GL_FILL;
    return s;
}

void lyr_RcApplySentinel()
{
    // Used without a null check: a context must be current before this is called.
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    context->oglAllowLighting(true); // the emulation acts on changes only
    // Whatever the emulation had cached, this call is now a change from true to false, so it
    // reaches OpenGL. A lone call with false could be skipped as no change.
    context->oglAllowLighting(false);
    ::glEnable(GL_BLEND);
    ::glBlendFunc(GL_ONE, GL_ONE);
    ::glDepthMask(GL_FALSE);
    ::glDepthFunc(GL_GREATER);
    ::glDisable(GL_DEPTH_TEST);
    ::glDisable(GL_POLYGON_OFFSET_FILL);
    ::glPolygonOffset(3.0f, 4.0f);
    ::glEnable(GL_TEXTURE_2D);
    ::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Records which program is current while it draws.
class RcProgramGeometry : public RecordingGeometry
{
public:
    using RecordingGeometry::RecordingGeometry;
    // Reads the program before the base class logs the draw, so each entry of m_programs belongs
    // to one log record of this geometry, in the same order.
    void DoRender(const RenderState& state) override
    {
        // Starts at -1, which no program can have, so a query that wrote nothing is not mistaken
        // for 0, meaning no program in use.
        GLint program = -1;
        ::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        m_programs.push_back(program);
        RecordingGeometry::DoRender(state);
    }
    std::vector<GLint> m_programs;
};

// Gives each test a current compatibility context with a 16 x 16 framebuffer, identity matrices
// and an empty error queue. The tests then build their own container and read the draws back as
// text through TakeDraws.
class RenderContainerGLTest : public lyr_test::GLTest
{
protected:
    RenderContainerGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    void SetUp() override
    {
        lyr_test::GLTest::SetUp();
        // The compatibility profile is required: the tests read GL_LIGHTING and compile shaders
        // that call ftransform(), and a core profile has neither.
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        m_target = std::make_unique<lyr_test::TestFramebuffer>(16, 16, GL_DEPTH_COMPONENT24);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test draws into an
        // incomplete framebuffer. TearDown still runs.
        ASSERT_TRUE(m_target->IsComplete());
        ::glViewport(0, 0, 16, 16);
        OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
        context->oglMatrixMode(GL_PROJECTION);
        context->oglLoadIdentity();
        // The model-view matrix comes last so that it is the one left selected for matrix calls
        // made during a test.
        context->oglMatrixMode(GL_MODELVIEW);
        context->oglLoadIdentity();
        GlobalFlags::SetSelectionShader(false);
        // glGetError hands back one recorded error per call, so it is called until none is left.
        // An error from the setup would otherwise fail the first error check in a test.
        while (::glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        // The flag is global and outlives the test, so it is reset here even if a test ended while
        // picking was on.
        GlobalFlags::SetSelectionMode(false);
        auto* f = lyr_test::lyr_CurrentFunctions();
        // The default framebuffer is bound first, so the target is no longer in use when it is
        // released on the next line.
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_target.reset();
    }

    // One geometry per object, named for the log.
    RecordingGeometry* MakeGeometry(const std::string& name)
    {
        // The fixture owns the geometry. Growing the vector moves the unique_ptr, not the
        // geometry, so the returned pointer and the key in m_names stay valid until the fixture is
        // destroyed.
        m_geometries.push_back(std::make_unique<RecordingGeometry>(&m_log));
        m_names[m_geometries.back().get()] = name;
        return m_geometries.back().get();
    }

    // "name+mode" per draw, in order; the log is emptied.
    std::string TakeDraws()
    {
        // Two objects O and E drawn in mode 0 and then in mode 2 give "O0 E0 O2 E2".
        std::ostringstream out;
        // The mode prints as its number. The separator depends on whether anything was written
        // yet, so there is no leading space to allow for in the expected strings.
        for (const auto& record : m_log)
            out << (out.tellp() > 0 ? " " : "") << m_names[record.m_geometry] << record.m_mode;
        m_log.clear();
        return out.str();
    }

    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
    // Declared before m_geometries, so it is destroyed after the geometries that hold its address.
    DrawLog m_log;
    std::vector<std::unique_ptr<RecordingGeometry>> m_geometries;
    std::map<const RecordingGeometry*, std::string> m_names;
};

// Ordinary list: O opaque, T transparent, H hidden (flag off), X culled (302), E state 308.
// Selection list: S opaque, U transparent, F state 308 (all selected without colouring).
TEST_F(RenderContainerGLTest, PassesDrawTheRightObjectsAndLeaveTheRightState)
{
    RenderContainer c;
    // Returns the container's own copy, looked up by key. Changing the local object after
    // AddObject would not affect what is drawn.
    const auto add = [&](unsigned long long key, const char* name) {
        RenderObject object(MakeGeometry(name), NodeKey(key));
        EXPECT_TRUE(c.AddObject(object, 0));
        return c.GetObjectById(NodeKey(key));
    };
    // The assertions here return from the lambda, not from the test: a failure is reported and the
    // test goes on.
    const auto makeTransparent = [](RenderObject* o) {
        o->GetRenderState()->SetSpecialMaterialTransparency(0.5f);
        o->GetRenderState()->SetRenderingState(StateSpecialTransparency);
        ASSERT_TRUE(o->IsTransparent());
        ASSERT_TRUE(o->IsExistTransparentMaterials());
    };
    add(1, "O");
    makeTransparent(add(2, "T"));
    // H and X are left out in two different ways, by the geometry flag and by the visible state.
    // Neither name appears in any row below.
    add(3, "H")->SetVisible(false);
    add(4, "X")->SetStateVisible(RenderObject::Invisible);
    // 308 clears the geometry flags; set the flag again so that only the container can skip it.
    const auto make308 = [](RenderObject* o) {
        o->SetStateVisible(static_cast<RenderObject::VisibleState>(308));
        o->SetVisibleGeomByIndex(0, true);
    };
    // E and F show the difference between drawing and picking: ordinary passes draw them with the
    // opaque objects, picking passes leave them out.
    make308(add(5, "E"));
    add(6, "S");
    makeTransparent(add(7, "U"));
    make308(add(8, "F"));
    // With false the render state is not set to StateSelected, so U keeps its transparency state
    // and is the one object mode 4 draws from the selection list.
    for (unsigned long long key : {6, 7, 8})
        ASSERT_TRUE(c.SetSelectObject(NodeKey(key), false));

    // kBlendKept expects blending still on with GL_ONE, GL_ONE. kBlendOffKeptFunc expects it off
    // with those factors untouched, and kBlendOffAlphaFunc expects it off with the usual alpha
    // factors left behind.
    enum Blend { kBlendKept, kBlendOff, kBlendOffAlphaFunc, kBlendOffKeptFunc };
    struct Row {
        const char* name;
        RenderMode mode;
        bool selection;
        unsigned list;
        // In the format of TakeDraws. When drawing, mode 3 runs through the list twice, first in
        // mode 0 and then in mode 2; when picking it runs once and passes mode 3 on.
        const char* draws;
        Blend blend;
        bool depthMask; // true: set to true; false: left as it was
        bool depthTest; // switched on
        bool offset11;  // the factor and units left at 1, 1
    };
    // clang-format off
    const std::vector<Row> rows = {
        {"mode 0, list 0",  ModeShaded,             false, 0, "O0 E0",             kBlendOffKeptFunc,  true,  false, false},
        {"mode 1, list 0",  ModeShadedWithEdges,    false, 0, "O1 T1 E1",          kBlendOffKeptFunc,  true,  true,  true},
        {"mode 2, list 0",  ModeWireframe,          false, 0, "O2 E2",             kBlendOffKeptFunc,  true,  true,  true},
        {"mode 3, list 0",  ModeHiddenLinesRemoved, false, 0, "O0 E0 O2 E2",       kBlendOffKeptFunc,  true,  true,  false},
        {"mode 4, list 0",  ModeTransparent,        false, 0, "T4",                kBlendOffAlphaFunc, true,  true,  false},
        {"mode 5, list 0",  ModeOutline,            false, 0, "O5 E5",             kBlendOffKeptFunc,  true,  true,  false},
        {"mode 0, list 1",  ModeShaded,             false, 1, "S0 U0 F0",          kBlendKept,         false, false, false},
        {"mode 1, list 1",  ModeShadedWithEdges,    false, 1, "S1 U1 F1",          kBlendKept,         false, false, true},
        {"mode 2, list 1",  ModeWireframe,          false, 1, "S2 U2 F2",          kBlendKept,         false, false, true},
        {"mode 3, list 1",  ModeHiddenLinesRemoved, false, 1, "S0 U0 F0 S2 U2 F2", kBlendKept,         false, false, false},
        {"mode 4, list 1",  ModeTransparent,        false, 1, "U4",                kBlendKept,         false, false, false},
        {"mode 5, list 1",  ModeOutline,            false, 1, "S5 U5 F5",          kBlendKept,         false, false, false},
        {"picking mode 0, list 0", ModeShaded,             true, 0, "O0 T0", kBlendOffKeptFunc, false, false, false},
        {"picking mode 1, list 0", ModeShadedWithEdges,    true, 0, "O1 T1", kBlendOffKeptFunc, false, false, true},
        {"picking mode 2, list 0", ModeWireframe,          true, 0, "O2 T2", kBlendOffKeptFunc, false, false, true},
        {"picking mode 3, list 0", ModeHiddenLinesRemoved, true, 0, "O3 T3", kBlendOffKeptFunc, false, false, false},
        {"picking mode 4, list 0", ModeTransparent,        true, 0, "O4 T4", kBlendOffKeptFunc, false, false, false},
        {"picking mode 5, list 0", ModeOutline,            true, 0, "O5 T5", kBlendOffKeptFunc, false, false, false},
        {"picking mode 0, list 1", ModeShaded,             true, 1, "S0 U0", kBlendOffKeptFunc, false, false, false},
        {"picking mode 1, list 1", ModeShadedWithEdges,    true, 1, "S1 U1", kBlendOffKeptFunc, false, false, true},
        {"picking mode 2, list 1", ModeWireframe,          true, 1, "S2 U2", kBlendOffKeptFunc, false, false, true},
        {"picking mode 3, list 1", ModeHiddenLinesRemoved, true, 1, "S3 U3", kBlendOffKeptFunc, false, false, false},
        {"picking mode 4, list 1", ModeTransparent,        true, 1, "S4 U4", kBlendOffKeptFunc, false, false, false},
        {"picking mode 5, list 1", ModeOutline,            true, 1, "S5 U5", kBlendOffKeptFunc, false, false, false},
    };
    // clang-format on

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Applied again for every row, so the result of a row does not depend on the rows before
        // it.
        lyr_RcApplySentinel();
        GlobalFlags::SetSelectionMode(row.selection);
        c.DoRender(row.list, row.mode, nullptr);
        GlobalFlags::SetSelectionMode(false);
        EXPECT_EQ(TakeDraws(), row.draws);

        // Starting from the sentinel means that whatever is not adjusted below must come back
        // untouched: the depth function, the offset fill switch, the colour mask and the polygon
        // mode.
        RcGlState expected = lyr_RcSentinel();
        if (row.blend != kBlendKept)
            expected.m_blend = false;
        if (row.blend == kBlendOffAlphaFunc) {
            expected.m_blendSrc = GL_SRC_ALPHA;
            expected.m_blendDst = GL_ONE_MINUS_SRC_ALPHA;
        }
        // The sentinel has both depth switches off, so true here can come only from the pass
        // itself.
        expected.m_depthMask = row.depthMask;
        expected.m_depthTest = row.depthTest;
        // In modes 1 and 2 the factor and units go from 3, 4 to 1, 1 and stay there, while the
        // fill switch itself must be off again.
        if (row.offset11) {
            expected.m_offsetFactor = 1.0f;
            expected.m_offsetUnits = 1.0f;
        }
        // Picking switches lighting and texturing off; drawing switches lighting on.
        expected.m_lighting = !row.selection;
        expected.m_texture = !row.selection;
        EXPECT_EQ(RcGlState::Read(), expected);
        EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(RenderContainerGLTest, TheShowStateDecidesWhatIsDrawn)
{
    RenderContainer c;
    ASSERT_TRUE(c.AddObject(RenderObject(MakeGeometry("A"), NodeKey(1)), 0));
    ASSERT_TRUE(c.AddObject(RenderObject(MakeGeometry("B"), NodeKey(2)), 0));
    // Clears B's flag. The first pass then draws A, whose flag is on; after SwitchVisibleState the
    // choice is reversed and B is drawn instead.
    c.SetVisibleObject(NodeKey(2), false);
    c.DoRender(0, ModeShaded, nullptr);
    EXPECT_EQ(TakeDraws(), "A0");
    c.SwitchVisibleState();
    c.DoRender(0, ModeShaded, nullptr);
    EXPECT_EQ(TakeDraws(), "B0");
}

TEST_F(RenderContainerGLTest, AnOffsetEnabledBeforeThePassStaysEnabled)
{
    RenderContainer c;
    ASSERT_TRUE(c.AddObject(RenderObject(MakeGeometry("A"), NodeKey(1)), 0));
    // The table above enters each pass with the offset off and expects it off afterwards. Here it
    // is on beforehand, so a pass that simply disabled it at the end would fail.
    for (RenderMode mode : {ModeShadedWithEdges, ModeWireframe, ModeHiddenLinesRemoved}) {
        SCOPED_TRACE(mode);
        lyr_RcApplySentinel();
        ::glEnable(GL_POLYGON_OFFSET_FILL);
        c.DoRender(0, mode, nullptr);
        EXPECT_TRUE(::glIsEnabled(GL_POLYGON_OFFSET_FILL));
    }
    m_log.clear();
}

TEST_F(RenderContainerGLTest, EmptyAndInvisibleContainersTouchNoState)
{
    RenderContainer empty;
    // The group is linked but has no members, so the shader pass has a group to visit and still
    // must not change any state.
    ASSERT_TRUE(empty.SetLinkShader(5));
    RenderContainer hidden;
    ASSERT_TRUE(hidden.SetLinkShader(5));
    ASSERT_TRUE(hidden.AddObject(RenderObject(MakeGeometry("A"), NodeKey(1)), 0));
    ASSERT_TRUE(hidden.AddObject(RenderObject(MakeGeometry("B"), NodeKey(2)), 5));
    // A moves to the selection list while B stays in group 5, so list 1 and the shader pass would
    // both have something to draw if the container were visible.
    ASSERT_TRUE(hidden.SetSelectObject(NodeKey(1), false));
    hidden.SetVisible(false);

    for (RenderContainer* c : {&empty, &hidden}) {
        for (bool selection : {false, true}) {
            // Counts with an int because an enum has no ++; this relies on the modes from
            // ModeShaded to ModeOutline having consecutive values.
            for (int mode = ModeShaded; mode <= ModeOutline; ++mode) {
                SCOPED_TRACE(::testing::Message() << (c == &empty ? "empty" : "invisible") << ", picking "
                                                  << selection << ", mode " << mode);
                lyr_RcApplySentinel();
                GlobalFlags::SetSelectionMode(selection);
                c->DoRender(0, static_cast<RenderMode>(mode), nullptr);
                c->DoRender(1, static_cast<RenderMode>(mode), nullptr);
                c->DoRenderShaderGroup(static_cast<RenderMode>(mode), nullptr);
                GlobalFlags::SetSelectionMode(false);
                EXPECT_EQ(RcGlState::Read(), lyr_RcSentinel());
            }
        }
    }
    // The log was not emptied inside the loops, so this one check covers every container, mode and
    // pass.
    EXPECT_EQ(TakeDraws(), "");
}

TEST_F(RenderContainerGLTest, ShaderGroupsDrawWithTheirProgramsInIdOrder)
{
    std::istringstream vs1("void main() { gl_Position = ftransform(); }");
    std::istringstream fs1("void main() { gl_FragColor = vec4(1.0); }");
    Shader first(vs1, fs1);
    first.CreateLinkProgrammShader();
    std::istringstream vs2("void main() { gl_Position = ftransform(); }");
    std::istringstream fs2("void main() { gl_FragColor = vec4(0.5); }");
    Shader second(vs2, fs2);
    second.CreateLinkProgrammShader();
    // The expected order of programs below assumes these ids ascend, so that is checked first.
    ASSERT_LT(first.GetId(), second.GetId());
    const unsigned unknown = 0x7fffffffu; // a group whose program is not registered

    // Declared before the container, so it outlives the objects that point to it. MakeGeometry
    // creates plain recording geometries, hence the name entered by hand.
    auto geometry = std::make_unique<RcProgramGeometry>(&m_log);
    m_names[geometry.get()] = "G";
    RenderContainer c;
    // Groups are linked, and objects added, from the highest id to the lowest. The ascending order
    // expected below therefore cannot come from the order of linking or of the object keys.
    ASSERT_TRUE(c.SetLinkShader(unknown));
    ASSERT_TRUE(c.SetLinkShader(second.GetId()));
    ASSERT_TRUE(c.SetLinkShader(first.GetId()));
    ASSERT_TRUE(c.AddObject(RenderObject(geometry.get(), NodeKey(1)), unknown));
    ASSERT_TRUE(c.AddObject(RenderObject(geometry.get(), NodeKey(2)), second.GetId()));
    ASSERT_TRUE(c.AddObject(RenderObject(geometry.get(), NodeKey(3)), first.GetId()));
    ASSERT_TRUE(c.AddObject(RenderObject(geometry.get(), NodeKey(4)), 0)); // not a group: not drawn here

    lyr_RcApplySentinel();
    c.DoRenderShaderGroup(ModeShaded, nullptr);
    EXPECT_EQ(TakeDraws(), "G0 G0 G0");
    // A group is keyed by the shader's id, while OpenGL reports the program's own name; this maps
    // one to the other for the comparison.
    const auto programOf = [](const Shader& s) { return static_cast<GLint>(s.GetProgramShader()->GetProgramId()); };
    // The group with no registered program has the highest id, so it is drawn last, and with
    // program 0: the second shader must not still be active by then.
    EXPECT_EQ(geometry->m_programs, (std::vector<GLint>{programOf(first), programOf(second), 0}));
    // Every activation was undone, and nothing else was popped; lighting is not switched on here.
    EXPECT_FALSE(Shader::IsExistActiveShader());
    GLint program = -1;
    ::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    // Unlike DoRender, this pass leaves the entire sentinel state as it was.
    EXPECT_EQ(RcGlState::Read(), lyr_RcSentinel());
    EXPECT_EQ(::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace

// The active-shader stack and registry over real programs, and the locations read at link time.

#include "gltest_fixture.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/kernel/lyr_exception.h"
#include "opengl/lyr_openglshaderprogram.h"
#include "rendering/lyr_shader.h"

#include <sstream>
#include <string>

namespace {

using LYR::Shader;
using lyr_test::GLTest;

// Both matrices and the position contribute to gl_Position, because a linker may drop an unused
// uniform or attribute and its location would then be -1.
constexpr char kVertex[] = "uniform mat4 modelview_matrix;\n"
                           "uniform mat4 mvp_matrix;\n"
                           "attribute vec4 a_position;\n"
                           "void main() { gl_Position = mvp_matrix * modelview_matrix * a_position; }\n";
// The colour depends on enable_lighting so that the uniform stays active and has a location to
// read.
constexpr char kFragment[] = "uniform int enable_lighting;\n"
                             "void main() { gl_FragColor = vec4(float(enable_lighting)); }\n";

class ShaderTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The context has to be current before a test links a shader, since programs are created
        // in whichever context is current.
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
    }
    void TearDown() override
    {
        // Each test leaves no program active (a stale active id would outlive its shader).
        EXPECT_FALSE(Shader::IsExistActiveShader());
    }

    // Compiles and links in the current context, and a failed link leaves as an exception. The
    // caller owns the shader, whose destruction also removes it from the registry and the stack.
    static std::unique_ptr<Shader> Linked(const char* vertex = kVertex, const char* fragment = kFragment)
    {
        std::istringstream v(vertex);
        std::istringstream f(fragment);
        auto shader = std::make_unique<Shader>(v, f);
        shader->CreateLinkProgrammShader();
        return shader;
    }

    std::unique_ptr<lyr_test::ContextOnArea> m_context;
};

// Asks GL itself which program is bound, so that the tests can compare the real binding with what
// the Shader stack believes.
unsigned lyr_CurrentProgram()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return static_cast<unsigned>(program);
}

TEST_F(ShaderTest, IdsCountUpAndTheRegistryFollowsConstruction)
{
    // The counts are compared with this starting value, so the test does not depend on shaders
    // registered elsewhere.
    const unsigned before = Shader::GetShaderCount();
    auto a = std::make_unique<Shader>();
    Shader b;
    // Ids run on through the whole process, so only the lower bound and the step of 1 can be
    // checked: if a has 8, b has 9.
    EXPECT_GE(a->GetId(), 2u);
    EXPECT_EQ(b.GetId(), a->GetId() + 1);
    EXPECT_EQ(Shader::GetShaderCount(), before + 2);
    EXPECT_EQ(Shader::GetShaderById(b.GetId()), &b);
    EXPECT_EQ(a->GetName(), LYR::String("Empty Shader"));
    // The id is kept aside because the object can no longer be asked after the reset.
    const unsigned gone = a->GetId();
    a.reset();
    EXPECT_FALSE(Shader::IsExistIdAsShader(gone));
    EXPECT_EQ(Shader::GetShaderById(gone), nullptr);
}

TEST_F(ShaderTest, LinkingReadsTheLocations)
{
    auto shader = Linked();
    EXPECT_TRUE(shader->IsShaderUsed());
    EXPECT_NE(shader->GetModelViewMatrixId(), -1);
    EXPECT_NE(shader->GetModelViewProjMatrixId(), -1);
    EXPECT_NE(shader->GetEnableLightingId(), -1);
    EXPECT_NE(shader->GetPositionAttrId(), -1);
    // GL reports -1 for a name that the program does not have, so the location getters need no
    // separate flag for a missing variable.
    EXPECT_EQ(shader->GetModelViewInverseMatrixId(), -1); // not declared
    EXPECT_EQ(shader->GetNormalAttrId(), -1);
}

TEST_F(ShaderTest, AFailedLinkThrowsAndLeavesTheLocationsUnset)
{
    std::istringstream v(kVertex);
    // The function is declared but never defined. Each stage compiles by itself and the failure
    // comes only at link time, which is the path wanted here.
    std::istringstream f("void helper();\nvoid main() { helper(); }\n");
    Shader shader(v, f);
    try {
        shader.CreateLinkProgrammShader();
        FAIL() << "no exception";
    } catch (const LYR::Exception& e) {
        // The text is compared literally, so rewording the message in the library means changing
        // it here as well.
        EXPECT_EQ(e.message(), LYR::String("Shader::SetupVertexFragmentShader ошибка линковки программы"));
        EXPECT_EQ(e.code(), 0);
    }
    EXPECT_FALSE(shader.IsShaderUsed());
    EXPECT_EQ(shader.GetModelViewMatrixId(), -1);
}

TEST_F(ShaderTest, ActivationIsAStackOfPrograms)
{
    auto a = Linked();
    auto b = Linked();
    // Far above any id given out so far: if b has id 3, this asks for 307. The call answers false
    // and pushes nothing.
    EXPECT_FALSE(Shader::ActivateProgram(7u + b->GetId() * 100)); // unknown id
    EXPECT_FALSE(Shader::IsExistActiveShader());

    a->ActivateProgram();
    EXPECT_EQ(Shader::GetActiveShader(), a.get());
    EXPECT_FALSE(a->IsCanBeDeleted());
    EXPECT_TRUE(Shader::ActivateProgram(b->GetId()));
    EXPECT_EQ(lyr_CurrentProgram(), b->GetProgramShader()->GetProgramId());
    // Popping also rebinds the program underneath. The stack goes from a to a, b, back to a, and
    // then to empty, where program 0 is bound.
    Shader::DeactivateProgram();
    EXPECT_EQ(Shader::GetActiveShader(), a.get());
    EXPECT_EQ(lyr_CurrentProgram(), a->GetProgramShader()->GetProgramId());
    Shader::DeactivateProgram();
    EXPECT_FALSE(Shader::IsExistActiveShader());
    EXPECT_EQ(lyr_CurrentProgram(), 0u);
    Shader::DeactivateProgram(); // an empty stack: nothing
    EXPECT_FALSE(Shader::IsExistActiveShader());
}

TEST_F(ShaderTest, ActivatingTheActiveShaderAgainNeedsTwoDeactivations)
{
    auto a = Linked();
    a->ActivateProgram();
    // The program is unbound behind the stack's back. The second activation adds an entry but sees
    // that a is already active and skips the bind, so the 0 set here is still in place afterwards.
    lyr_test::lyr_CurrentFunctions()->glUseProgram(0); // a rebind would show
    a->ActivateProgram();
    EXPECT_EQ(lyr_CurrentProgram(), 0u);
    Shader::DeactivateProgram();
    EXPECT_TRUE(Shader::IsExistActiveShader());
    Shader::DeactivateProgram();
    EXPECT_FALSE(Shader::IsExistActiveShader());
}

// A program of a context that shares nothing cannot be bound here; the upload that follows the
// bind must not land in the program that stays bound.
TEST_F(ShaderTest, AFailedBindUploadsNothingIntoTheBoundProgram)
{
    // Creating the second context makes it current, so foreign is linked there. m_context has to
    // be made current again before a is linked.
    auto other = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat()); // shares nothing
    auto foreign = Linked();
    ASSERT_TRUE(foreign->IsShaderUsed());
    ASSERT_TRUE(m_context->MakeCurrent());
    auto a = Linked();
    // The same sources give the same locations, so a stray upload would reach a's uniforms.
    ASSERT_EQ(foreign->GetModelViewProjMatrixId(), a->GetModelViewProjMatrixId());
    ASSERT_NE(a->GetModelViewProjMatrixId(), -1);
    a->ActivateProgram();
    // Sixteen different values, so that a single overwritten or shifted element shows up in the
    // comparison.
    const float sentinel[16] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53};
    // Uniform uploads go to the bound program, so this has to follow the activation of a.
    a->GetProgramShader()->setUniformValue(a->GetModelViewProjMatrixId(), sentinel);

    EXPECT_TRUE(Shader::ActivateProgram(foreign->GetId())); // pushed, but not bound
    EXPECT_EQ(lyr_CurrentProgram(), a->GetProgramShader()->GetProgramId());
    float mvp[16] = {};
    lyr_test::lyr_CurrentFunctions()->glGetUniformfv(a->GetProgramShader()->GetProgramId(),
                                                     a->GetModelViewProjMatrixId(), mvp);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(mvp[i], sentinel[i]) << i;
    // The stack holds a and foreign although foreign was never bound, so two deactivations are
    // needed to empty it.
    Shader::DeactivateProgram();
    Shader::DeactivateProgram();
    // A program name has meaning only in its own context, so that context must be current while
    // foreign is deleted. m_context is then made current again for what follows.
    ASSERT_TRUE(other->MakeCurrent());
    foreign.reset();
    ASSERT_TRUE(m_context->MakeCurrent());
}

TEST_F(ShaderTest, PickingLeavesTheStackAlone)
{
    auto a = Linked();
    // In selection mode neither the member call nor the static one pushes an entry, and the static
    // one reports it by answering false.
    LYR::GlobalFlags::SetSelectionMode(true);
    a->ActivateProgram();
    EXPECT_FALSE(Shader::ActivateProgram(a->GetId()));
    EXPECT_FALSE(Shader::IsExistActiveShader());
    LYR::GlobalFlags::SetSelectionMode(false);
    a->ActivateProgram();
    LYR::GlobalFlags::SetSelectionMode(true);
    // Deactivation is ignored in selection mode too, so the entry of a survives. If it were
    // popped, pushes and pops would get out of step whenever the mode changed between them.
    Shader::DeactivateProgram();
    LYR::GlobalFlags::SetSelectionMode(false);
    EXPECT_TRUE(Shader::IsExistActiveShader());
    // With the mode off again this pop takes effect and leaves the empty stack that TearDown
    // checks.
    Shader::DeactivateProgram();
}

TEST_F(ShaderTest, DeletingAShaderRemovesAllItsStackEntries)
{
    auto a = Linked();
    auto b = Linked();
    b->ActivateProgram();
    a->ActivateProgram();
    b->ActivateProgram();
    a->ActivateProgram();
    // The stack was b, a, b, a. The entries of b are not merged when those of a disappear between
    // them, so b still needs its two deactivations.
    a->DeleteShader(); // stack: b, b; the top becomes active and bound
    EXPECT_FALSE(Shader::IsExistIdAsShader(a->GetId()));
    EXPECT_EQ(Shader::GetActiveShader(), b.get());
    EXPECT_EQ(lyr_CurrentProgram(), b->GetProgramShader()->GetProgramId());
    Shader::DeactivateProgram();
    EXPECT_EQ(Shader::GetActiveShader(), b.get());
    Shader::DeactivateProgram();
    EXPECT_FALSE(Shader::IsExistActiveShader());
}

TEST_F(ShaderTest, DeletingTheOnlyActiveShaderUnbindsIt)
{
    auto a = Linked();
    a->ActivateProgram();
    // The destructor cleans the stack as DeleteShader does. With no entry left to fall back on, it
    // has to bind program 0.
    a.reset();
    EXPECT_FALSE(Shader::IsExistActiveShader());
    EXPECT_EQ(Shader::GetActiveShader(), nullptr);
    EXPECT_EQ(lyr_CurrentProgram(), 0u);
}

TEST_F(ShaderTest, TheFirstShaderOfAProcessHasId2)
{
    // Only meaningful when this case runs alone in its process (the build gives it one).
    if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1)
        GTEST_SKIP() << "other cases share the process";
    // Earlier tests in the same process would have moved the id counter on, and the exact numbers
    // could not be expected.
    Shader first;
    Shader second;
    EXPECT_EQ(first.GetId(), 2u);
    EXPECT_EQ(second.GetId(), 3u);
}

// A program declaring "light_state[16384]" needs an array of 16385 structures, more than drivers
// accept; the lookups by light id are checked where the program has none.
TEST_F(ShaderTest, PerLightLocationsAreMinusOneWhenAbsent)
{
    auto plain = Linked();
    struct Row {
        const char* m_name;
        unsigned m_light;
    };
    // Lights are named by GL enumerants, which start at 16384, so the eighth light is 16384 + 7 =
    // 16391 and 16392 is already outside. A plain index such as 0 is not accepted as a light, and
    // each bad id has to give -1 rather than read out of range.
    const Row rows[] = {{"first light, not declared", 16384},
                        {"last light, not declared", 16391},
                        {"index instead of enumerant", 0},
                        {"unknown id", 5},
                        {"one past the last light", 16392}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        EXPECT_EQ(plain->GetPositionLightingId(row.m_light), -1);
        EXPECT_EQ(plain->GetDistanceAttenuationLightingId(row.m_light), -1);
        EXPECT_EQ(plain->GetSpotCutoffLightingId(row.m_light), -1);
    }
}

TEST_F(ShaderTest, CopiesAreNewProgramsOfTheSameSources)
{
    auto a = Linked();
    a->SetName("outline");
    // Copying builds and links a second program from the same sources, so it needs a current
    // context and reads its own locations. The name is taken over, but the id is new.
    Shader copy(*a);
    EXPECT_NE(copy.GetId(), a->GetId());
    EXPECT_EQ(copy.GetName(), LYR::String("outline"));
    EXPECT_TRUE(copy.IsShaderUsed());
    EXPECT_NE(copy.GetProgramShader()->GetProgramId(), a->GetProgramShader()->GetProgramId());
    EXPECT_NE(copy.GetModelViewMatrixId(), -1);

    Shader replaced;
    const unsigned id = replaced.GetId();
    // Unlike the copy constructor, assignment keeps the target's own name as well as its id. Only
    // the program and its locations are renewed.
    replaced = *a;
    EXPECT_EQ(replaced.GetId(), id);
    EXPECT_EQ(replaced.GetName(), LYR::String("Empty Shader"));
    EXPECT_TRUE(replaced.IsShaderUsed());
    EXPECT_NE(replaced.GetEnableLightingId(), -1);
    // Self-assignment must leave the linked program in place, not drop it before copying from
    // itself.
    replaced = replaced; // nothing
    EXPECT_TRUE(replaced.IsShaderUsed());
}

TEST_F(ShaderTest, ACopyThatFailsToLinkLeavesNothingRegistered)
{
    // It has no sources, so the copy cannot link and its constructor throws. No destructor runs
    // for an object whose constructor threw, so the registration has to be undone on the way out.
    const Shader uncompiled;
    const unsigned before = Shader::GetShaderCount();
    EXPECT_THROW(Shader copy(uncompiled), LYR::Exception);
    EXPECT_EQ(Shader::GetShaderCount(), before);
    // Walk every registered shader: a stale entry would be a use after free under ASan.
    for (unsigned id = 0; id < uncompiled.GetId() + 4; ++id) {
        // The loop goes a few ids past that of uncompiled, so it covers the one the failed copy
        // would have taken: with id 5 it checks 0 to 8, and the copy would have had 6.
        if (Shader* s = Shader::GetShaderById(id)) {
            EXPECT_EQ(s->GetId(), id);
        }
    }
}

} // namespace

// The matrix upload into the active shader: a triangle drawn by fixed function and by a shader fed
// only by the upload covers the same pixels, and the uniforms hold MV, MV·P and the normal matrix.

#include "gltest_fixture.h"

#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfbo.h"
#include "opengl/lyr_openglshaderprogram.h"
#include "rendering/lyr_shader.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

namespace {

using LYR::Shader;
using lyr_test::GLTest;

constexpr char kProbeVertex[] = "#version 120\n"
                                "uniform mat4 modelview_matrix;\n"
                                "uniform mat4 mvp_matrix;\n"
                                "uniform mat3 inv_modelview_matrix;\n"
                                "uniform int enable_lighting;\n"
                                "varying vec4 probe;\n"
                                "void main() {\n"
                                "    gl_Position = mvp_matrix * gl_Vertex;\n"
                                "    probe = vec4((modelview_matrix * gl_Vertex).xyz + inv_modelview_matrix * "
                                "gl_Normal, float(enable_lighting));\n"
                                "}\n";
constexpr char kProbeFragment[] = "#version 120\n"
                                  "varying vec4 probe;\n"
                                  "void main() { gl_FragColor = vec4(1.0) + 1e-9 * probe; }\n";

constexpr int kSize = 64;

class UploadTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        m_ctx = m_context->m_context.get();
        // Drawn off screen: the test surfaces' own buffers are not drawn into.
        m_target = std::make_unique<LYR::OpenGLFramebufferObject>(kSize, kSize, 0, true, true);
        m_target->Bind();
        glViewport(0, 0, kSize, kSize);
        std::istringstream v(kProbeVertex);
        std::istringstream f(kProbeFragment);
        m_shader = std::make_unique<Shader>(v, f);
        m_shader->CreateLinkProgrammShader();
    }
    void TearDown() override
    {
        for (int i = 0; i < 8 && Shader::IsExistActiveShader(); ++i)
            Shader::DeactivateProgram();
        m_target->Release();
    }

    // A rotation, a non-uniform scale and a move.
    static MbMatrix3D ModelView()
    {
        MbMatrix3D m;
        m.RotateAbout(MbVector3D(0.3, 0.5, 1.0), 0.7);
        m.Scale(0.4, 1.3, 0.8);
        m.Move(0.1, -0.2, -3.0);
        return m;
    }

    void LoadMatrices()
    {
        m_ctx->oglMatrixMode(GL_PROJECTION);
        m_ctx->oglLoadIdentity();
        m_ctx->oglFrustum(-0.5, 0.6, -0.4, 0.5, 1.0, 10.0);
        m_ctx->oglMatrixMode(GL_MODELVIEW);
        m_ctx->oglLoadMatrix(ModelView());
    }

    // Pixels the triangle covers.
    static std::vector<bool> Draw()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(1, 1, 1);
        glBegin(GL_TRIANGLES);
        glNormal3f(0, 0, 1);
        glVertex3f(-1.0f, -0.8f, 0.2f);
        glVertex3f(0.9f, -0.6f, -0.3f);
        glVertex3f(0.1f, 1.1f, 0.4f);
        glEnd();
        std::vector<unsigned char> pixels(kSize * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::vector<bool> covered(kSize * kSize);
        for (int i = 0; i < kSize * kSize; ++i)
            covered[i] = pixels[4 * i] > 128;
        return covered;
    }

    std::vector<float> Uniform(int location, int count)
    {
        std::vector<float> values(static_cast<std::size_t>(count));
        lyr_test::lyr_CurrentFunctions()->glGetUniformfv(m_shader->GetProgramShader()->GetProgramId(), location,
                                                         values.data());
        return values;
    }

    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    LYR::OpenGLContextInterface* m_ctx = nullptr;
    std::unique_ptr<LYR::OpenGLFramebufferObject> m_target;
    std::unique_ptr<Shader> m_shader;
};

int lyr_Count(const std::vector<bool>& v)
{
    int n = 0;
    for (bool b : v)
        n += b ? 1 : 0;
    return n;
}

TEST_F(UploadTest, AShaderFedByTheUploadCoversThePixelsOfFixedFunction)
{
    LoadMatrices();
    const std::vector<bool> fixed = Draw();
    ASSERT_GT(lyr_Count(fixed), 200);

    // Activation uploads the emulated state (UpdateVariables).
    m_shader->ActivateProgram();
    EXPECT_EQ(Draw(), fixed);

    // While active, each matrix operation uploads: change and restore through the stack.
    m_ctx->oglPushMatrix();
    MbMatrix3D shift;
    shift.Move(0.5, 0.0, 0.0);
    m_ctx->oglMultMatrix(shift);
    EXPECT_NE(Draw(), fixed);
    m_ctx->oglPopMatrix();
    EXPECT_EQ(Draw(), fixed);

    Shader::DeactivateProgram();
    EXPECT_EQ(Draw(), fixed);
}

TEST_F(UploadTest, TheUniformsHoldMVTheProductAndTheNormalMatrix)
{
    m_shader->ActivateProgram();
    LoadMatrices();
    const MbMatrix3D mv = ModelView();
    const MbMatrix3D p = m_ctx->GetProjectionMatrix();
    const MbMatrix3D mvp = mv * p;

    const std::vector<float> a = Uniform(m_shader->GetModelViewMatrixId(), 16);
    const std::vector<float> b = Uniform(m_shader->GetModelViewProjMatrixId(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a[i], mv.GetData()[i], 1e-5) << i;
        EXPECT_NEAR(b[i], mvp.GetData()[i], 1e-5) << i;
    }
    // The product OpenGL itself forms from its two legacy matrices.
    double glMv[16];
    double glP[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, glMv);
    glGetDoublev(GL_PROJECTION_MATRIX, glP);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += glP[k * 4 + r] * glMv[c * 4 + k];
            EXPECT_NEAR(b[c * 4 + r], sum, 1e-4) << r << ',' << c;
        }

    // The normal matrix maps a surface normal so that it stays perpendicular to transformed
    // tangents: n' · (t · MV3) = n · t for the 3x3 part (row vectors), so N = inverse(MV3)^T.
    const std::vector<float> n = Uniform(m_shader->GetModelViewInverseMatrixId(), 9);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // (MV3 · N^T) should be the identity when N = inverse(MV3)^T in row-major storage.
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += mv.El(i, k) * n[j * 3 + k];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-5) << i << ',' << j;
        }
}

TEST_F(UploadTest, ActivationsFeedTheMatricesOfTheMomentNotOnesSeenBefore)
{
    m_shader->ActivateProgram();
    LoadMatrices();
    const MbMatrix3D p = m_ctx->GetProjectionMatrix();
    Shader::DeactivateProgram();
    m_ctx->oglLoadIdentity(); // no active shader: nothing uploaded until the next activation

    std::istringstream v(kProbeVertex);
    std::istringstream f(kProbeFragment);
    Shader other(v, f);
    other.CreateLinkProgrammShader();
    ASSERT_TRUE(other.IsShaderUsed());
    const auto uniform = [](Shader& shader, int location, int count) {
        std::vector<float> values(static_cast<std::size_t>(count));
        lyr_test::lyr_CurrentFunctions()->glGetUniformfv(shader.GetProgramShader()->GetProgramId(), location,
                                                         values.data());
        return values;
    };
    // The first activation after the change, then one under the same matrices into another program.
    for (Shader* shader : {m_shader.get(), &other}) {
        SCOPED_TRACE(shader == &other ? "second program" : "first program");
        shader->ActivateProgram();
        const std::vector<float> a = uniform(*shader, shader->GetModelViewMatrixId(), 16);
        const std::vector<float> b = uniform(*shader, shader->GetModelViewProjMatrixId(), 16);
        const std::vector<float> n = uniform(*shader, shader->GetModelViewInverseMatrixId(), 9);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(a[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
            EXPECT_EQ(b[i], static_cast<float>(p.GetData()[i])) << i;
        }
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(n[i], i % 4 == 0 ? 1.0f : 0.0f) << i;
    }
    Shader::DeactivateProgram();

    // Back to the earlier model-view while active: its derived matrices are formed again.
    m_ctx->oglLoadMatrix(ModelView());
    const std::vector<float> b = Uniform(m_shader->GetModelViewProjMatrixId(), 16);
    const MbMatrix3D mvp = ModelView() * p;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(b[i], mvp.GetData()[i], 1e-5) << i;
}

TEST_F(UploadTest, TheLightingUniformFollowsTheSwitch)
{
    m_shader->ActivateProgram();
    const int location = m_shader->GetEnableLightingId();
    ASSERT_NE(location, -1);
    GLint value = -1;
    const auto read = [&] {
        lyr_test::lyr_CurrentFunctions()->glGetUniformiv(m_shader->GetProgramShader()->GetProgramId(), location,
                                                         &value);
        return value;
    };
    EXPECT_EQ(read(), 0);
    m_ctx->oglAllowLighting(true);
    EXPECT_EQ(read(), 1);
    Shader::DeactivateProgram();
    m_ctx->oglAllowLighting(false); // no active shader: the uniform keeps 1
    m_shader->ActivateProgram();    // activation uploads the switch
    EXPECT_EQ(read(), 0);
}

} // namespace

// An activation under unchanged matrices and lighting may skip the upload only while the program
// still holds what the last one left: each way its uniforms can change in between is followed by
// an activation that must find the context's values there.
TEST_F(UploadTest, AnActivationAfterTheProgramsUniformsChangedFindsTheContextsValues)
{
    LoadMatrices();
    const MbMatrix3D mv = ModelView();
    const MbMatrix3D mvp = mv * m_ctx->GetProjectionMatrix();
    LYR::OpenGLShaderProgram* program = m_shader->GetProgramShader();
    const float zeros16[16] = {};
    const float zeros9[9] = {};
    struct Row {
        const char* m_name;
        std::function<void()> m_whileActive; // runs between the first activation and its deactivation
        std::function<void()> m_whileInactive;
    };
    const Row rows[] = {
        {"model-view written through the program",
         [&] { program->setUniformValue(m_shader->GetModelViewMatrixId(), zeros16); }, [] {}},
        {"product written through the program",
         [&] { program->setUniformValue(m_shader->GetModelViewProjMatrixId(), zeros16); }, [] {}},
        {"normal matrix written through the program",
         [&] { program->setUniformValue(m_shader->GetModelViewInverseMatrixId(), zeros9); }, [] {}},
        {"lighting written by name", [&] { program->setUniformValue("enable_lighting", 7); }, [] {}},
        {"program linked again", [&] { ASSERT_TRUE(program->link()); }, [] {}},
        {"lighting switched while inactive", [] {}, [&] { m_ctx->oglAllowLighting(!m_ctx->IsAllowLighting()); }},
        {"model-view reloaded with the same matrix while inactive", [] {},
         [&] { m_ctx->oglLoadMatrix(ModelView()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        m_shader->ActivateProgram();
        row.m_whileActive();
        Shader::DeactivateProgram();
        row.m_whileInactive();
        m_shader->ActivateProgram();
        const std::vector<float> a = Uniform(m_shader->GetModelViewMatrixId(), 16);
        const std::vector<float> b = Uniform(m_shader->GetModelViewProjMatrixId(), 16);
        const std::vector<float> n = Uniform(m_shader->GetModelViewInverseMatrixId(), 9);
        GLint lighting = -1;
        lyr_test::lyr_CurrentFunctions()->glGetUniformiv(program->GetProgramId(), m_shader->GetEnableLightingId(),
                                                         &lighting);
        Shader::DeactivateProgram();
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(a[i], mv.GetData()[i], 1e-5) << i;
            EXPECT_NEAR(b[i], mvp.GetData()[i], 1e-5) << i;
        }
        EXPECT_NE(n, std::vector<float>(9, 0.0f));
        EXPECT_EQ(lighting, m_ctx->IsAllowLighting() ? 1 : 0);
    }
}

// Two contexts of one group feed one program with their own matrices in turn.
TEST_F(UploadTest, ContextsOfOneGroupEachFindTheirOwnMatricesInTheSharedProgram)
{
    lyr_test::ContextOnArea second(lyr_test::lyr_CompatibilityFormat(), m_context->m_context.get());
    ASSERT_TRUE(second.m_created);
    LoadMatrices(); // the first context's model-view; the second keeps the identity
    const auto activeModelView = [&] {
        m_shader->ActivateProgram();
        const std::vector<float> a = Uniform(m_shader->GetModelViewMatrixId(), 16);
        Shader::DeactivateProgram();
        return a;
    };
    const std::vector<float> first = activeModelView();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(second.MakeCurrent());
        const std::vector<float> identity = activeModelView();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(identity[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
        ASSERT_TRUE(m_context->MakeCurrent());
        m_target->Bind();
        EXPECT_EQ(activeModelView(), first);
    }
}

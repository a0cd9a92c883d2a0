#pragma once

// A compatibility context drawing into a 64 x 64 framebuffer object, with the primitives a draw
// generated counted by a query and pixels read back.

#include "gltest_fixture.h"

#include "corelib/common/lyr_globalflags.h"
#include "opengl/lyr_openglextrafunctionlistinterface.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <array>
#include <list>
#include <memory>

namespace LYR::test {

class MeshDrawGLTest : public lyr_test::GLTest
{
protected:
    MeshDrawGLTest() : lyr_test::GLTest(lyr_test::Backend::Egl) {}

    void SetUp() override
    {
        lyr_test::GLTest::SetUp();
        m_context = MakeCurrentContext(lyr_test::lyr_CompatibilityFormat());
        GlobalFlags::Initialize();
        ASSERT_TRUE(GlobalFlags::HasVertexBufferObject());
        m_target = std::make_unique<lyr_test::TestFramebuffer>(64, 64);
        ::glViewport(0, 0, 64, 64);
        ::glMatrixMode(GL_PROJECTION);
        ::glLoadIdentity();
        ::glMatrixMode(GL_MODELVIEW);
        ::glLoadIdentity();
        ::glDisable(GL_DEPTH_TEST);
        ::glDisable(GL_LIGHTING);
        Extra()->glGenQueries(1, &m_query);
    }
    void TearDown() override
    {
        GlobalFlags::SetSelectionMode(false);
        auto* f = lyr_test::lyr_CurrentFunctions();
        Extra()->glDeleteQueries(1, &m_query);
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_target.reset();
    }

    // A full-screen quad as two triangle lists (front faces counter-clockwise) and one edge.
    static void Fill(MeshGeometry& mesh, Material* material, std::array<unsigned, 2>& ids)
    {
        mesh.AddVertices({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
        mesh.AddNormals({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
        ids[0] = mesh.AddTriangles(Triangles, material, std::list<unsigned>{0, 1, 2}, 0, 0.0);
        ids[1] = mesh.AddTriangles(Triangles, material, std::list<unsigned>{0, 2, 3}, 0, 0.0);
        (void)mesh.AddPoligonGroup({-1, 0, 0, 1, 0, 0});
        mesh.CloseMesh();
    }

    // Primitives the draw generated (triangles and line segments).
    GLuint CountPrimitives(MeshGeometry& mesh, const RenderState& state)
    {
        Extra()->glBeginQuery(GL_PRIMITIVES_GENERATED, m_query);
        mesh.DoRender(state);
        Extra()->glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint count = 0;
        Extra()->glGetQueryObjectuiv(m_query, GL_QUERY_RESULT, &count);
        return count;
    }

    static OpenGLExtraFunctionListInterface* Extra()
    {
        return OpenGLContextInterface::GetCurrentContext()->GetExtraFunctionList();
    }

    static std::array<unsigned char, 4> Pixel(int x, int y)
    {
        std::array<unsigned char, 4> rgba{};
        ::glFinish();
        ::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    std::unique_ptr<lyr_test::ContextOnArea> m_context;
    std::unique_ptr<lyr_test::TestFramebuffer> m_target;
    GLuint m_query = 0;
};

} // namespace LYR::test

#pragma once

// The geometry fixture with the primitives a draw generated counted by a query.

#include "geometry_gl_fixture.h"

#include "opengl/lyr_openglextrafunctionlistinterface.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <array>
#include <list>

namespace LYR::test {

class MeshDrawGLTest : public GeometryGLTest
{
protected:
    void SetUp() override
    {
        GeometryGLTest::SetUp();
        if (HasFatalFailure())
            return;
        Extra()->glGenQueries(1, &m_query);
    }
    void TearDown() override
    {
        if (m_query)
            Extra()->glDeleteQueries(1, &m_query);
        GeometryGLTest::TearDown();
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

    GLuint m_query = 0;
};

} // namespace LYR::test

/*
 * Draws points that are stored as one-point polylines in the Wireframe base, so entry i of the
 * group ids belongs to point i. DrawPolylines hands the whole set to the base class, while the
 * other passes walk the points, choose by id and draw them singly through DrawOne. Highlighted
 * points go through DrawMarked, which takes the colouring step as a callable. The GL point size is
 * global state, so a pass that widens it sets it back to 1.
 */
#include "render/geometry/lyr_vertexsdata_p.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/kernel/lyr_color.h"
#include "corelib/lyr_global.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <cstddef>
#include <map>

namespace LYR {

namespace {

constexpr GLfloat kPointSizeWide = 10.0f;
constexpr GLfloat kPointSizeCentre = 8.0f;
constexpr GLfloat kPointSizeDefault = 1.0f;

// The line argument goes only into the context assertion, so a failure names the calling pass
// rather than this helper.
OpenGLFunctionListInterface* lyr_PointFunctions(int line)
{
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    if (!((ctx != nullptr) && ctx->IsValid()))
        lyr_Assert("(ctx != nullptr) && ctx->IsValid()", "lyr_mathgeometry", line);
    OpenGLFunctionListInterface* func = ctx->GetFunctionList();
    LYR_ASSERT(func != nullptr);
    return func;
}

// A null map means no special materials at all. An entry holding a null pointer gives the same
// answer as a missing id, so callers test only the result.
Material* lyr_PointSpecialMaterial(const std::map<unsigned, Material*>* specials, unsigned id)
{
    if (!specials)
        return nullptr;
    const auto it = specials->find(id);
    return it == specials->end() ? nullptr : it->second;
}

} // namespace

VertexsData::VertexsData() : m_material(std::make_unique<Material>(Color(0, 0, 0, 255))) {}

// Defined here, where Material is a complete type, because the unique_ptr member has to delete it.
VertexsData::~VertexsData() = default;

void VertexsData::AddPoint(float x, float y, float z, unsigned id)
{
    AddPolyline({x, y, z}, id);
}

// Draws the same point twice: 10 pixels in the own black material, then 8 pixels in whatever apply
// sets, which leaves a rim of about 1 pixel. The order matters, as apply must override the black
// set before it.
template <class Apply>
void VertexsData::DrawMarked(int i, unsigned mode, bool inBuffers, Apply&& apply) const
{
    ::glPointSize(kPointSizeWide);
    m_material->glPerform();
    DrawOne(i, mode, inBuffers);
    ::glPointSize(kPointSizeCentre);
    apply();
    DrawOne(i, mode, inBuffers);
    ::glPointSize(kPointSizeDefault);
}

void VertexsData::DrawPolylines(const RenderState& state, unsigned mode, bool inBuffers)
{
    if (!GlobalFlags::IsSelectionMode() || state.GetRenderingState() == StatePrimitiveSelection)
        return;
    ::glPointSize(kPointSizeWide);
    Wireframe::DrawPolylines(state, mode, inBuffers);
    ::glPointSize(kPointSizeDefault);
}

void VertexsData::DrawIds(const RenderState&, unsigned mode, bool inBuffers)
{
    OpenGLFunctionListInterface* func = lyr_PointFunctions(203);
    ::glPointSize(kPointSizeWide);
    const std::vector<unsigned>& ids = GetGroupIds();
    for (int i = 0; i < GetPointCount(); ++i) {
        const unsigned id = ids[std::size_t(i)];
        // Red takes the lowest byte: id 66051 (0x010203) gives red 3, green 2, blue 1. Bits above
        // the 24th are dropped, so only ids below 16777216 stay distinct.
        const GLubyte rgb[3] = {GLubyte(id & 0xFFu), GLubyte((id >> 8) & 0xFFu), GLubyte((id >> 16) & 0xFFu)};
        ::glColor3ubv(rgb);
        DrawOne(i, mode, inBuffers);
    }
    func->glEnable(GL_DEPTH_TEST);
    ::glPointSize(kPointSizeDefault);
}

void VertexsData::DrawSelectedPrimitives(const RenderState& state, unsigned mode, bool inBuffers)
{
    (void)lyr_PointFunctions(228);
    const std::map<unsigned, Material*>* specials = state.GetSpecialMaterials();
    const std::vector<unsigned>& ids = GetGroupIds();
    for (int i = 0; i < GetPointCount(); ++i) {
        const unsigned id = ids[std::size_t(i)];
        // Selection wins: a point that is selected and also has a special material is drawn once,
        // in the selection material.
        if (state.IsSelectedPrimitive(id)) {
            DrawMarked(i, mode, inBuffers, [] { SelectionMaterial::glPerform(); });
        } else if (Material* special = lyr_PointSpecialMaterial(specials, id)) {
            DrawMarked(i, mode, inBuffers, [special] { special->glPerform(); });
        }
    }
}

void VertexsData::DrawSpecialMaterials(const RenderState& state, unsigned mode, bool inBuffers)
{
    (void)lyr_PointFunctions(270);
    const std::map<unsigned, Material*>* specials = state.GetSpecialMaterials();
    const std::vector<unsigned>& ids = GetGroupIds();
    for (int i = 0; i < GetPointCount(); ++i) {
        if (Material* special = lyr_PointSpecialMaterial(specials, ids[std::size_t(i)])) {
            // Back to the default size afterwards, as every other point pass leaves it.
            DrawMarked(i, mode, inBuffers, [special] { special->glPerform(); });
            // Ends the whole pass, so later points with a special material are not drawn here.
            return;
        }
    }
}

} // namespace LYR

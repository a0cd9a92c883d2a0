/*
 * Keeps polylines as flat arrays of positions, colours and indices, and draws a polyline with
 * glDrawElements over its slice of the shared index array. Polylines are added first; the first
 * Draw runs Prepare, which fixes the offsets and closes the store to additions until Reset. The
 * data then stays in client memory or, when buffer objects are switched on and supported, moves
 * into OpenGL buffers and the client copies are freed. CopyToClientSide and ReleaseClientSide move
 * it back and forth for editing. Drawing and buffer transfers need a current, valid context.
 */
#include "render/geometry/lyr_wireframeprivate_p.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/lyr_global.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/geometry/lyr_glbuffer_p.h"
#include "rendering/lyr_material.h"
#include "rendering/lyr_renderstate.h"

#include <cstring>
#include <stdexcept>

namespace LYR {

using detail::lyr_Fill;
using detail::lyr_ReadBack;
using detail::lyr_ThrowBind;

namespace {

// Width for the selection-mode passes.
constexpr float kWideLine = 6.0f;
// Width for redrawing selected primitives and those with a special material over the ordinary
// lines.
constexpr float kHighlightLine = 3.0f;

// Buffer transfers call this first, because OpenGL buffer calls act on whichever context is
// current.
void lyr_RequireCurrentValidContext()
{
    if (!(OpenGLContextInterface::GetCurrentContext() != nullptr &&
          OpenGLContextInterface::GetCurrentContext()->IsValid()))
        lyr_Assert("OpenGLContextInterface::GetCurrentContext() != nullptr && "
                   "OpenGLContextInterface::GetCurrentContext()->IsValid()",
                   __FILE__, __LINE__);
}

OpenGLFunctionListInterface* lyr_DrawFunctions()
{
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    LYR_ASSERT((ctx != nullptr) && ctx->IsValid());
    OpenGLFunctionListInterface* func = ctx->GetFunctionList();
    LYR_ASSERT(func != nullptr);
    return func;
}

// Saves the current line width and restores it when it leaves.
class LineWidthScope
{
public:
    // The function list is used unchecked here and again in the destructor, so it must be non-null
    // and outlive the scope.
    LineWidthScope(OpenGLFunctionListInterface* func, float width) : m_func(func)
    {
        GLint saved = 1;
        m_func->glGetIntegerv(GL_LINE_WIDTH, &saved);
        m_saved = static_cast<float>(saved);
        m_func->glLineWidth(width);
    }
    ~LineWidthScope() { m_func->glLineWidth(m_saved); }
    // A copy would restore the width a second time, possibly in the middle of another scope.
    LineWidthScope(const LineWidthScope&) = delete;
    LineWidthScope& operator=(const LineWidthScope&) = delete;

private:
    OpenGLFunctionListInterface* m_func;
    float m_saved = 1.0f;
};

} // namespace

// The index buffer needs its own type, since glDrawElements takes indices from the index binding,
// not the vertex one.
Wireframe::Wireframe() : m_indexBuffer(OpenGLBuffer::IndexBuffer) {}

Wireframe::~Wireframe() = default;

void Wireframe::AddPolyline(const std::vector<float>& points, unsigned id)
{
    if (!((points.size() % 3) == 0))
        lyr_Assert("(floatVector.size() % 3) == 0", __FILE__, __LINE__);
    // A polyline after the first preparation would land beyond the consumed offsets.
    LYR_ASSERT(!m_prepared);
    ++m_polylineCount;
    m_positions.insert(m_positions.end(), points.begin(), points.end());
    m_sizes.push_back(static_cast<int>(points.size() / 3));
    // The offsets hold a running total with one entry more than there are polylines. Polylines of
    // 2 and 3 points give 0, 2, 5, where 5 is the start of the next polyline; Prepare removes that
    // last entry.
    if (m_offsets.empty())
        m_offsets.push_back(0);
    m_offsets.push_back(m_sizes.back() + m_offsets.back());
    m_groupIds.push_back(id);
    // The cached box no longer covers the added points, so the next GetBoundingBox rebuilds it.
    m_pBox.reset();
}

void Wireframe::AddColors(const std::vector<float>& colours)
{
    m_colors.insert(m_colors.end(), colours.begin(), colours.end());
    // Counts floats, not vertices: three RGBA colours give 12.
    m_colorSize = static_cast<int>(m_colors.size());
}

int Wireframe::GetPolylineSize(int i) const
{
    if (i < 0)
        throw std::out_of_range("invalid vector<T> subscript");
    return m_sizes.at(static_cast<std::size_t>(i));
}

int Wireframe::GetPolylineOffset(int i) const
{
    // The check uses the polyline count because, before Prepare, the offsets carry the extra
    // total. With polylines of 2 and 3 points, at(2) would return 5 instead of throwing.
    if (i < 0 || i >= m_polylineCount)
        throw std::out_of_range("invalid vector<T> subscript");
    return m_offsets.at(static_cast<std::size_t>(i));
}

std::vector<float> Wireframe::GetPositions() const
{
    // Once a vertex buffer exists it is the source, even if client positions are present too.
    // Edits made to the client copy show up here after ReleaseClientSide has uploaded them.
    if (!m_vertexBuffer.IsCreated())
        return m_positions;
    lyr_RequireCurrentValidContext();
    OpenGLBuffer buffer = m_vertexBuffer;
    if (!buffer.Bind())
        lyr_ThrowBind("Wireframe::ApplyVertexBufferObject  Не удалось связать буфер вершин");
    std::vector<float> positions = lyr_ReadBack<float>(buffer, m_uploadedPositionCount);
    buffer.Release();
    return positions;
}

const MbCube& Wireframe::GetBoundingBox()
{
    if (m_pBox)
        return *m_pBox;
    m_pBox = std::make_unique<MbCube>();
    const std::size_t n = m_positions.size() / 3;
    // A single point would give a box without extent, so it is widened by 0.01 each way: x = 5
    // becomes 4.99 to 5.01. With no points the box stays as MbCube constructs it.
    if (n == 1) {
        const double x = m_positions[0], y = m_positions[1], z = m_positions[2];
        m_pBox->Init(MbCartPoint3D(x - 0.01, y - 0.01, z - 0.01), MbCartPoint3D(x + 0.01, y + 0.01, z + 0.01));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            *m_pBox |= MbCartPoint3D(m_positions[3 * i], m_positions[3 * i + 1], m_positions[3 * i + 2]);
    }
    return *m_pBox;
}

void Wireframe::Reset()
{
    m_vertexBuffer.Destroy();
    m_positions.clear();
    m_sizes.clear();
    m_offsets.clear();
    m_byteOffsets.clear();
    m_groupIds.clear();
    m_uploadedPositionCount = 0;
    m_polylineCount = 0;
    m_pBox.reset();
    // Allows AddPolyline again; the next Draw then prepares the new offsets.
    m_prepared = false;
    // Colours left behind would be drawn for the next polylines' vertices.
    m_colors.clear();
    m_colorSize = 0;
    m_colorBuffer.Destroy();
}

void Wireframe::Prepare(bool bufferPath)
{
    // Done once per filling of the store: dropping the last offset a second time would lose the
    // start of a real polyline. Offsets 0, 2, 5 become 0, 2, with byte offsets 0, 8 for four-byte
    // indices.
    if (!m_prepared) {
        if (!m_offsets.empty())
            m_offsets.pop_back();
        m_byteOffsets.resize(m_offsets.size());
        for (std::size_t i = 0; i < m_offsets.size(); ++i)
            m_byteOffsets[i] = static_cast<std::ptrdiff_t>(4) * m_offsets[i];
        m_prepared = true;
    }
    // The indices simply count 0, 1, 2 and so on, one per vertex, so an array of the right length
    // can be kept whatever the positions are.
    if (m_indices.empty() || m_indices.size() != m_positions.size() / 3) {
        m_indices.resize(m_positions.size() / 3);
        for (std::size_t i = 0; i < m_indices.size(); ++i)
            m_indices[i] = static_cast<unsigned>(i);
    }
    if (bufferPath) {
        ApplyVertexBufferObject();
    } else {
        // Nothing is uploaded on this path. The count still has to be set, because Draw takes zero
        // as not prepared and ColoursCoverVertices derives the vertex count from it.
        m_uploadedPositionCount = static_cast<int>(m_positions.size());
        m_colorSize = static_cast<int>(m_colors.size());
    }
}

void Wireframe::ApplyVertexBufferObject()
{
    lyr_RequireCurrentValidContext();
    if (!m_vertexBuffer.IsCreated())
        m_vertexBuffer.CreateBuffer();
    if (!m_indexBuffer.IsCreated())
        m_indexBuffer.CreateBuffer();
    // Colours are optional; without any, no colour buffer is created and Draw leaves the colour
    // array off.
    if (!m_colors.empty() && !m_colorBuffer.IsCreated())
        m_colorBuffer.CreateBuffer();
    LYR_ASSERT(m_vertexBuffer.IsCreated());
    if (!m_vertexBuffer.Bind())
        lyr_ThrowBind("Wireframe::ApplyVertexBufferObject  Не удалось связать буфер вершин");
    lyr_Fill(m_vertexBuffer, m_positions);
    LYR_ASSERT(m_indexBuffer.IsCreated());
    if (!m_indexBuffer.Bind())
        lyr_ThrowBind("Wireframe::ApplyVertexBufferObject  Не удалось связать буфер индексов");
    lyr_Fill(m_indexBuffer, m_indices);
    // An existing colour buffer is refilled from the client colours, so they must be present.
    // Before a repeated upload CopyToClientSide has read them back.
    if (m_colorBuffer.IsCreated()) {
        m_colorSize = static_cast<int>(m_colors.size());
        LYR_ASSERT(m_colorSize > 0);
        if (!m_colorBuffer.Bind())
            lyr_ThrowBind("Wireframe::ApplyVertexBufferObject  Не удалось связать цветовой буфер");
        lyr_Fill(m_colorBuffer, m_colors);
    }
    OpenGLBuffer::Release(OpenGLBuffer::VertexBuffer);
    OpenGLBuffer::Release(OpenGLBuffer::IndexBuffer);
    // Recorded before the positions are cleared, since later read-backs take their length from
    // this count.
    m_uploadedPositionCount = static_cast<int>(m_positions.size());
    m_positions.clear();
    m_positions.shrink_to_fit();
    m_indices.clear();
    m_indices.shrink_to_fit();
    if (m_colorBuffer.IsCreated()) {
        m_colors.clear();
        m_colors.shrink_to_fit();
    }
}

void Wireframe::CopyToClientSide()
{
    // Client positions that are already there may have been edited, so they are not overwritten
    // from the buffer.
    if (!m_vertexBuffer.IsCreated() || !m_positions.empty())
        return;
    lyr_RequireCurrentValidContext();
    if (!m_vertexBuffer.Bind())
        lyr_ThrowBind("Wireframe::ApplyVertexBufferObject  Не удалось связать буфер вершин");
    m_positions = lyr_ReadBack<float>(m_vertexBuffer, m_uploadedPositionCount);
    m_vertexBuffer.Release();
    if (m_colorBuffer.IsCreated() && m_colors.empty()) {
        if (!m_colorBuffer.Bind())
            lyr_ThrowBind("Wireframe::ApplyVertexBufferObject  Не удалось связать цветовой буфер");
        m_colors = lyr_ReadBack<float>(m_colorBuffer, m_colorSize);
        m_colorBuffer.Release();
    }
    if (m_indexBuffer.IsCreated()) {
        if (!m_indexBuffer.Bind())
            lyr_ThrowBind("Wireframe::ApplyVertexBufferObject  Не удалось связать буфер индексов");
        // There is one index per vertex, hence a third of the float count: 15 floats give 5
        // indices.
        m_indices = lyr_ReadBack<unsigned>(m_indexBuffer, m_uploadedPositionCount / 3);
        m_indexBuffer.Release();
    }
}

// Uploads the client arrays again and thereby frees them. Without a vertex buffer, without client
// positions or with upload false, nothing happens and the client copy stays.
void Wireframe::ReleaseClientSide(bool upload)
{
    if (!m_vertexBuffer.IsCreated() || m_positions.empty() || !upload)
        return;
    ApplyVertexBufferObject();
}

void Wireframe::SetUseBufferObjects(bool on)
{
    m_useBufferObjects = on;
    if (m_uploadedPositionCount == 0 && m_positions.empty())
        return;
    if (on) {
        // Uploads at once only if the client path has already prepared the data; otherwise the
        // next Draw does it through Prepare.
        if (m_uploadedPositionCount != 0 && !m_positions.empty() && !m_vertexBuffer.IsCreated())
            ApplyVertexBufferObject();
        return;
    }
    if (!m_vertexBuffer.IsCreated())
        return;
    // Must come before the buffers are destroyed, as they may hold the only copy of the data.
    CopyToClientSide();
    m_vertexBuffer.Destroy();
    m_colorBuffer.Destroy();
    m_indexBuffer.Destroy();
    m_colorSize = static_cast<int>(m_colors.size());
}

bool Wireframe::ColoursCoverVertices() const
{
    // The comparison is in floats, four per vertex: 9 position floats are 3 vertices and need at
    // least 12 colour floats. The count is valid only after Prepare, so Draw asks afterwards.
    const long long vertices = m_uploadedPositionCount / 3;
    return m_colorSize > 0 && static_cast<long long>(m_colorSize) >= 4 * vertices;
}

const void* Wireframe::IndexStart(int i, bool inBuffers) const
{
    const std::size_t k = static_cast<std::size_t>(i);
    // With an index buffer bound, OpenGL reads the pointer argument as a byte offset into it;
    // otherwise it is a real address in the client array. Polyline start 5 is byte 20 or the
    // address of element 5.
    if (inBuffers)
        return reinterpret_cast<const void*>(m_byteOffsets[k]);
    return m_indices.data() + m_offsets[k];
}

void Wireframe::DrawOne(int i, unsigned mode, bool inBuffers) const
{
    const int size = m_sizes[static_cast<std::size_t>(i)];
    // AddPolyline accepts an empty point list, which leaves a polyline of size 0 with nothing to
    // draw.
    if (size <= 0)
        return;
    lyr_DrawFunctions()->glDrawElements(mode, size, GL_UNSIGNED_INT, IndexStart(i, inBuffers));
}

void Wireframe::Draw(const RenderState& state, unsigned mode)
{
    OpenGLContextInterface* ctx = OpenGLContextInterface::GetCurrentContext();
    LYR_ASSERT((ctx != nullptr) && ctx->IsValid());
    LYR_ASSERT(!IsEmpty());
    OpenGLFunctionListInterface* func = ctx->GetFunctionList();
    LYR_ASSERT(func != nullptr);

    // Both the wish and the support are needed; otherwise drawing falls back to client arrays.
    const bool inBuffers = m_useBufferObjects && GlobalFlags::HasVertexBufferObject();
    bool colours = false;
    if (inBuffers) {
        if (m_uploadedPositionCount == 0 || !m_vertexBuffer.IsCreated())
            Prepare(true);
        // The vertex buffer must be bound when glVertexPointer is called, so that its null pointer
        // means the start of the buffer.
        if (!m_vertexBuffer.Bind())
            lyr_ThrowBind("Wireframe::ApplyVertexBufferObject  Не удалось связать буфер вершин");
        ::glEnableClientState(GL_VERTEX_ARRAY);
        ::glVertexPointer(3, GL_FLOAT, 0, nullptr);
        colours = ColoursCoverVertices() && m_colorBuffer.IsCreated();
        if (colours) {
            if (!m_colorBuffer.Bind())
                lyr_ThrowBind("Wireframe::ApplyVertexBufferObject  Не удалось связать цветовой буфер");
            ::glEnableClientState(GL_COLOR_ARRAY);
            ::glColorPointer(4, GL_FLOAT, 0, nullptr);
            // Lets the vertex colours drive the ambient and diffuse material, which would
            // otherwise ignore them under lighting.
            func->glEnable(GL_COLOR_MATERIAL);
            ::glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        }
        if (m_indexBuffer.IsCreated() && !m_indexBuffer.Bind())
            lyr_ThrowBind("Wireframe::ApplyVertexBufferObject  Не удалось связать буфер индексов");
    } else {
        if (m_uploadedPositionCount == 0 || !m_prepared)
            Prepare(false);
        ::glEnableClientState(GL_VERTEX_ARRAY);
        ::glVertexPointer(3, GL_FLOAT, 0, m_positions.data());
        colours = ColoursCoverVertices() && m_colors.size() >= static_cast<std::size_t>(m_colorSize);
        if (colours) {
            ::glEnableClientState(GL_COLOR_ARRAY);
            ::glColorPointer(4, GL_FLOAT, 0, m_colors.data());
        }
    }

    // Outside selection mode the ordinary lines come first and highlights are drawn over them. In
    // selection mode lines are widened, and coloured by group id if single primitives are being
    // picked.
    if (!GlobalFlags::IsSelectionMode()) {
        DrawPolylines(state, mode, inBuffers);
        const RenderingState rs = state.GetRenderingState();
        if ((rs == StatePrimitiveMaterials && !state.IsSpecialMaterialsEmpty()) ||
            (rs == StateSelected && !state.IsNoSelectedPrimitive())) {
            func->glDisable(GL_BLEND);
            if (!inBuffers)
                func->glDisable(GL_DEPTH_TEST);
            if (rs == StatePrimitiveMaterials)
                DrawSpecialMaterials(state, mode, inBuffers);
            else
                DrawSelectedPrimitives(state, mode, inBuffers);
            if (!inBuffers)
                func->glEnable(GL_DEPTH_TEST);
        }
    } else if (state.GetRenderingState() == StatePrimitiveSelection) {
        DrawIds(state, mode, inBuffers);
    } else {
        LineWidthScope wide(func, kWideLine);
        DrawPolylines(state, mode, inBuffers);
    }

    if (colours)
        ::glDisableClientState(GL_COLOR_ARRAY);
    ::glDisableClientState(GL_VERTEX_ARRAY);
    // With a buffer left bound, later client array pointers would be taken as offsets into it.
    if (inBuffers) {
        OpenGLBuffer::Release(OpenGLBuffer::VertexBuffer);
        OpenGLBuffer::Release(OpenGLBuffer::IndexBuffer);
    }
}

void Wireframe::DrawPolylines(const RenderState&, unsigned mode, bool inBuffers)
{
    (void)lyr_DrawFunctions();
    for (int i = 0; i < m_polylineCount; ++i)
        DrawOne(i, mode, inBuffers);
}

void Wireframe::DrawIds(const RenderState&, unsigned mode, bool inBuffers)
{
    LineWidthScope wide(lyr_DrawFunctions(), kWideLine);
    for (int i = 0; i < m_polylineCount; ++i) {
        const unsigned id = m_groupIds[static_cast<std::size_t>(i)];
        // Packs the low 24 bits of the group id into the colour, lowest byte in red: 70000 becomes
        // 112, 17, 1.
        const GLubyte rgb[3] = {static_cast<GLubyte>(id & 0xff), static_cast<GLubyte>((id >> 8) & 0xff),
                                static_cast<GLubyte>((id >> 16) & 0xff)};
        ::glColor3ubv(rgb);
        DrawOne(i, mode, inBuffers);
    }
}

void Wireframe::DrawSelectedPrimitives(const RenderState& state, unsigned mode, bool inBuffers)
{
    OpenGLFunctionListInterface* func = lyr_DrawFunctions();
    const std::map<unsigned, Material*>* special = state.GetSpecialMaterials();
    for (int i = 0; i < m_polylineCount; ++i) {
        const unsigned id = m_groupIds[static_cast<std::size_t>(i)];
        // Selection takes precedence over a special material for the same id; primitives with
        // neither keep the look of the ordinary pass.
        if (state.IsSelectedPrimitive(id)) {
            LineWidthScope wide(func, kHighlightLine);
            SelectionMaterial::glPerform();
            DrawOne(i, mode, inBuffers);
        } else if (special) {
            auto it = special->find(id);
            if (it == special->end() || !it->second)
                continue;
            LineWidthScope wide(func, kHighlightLine);
            it->second->glPerform();
            DrawOne(i, mode, inBuffers);
        }
    }
}

void Wireframe::DrawSpecialMaterials(const RenderState& state, unsigned mode, bool inBuffers)
{
    OpenGLFunctionListInterface* func = lyr_DrawFunctions();
    const std::map<unsigned, Material*>* special = state.GetSpecialMaterials();
    if (!special)
        return;
    for (int i = 0; i < m_polylineCount; ++i) {
        auto it = special->find(m_groupIds[static_cast<std::size_t>(i)]);
        // An id mapped to a null material counts as having none.
        if (it == special->end() || !it->second)
            continue;
        LineWidthScope wide(func, kHighlightLine);
        it->second->glPerform();
        DrawOne(i, mode, inBuffers);
    }
}

} // namespace LYR

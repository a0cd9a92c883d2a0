#pragma once

// The polyline store of a wireframe geometry: positions, colours and indices in client
// memory or, after an upload, only in OpenGL buffer objects; one glDrawElements per polyline
// from offsets into the shared index array. Internal to the library and its tests.

#include "corelib/lyr_export.h"
#include "opengl/lyr_openglbuffer.h"

#include <zyn/box.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace LYR {

class RenderState;

class LYR_API Wireframe
{
public:
    Wireframe();
    virtual ~Wireframe();
    Wireframe(const Wireframe&) = delete;
    Wireframe& operator=(const Wireframe&) = delete;

    // Expects a current valid context and polylines (lyr_Assert).
    virtual void Draw(const RenderState& state, unsigned mode);
    virtual void DrawPolylines(const RenderState& state, unsigned mode, bool inBuffers);
    virtual void DrawIds(const RenderState& state, unsigned mode, bool inBuffers);
    virtual void DrawSelectedPrimitives(const RenderState& state, unsigned mode, bool inBuffers);
    virtual void DrawSpecialMaterials(const RenderState& state, unsigned mode, bool inBuffers);

    // Expects a multiple of 3 floats, and polylines not yet prepared for drawing (the
    // preparation consumes the running total of the offsets): lyr_Assert, nothing changed.
    void AddPolyline(const std::vector<float>& points, unsigned id);
    void AddColors(const std::vector<float>& colours);

    [[nodiscard]] int GetPolylineCount() const { return m_polylineCount; }
    // std::out_of_range for a bad index.
    [[nodiscard]] int GetPolylineSize(int i) const;
    [[nodiscard]] int GetPolylineOffset(int i) const;
    [[nodiscard]] const std::vector<unsigned>& GetGroupIds() const { return m_groupIds; }
    [[nodiscard]] const std::vector<int>& GetOffsets() const { return m_offsets; }
    [[nodiscard]] const std::vector<std::ptrdiff_t>& GetByteOffsets() const { return m_byteOffsets; }
    [[nodiscard]] const std::vector<unsigned>& GetIndices() const { return m_indices; }
    [[nodiscard]] const std::vector<float>& GetColors() const { return m_colors; }
    [[nodiscard]] int GetColorSize() const { return m_colorSize; }
    [[nodiscard]] bool IsPrepared() const { return m_prepared; }

    // The client copy, or a copy read back from the vertex buffer.
    [[nodiscard]] std::vector<float> GetPositions() const;
    [[nodiscard]] std::vector<float>& GetPositionsData() { return m_positions; }
    [[nodiscard]] const MbCube& GetBoundingBox();
    void DropBoundingBox() { m_pBox.reset(); }
    [[nodiscard]] bool IsEmpty() const { return m_uploadedPositionCount == 0 && m_positions.empty(); }
    [[nodiscard]] bool HasVertexBuffer() const { return m_vertexBuffer.IsCreated(); }
    [[nodiscard]] bool IsUsingBuffers() const { return m_useBufferObjects; }

    // Drops polylines, colours and the vertex and colour buffers.
    void Reset();
    void SetUseBufferObjects(bool on);
    void CopyToClientSide();
    void ReleaseClientSide(bool upload);

protected:
    // One glDrawElements of polyline i, through the current context's function list.
    void DrawOne(int i, unsigned mode, bool inBuffers) const;

private:
    void Prepare(bool bufferPath);
    void ApplyVertexBufferObject();
    [[nodiscard]] bool ColoursCoverVertices() const;
    [[nodiscard]] const void* IndexStart(int i, bool inBuffers) const;

    OpenGLBuffer m_vertexBuffer;
    std::vector<float> m_positions;
    OpenGLBuffer m_colorBuffer;
    std::vector<float> m_colors;
    OpenGLBuffer m_indexBuffer;
    std::vector<unsigned> m_indices;
    int m_uploadedPositionCount = 0;
    int m_colorSize = 0;
    std::unique_ptr<MbCube> m_pBox;
    std::vector<int> m_sizes;
    std::vector<int> m_offsets;
    std::vector<std::ptrdiff_t> m_byteOffsets;
    std::vector<unsigned> m_groupIds;
    int m_polylineCount = 0;
    bool m_useBufferObjects = false;
    bool m_prepared = false;
};

} // namespace LYR

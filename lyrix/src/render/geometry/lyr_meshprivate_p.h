#pragma once

#include "corelib/nodes/lyr_node_p.h"
#include "opengl/lyr_openglbuffer.h"
#include "render/geometry/lyr_meshdata.h"

#include <memory>
#include <vector>

namespace LYR {

class LYR_API LevelDetailPrivate
{
public:
    explicit LevelDetailPrivate(double accuracy);
    virtual ~LevelDetailPrivate();

    // Expects the buffer (lyr_Assert "m_indexBuffer.IsCreated()"); throws when it cannot bind.
    void LinkVertexBufferObject();

    double m_accuracy = 0.0;
    OpenGLBuffer m_indexBuffer{OpenGLBuffer::IndexBuffer};
    std::vector<unsigned> m_indices;
    int m_uploadedIndexCount = 0;
    int m_faceCount = 0;
};

class LYR_API MeshDataPrivate : public NodePrivate
{
public:
    OpenGLBuffer m_vertexBuffer;
    OpenGLBuffer m_normalBuf;
    OpenGLBuffer m_texelBuffer;
    OpenGLBuffer m_colorBuffer;
    std::vector<float> m_positions;
    std::vector<float> m_normals;
    std::vector<float> m_texels;
    std::vector<float> m_colors;
    std::vector<std::unique_ptr<LevelDetailPrivate>> m_levelsDetail;
    int m_positionCount = -1;
    // Normals may be fewer than positions: read back only what was stored.
    int m_normalCount = -1;
    int m_texelCount = -1;
    int m_colorCount = -1;
};

} // namespace LYR

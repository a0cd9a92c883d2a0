#pragma once

// Vertex-attribute and data-buffer nodes: what a geometry announces to the engine about its
// vertex data. The back-end twins and the data generators are added with the buffer load.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_node.h"

#include <vector>

namespace LYR {

class GeometryBufferPrivate;
class GeometryTraitsPrivate;

class LYR_API GeometryBuffer : public Node
{
    LYR_OBJECT(GeometryBuffer, Node)

public:
    LYR_SIGNAL("void DataModified()", DataModified)

public:
    // OpenGL targets: 34962 vertices, 34963 indices.
    enum BufferType : std::int32_t { VertexBuffer = 34962, IndexBuffer = 34963 };

    explicit GeometryBuffer(BufferType type = VertexBuffer, Node* parent = nullptr);
    ~GeometryBuffer() override;

    [[nodiscard]] BufferType GetType() const;
    [[nodiscard]] std::vector<float> GetData() const;
    // Replaces the data, sends "data" with the floats and emits DataModified.
    void SetData(const std::vector<float>& data);

    void DataModified();

    [[nodiscard]] GeometryBufferPrivate& lyr_d();
    [[nodiscard]] const GeometryBufferPrivate& lyr_d() const;
};

class LYR_API GeometryTraits : public Node
{
    LYR_OBJECT(GeometryTraits, Node)

public:
    LYR_SIGNAL("void NameModified()", NameModified)
    LYR_SIGNAL("void BufferModified()", BufferModified)
    LYR_SIGNAL("void CountModified()", CountModified)

public:
    explicit GeometryTraits(Node* parent = nullptr);
    ~GeometryTraits() override;

    [[nodiscard]] static String GetDefaultPositionName();

    [[nodiscard]] String GetName() const;
    // Emits NameModified when the name differs.
    void SetName(const String& name);
    [[nodiscard]] int GetVertexBaseType() const;
    void SetVertexBaseType(int type);
    [[nodiscard]] int GetByteStride() const;
    void SetByteStride(int stride);
    [[nodiscard]] int GetAttributeType() const;
    void SetAttributeType(int type);
    [[nodiscard]] unsigned GetVertexSize() const;
    // 1 to 4, 6, 9 or 16 components; anything else fails lyr_Assert and changes nothing.
    void SetVertexSize(unsigned size);
    [[nodiscard]] GeometryBuffer* GetGeometryBuffer() const;
    // A parentless buffer becomes a child of the attribute; the pointer is cleared when
    // the buffer is destroyed. Emits BufferModified when it differs.
    void SetGeometryBuffer(GeometryBuffer* buffer);
    [[nodiscard]] unsigned GetCount() const;
    // Emits CountModified when it differs.
    void SetCount(unsigned count);

    void NameModified();
    void BufferModified();
    void CountModified();

    [[nodiscard]] GeometryTraitsPrivate& lyr_d();
    [[nodiscard]] const GeometryTraitsPrivate& lyr_d() const;
};

} // namespace LYR

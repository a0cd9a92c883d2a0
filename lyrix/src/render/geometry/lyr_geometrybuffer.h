#pragma once

// Vertex-attribute and data-buffer nodes: what a geometry announces to the engine about its
// vertex data. A buffer either receives its floats directly or owns a data generator that
// the back end runs on a pool thread; with the sync flag the generated data come back.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_node.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace LYR {

class GeometryBufferPrivate;
class GeometryTraitsPrivate;

// Produces a buffer's data on a pool thread. Handed over as a shared pointer and never
// modified afterwards.
class LYR_API GeometryBufferDataGenerator
{
public:
    virtual ~GeometryBufferDataGenerator();
    [[nodiscard]] virtual std::vector<float> GenerateData() = 0;
    // True when `other` would generate the same data; false for null.
    [[nodiscard]] virtual bool IsEqual(const GeometryBufferDataGenerator* other) const = 0;
};

class LYR_API GeometryBuffer : public Node
{
public:
    // OpenGL enumerants: targets and usage hints.
    enum BufferType : std::int32_t { VertexBuffer = 34962, IndexBuffer = 34963 };
    enum UsageType : std::int32_t {
        StreamDraw = 35040,
        StreamRead = 35041,
        StreamCopy = 35042,
        StaticDraw = 35044,
        StaticRead = 35045,
        StaticCopy = 35046,
        DynamicDraw = 35048,
        DynamicRead = 35049,
        DynamicCopy = 35050,
    };

    LYR_OBJECT(GeometryBuffer, Node)
    LYR_PROPERTY("type", GetType, SetType, TypeModified)
    LYR_PROPERTY("usage", GetUsage, SetUsage, UsageModified)
    LYR_PROPERTY("syncData", IsSyncData, SetSyncData, SyncDataModified)
    LYR_ENUM("BufferType", BufferType)
    LYR_ENUM("UsageType", UsageType)

public:
    LYR_SLOT("void SetType(BufferType type)", SetType)
    LYR_SLOT("void SetUsage(UsageType usage)", SetUsage)
    LYR_SLOT("void SetSyncData(bool syncData)", SetSyncData)
    LYR_SIGNAL("void TypeModified(BufferType type)", TypeModified)
    LYR_SIGNAL("void UsageModified(UsageType usage)", UsageModified)
    LYR_SIGNAL("void SyncDataModified(bool syncData)", SyncDataModified)
    LYR_SIGNAL("void DataModified(const std::vector<float>& bytes)", DataModified)

public:
    explicit GeometryBuffer(BufferType type = VertexBuffer, Node* parent = nullptr);
    ~GeometryBuffer() override;

    [[nodiscard]] BufferType GetType() const;
    // Type and usage are fixed once the buffer is attached: the back end ignores later changes.
    void SetType(BufferType type);
    [[nodiscard]] UsageType GetUsage() const;
    void SetUsage(UsageType usage);
    [[nodiscard]] bool IsSyncData() const;
    void SetSyncData(bool syncData);

    [[nodiscard]] const std::vector<float>& GetData() const;
    // Replaces the data (no comparison), sends "data" unless notifications are blocked and
    // emits DataModified.
    void SetData(const std::vector<float>& data);
    [[nodiscard]] std::shared_ptr<GeometryBufferDataGenerator> GetDataGenerator() const;
    // A generator equal to the current one (IsEqual) changes nothing.
    void SetDataGenerator(const std::shared_ptr<GeometryBufferDataGenerator>& generator);

    void TypeModified(BufferType type);
    void UsageModified(UsageType usage);
    void SyncDataModified(bool syncData);
    void DataModified(const std::vector<float>& bytes);

    [[nodiscard]] GeometryBufferPrivate& lyr_d();
    [[nodiscard]] const GeometryBufferPrivate& lyr_d() const;

protected:
    // Applies the back end's "data" reply with notifications blocked, so nothing echoes.
    void SceneModificationEvent(const std::shared_ptr<SceneModification>& record) override;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

LYR_DECLARE_TYPE_NAME(GeometryBuffer::BufferType, "GeometryBuffer::BufferType")
LYR_DECLARE_TYPE_NAME(GeometryBuffer::UsageType, "GeometryBuffer::UsageType")

// The data of a buffer's created record.
struct GeometryBufferData {
    std::vector<float> m_data;
    GeometryBuffer::BufferType m_type = GeometryBuffer::VertexBuffer;
    GeometryBuffer::UsageType m_usage = GeometryBuffer::StaticDraw;
    std::shared_ptr<GeometryBufferDataGenerator> m_pGenerator;
    bool m_syncData = false;
};

class LYR_API GeometryTraits : public Node
{
public:
    enum AttributeType : std::int32_t { VertexAttribute = 0, IndexAttribute = 1 };
    // OpenGL component types, counted from GL_BYTE.
    enum VertexBaseType : std::int32_t {
        Byte = 0,
        UnsignedByte = 1,
        Short = 2,
        UnsignedShort = 3,
        Int = 4,
        UnsignedInt = 5,
        HalfFloat = 6,
        Float = 7,
        Double = 8,
    };

    LYR_OBJECT(GeometryTraits, Node)
    LYR_PROPERTY("geomBuffer", GetGeometryBuffer, SetGeometryBuffer, BufferModified)
    LYR_PROPERTY("name", GetName, SetName, NameModified)
    LYR_PROPERTY("count", GetCount, SetCount, CountModified)
    LYR_ENUM("AttributeType", AttributeType)
    LYR_ENUM("VertexBaseType", VertexBaseType)

public:
    LYR_SLOT("void SetGeometryBuffer(GeometryBuffer* buffer)", SetGeometryBuffer)
    LYR_SLOT("void SetName(const String& name)", SetName)
    LYR_SLOT("void SetCount(uint count)", SetCount)
    LYR_SIGNAL("void BufferModified(GeometryBuffer* buffer)", BufferModified)
    LYR_SIGNAL("void NameModified(const String& name)", NameModified)
    LYR_SIGNAL("void CountModified(uint count)", CountModified)

public:
    explicit GeometryTraits(Node* parent = nullptr);
    ~GeometryTraits() override;

    [[nodiscard]] static String GetDefaultPositionName();

    [[nodiscard]] String GetName() const;
    // Emits NameModified when the name differs.
    void SetName(const String& name);
    // The plain setters below emit nothing: their values reach the back end only through
    // the created record.
    [[nodiscard]] int GetVertexBaseType() const;
    void SetVertexBaseType(int type);
    [[nodiscard]] unsigned GetByteStride() const;
    void SetByteStride(unsigned stride);
    [[nodiscard]] unsigned GetByteOffset() const;
    [[nodiscard]] unsigned GetDivisor() const;
    [[nodiscard]] int GetAttributeType() const;
    void SetAttributeType(int type);
    [[nodiscard]] unsigned GetVertexSize() const;
    // 1 to 4, 6, 9 or 16 components; anything else fails lyr_Assert and changes nothing.
    void SetVertexSize(unsigned size);
    [[nodiscard]] GeometryBuffer* GetGeometryBuffer() const;
    // A parentless buffer becomes a child of the attribute; the pointer is cleared (and
    // BufferModified emitted with null) when the buffer is destroyed. Emits BufferModified
    // when it differs (the reflected "geomBuffer" record carries the buffer's key).
    void SetGeometryBuffer(GeometryBuffer* buffer);
    [[nodiscard]] unsigned GetCount() const;
    // Emits CountModified when it differs.
    void SetCount(unsigned count);

    void NameModified(const String& name);
    void BufferModified(GeometryBuffer* buffer);
    void CountModified(unsigned count);

    [[nodiscard]] GeometryTraitsPrivate& lyr_d();
    [[nodiscard]] const GeometryTraitsPrivate& lyr_d() const;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

LYR_DECLARE_TYPE_NAME(GeometryTraits::AttributeType, "GeometryTraits::AttributeType")
LYR_DECLARE_TYPE_NAME(GeometryTraits::VertexBaseType, "GeometryTraits::VertexBaseType")
LYR_DECLARE_TYPE_NAME(GeometryBuffer, "GeometryBuffer")

// The data of an attribute's created record.
struct GeometryTraitsData {
    NodeKey m_bufferKey;
    String m_name;
    int m_vertexBaseType = GeometryTraits::Float;
    unsigned m_vertexSize = 1;
    unsigned m_count = 0;
    unsigned m_byteStride = 0;
    unsigned m_byteOffset = 0;
    unsigned m_divisor = 0;
    int m_attributeType = GeometryTraits::VertexAttribute;
};

} // namespace LYR

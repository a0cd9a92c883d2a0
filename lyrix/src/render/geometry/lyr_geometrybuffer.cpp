#include "render/geometry/lyr_geometrybuffer.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_node_p.h"

namespace LYR {

class GeometryBufferPrivate : public NodePrivate
{
public:
    GeometryBuffer::BufferType m_type = GeometryBuffer::VertexBuffer;
    std::vector<float> m_data;
};

class GeometryTraitsPrivate : public NodePrivate
{
public:
    String m_name;
    int m_vertexBaseType = 0;
    int m_byteStride = 0;
    int m_attributeType = 0;
    unsigned m_vertexSize = 1;
    unsigned m_count = 0;
    GeometryBuffer* m_pBuffer = nullptr;
};

LYR_OBJECT_IMPL(GeometryBuffer)
LYR_OBJECT_IMPL(GeometryTraits)

GeometryBuffer::GeometryBuffer(BufferType type, Node* parent) : Node(*new GeometryBufferPrivate, parent)
{
    lyr_d().m_type = type;
    lyr_d().JoinOnConstruction();
}

GeometryBuffer::~GeometryBuffer() = default;

GeometryBufferPrivate& GeometryBuffer::lyr_d()
{
    return static_cast<GeometryBufferPrivate&>(Node::lyr_d());
}

const GeometryBufferPrivate& GeometryBuffer::lyr_d() const
{
    return static_cast<const GeometryBufferPrivate&>(Node::lyr_d());
}

GeometryBuffer::BufferType GeometryBuffer::GetType() const
{
    return lyr_d().m_type;
}

std::vector<float> GeometryBuffer::GetData() const
{
    return lyr_d().m_data;
}

void GeometryBuffer::SetData(const std::vector<float>& data)
{
    GeometryBufferPrivate& d = lyr_d();
    d.m_data = data;
    d.NotifyPropertyChange("data", Variant(d.m_data));
    DataModified();
}

void GeometryBuffer::DataModified()
{
    lyr_Emit(&GeometryBuffer::DataModified);
}

GeometryTraits::GeometryTraits(Node* parent) : Node(*new GeometryTraitsPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

GeometryTraits::~GeometryTraits()
{
    if (GeometryTraitsPrivate& d = lyr_d(); d.m_pBuffer)
        d.RemoveNodeDestroyedHook(d.m_pBuffer);
}

GeometryTraitsPrivate& GeometryTraits::lyr_d()
{
    return static_cast<GeometryTraitsPrivate&>(Node::lyr_d());
}

const GeometryTraitsPrivate& GeometryTraits::lyr_d() const
{
    return static_cast<const GeometryTraitsPrivate&>(Node::lyr_d());
}

String GeometryTraits::GetDefaultPositionName()
{
    return String("vertexPosition");
}

String GeometryTraits::GetName() const
{
    return lyr_d().m_name;
}

void GeometryTraits::SetName(const String& name)
{
    if (lyr_d().m_name == name)
        return;
    lyr_d().m_name = name;
    NameModified();
}

int GeometryTraits::GetVertexBaseType() const
{
    return lyr_d().m_vertexBaseType;
}

void GeometryTraits::SetVertexBaseType(int type)
{
    lyr_d().m_vertexBaseType = type;
}

int GeometryTraits::GetByteStride() const
{
    return lyr_d().m_byteStride;
}

void GeometryTraits::SetByteStride(int stride)
{
    lyr_d().m_byteStride = stride;
}

int GeometryTraits::GetAttributeType() const
{
    return lyr_d().m_attributeType;
}

void GeometryTraits::SetAttributeType(int type)
{
    lyr_d().m_attributeType = type;
}

unsigned GeometryTraits::GetVertexSize() const
{
    return lyr_d().m_vertexSize;
}

void GeometryTraits::SetVertexSize(unsigned size)
{
    LYR_ASSERT((size >= 1 && size <= 4) || (size == 6) || (size == 9) || (size == 16));
    lyr_d().m_vertexSize = size;
}

GeometryBuffer* GeometryTraits::GetGeometryBuffer() const
{
    return lyr_d().m_pBuffer;
}

void GeometryTraits::SetGeometryBuffer(GeometryBuffer* buffer)
{
    GeometryTraitsPrivate& d = lyr_d();
    if (d.m_pBuffer == buffer)
        return;
    if (d.m_pBuffer)
        d.RemoveNodeDestroyedHook(d.m_pBuffer);
    if (buffer && !buffer->GetParent())
        buffer->SetParent(this);
    d.m_pBuffer = buffer;
    if (buffer)
        d.AddNodeDestroyedHook(buffer, [&d, buffer] {
            d.m_pBuffer = nullptr;
            d.RemoveNodeDestroyedHook(buffer);
        });
    BufferModified();
}

unsigned GeometryTraits::GetCount() const
{
    return lyr_d().m_count;
}

void GeometryTraits::SetCount(unsigned count)
{
    if (lyr_d().m_count == count)
        return;
    lyr_d().m_count = count;
    CountModified();
}

void GeometryTraits::NameModified()
{
    lyr_Emit(&GeometryTraits::NameModified);
}

void GeometryTraits::BufferModified()
{
    lyr_Emit(&GeometryTraits::BufferModified);
}

void GeometryTraits::CountModified()
{
    lyr_Emit(&GeometryTraits::CountModified);
}

} // namespace LYR

/*
 * Implements the buffer node, which holds floats or a generator for them, and the attribute node,
 * which describes how a buffer is laid out. Compared setters store the new value first and then
 * call the matching signal, so a receiver that reads the node back sees the new state. Buffer data
 * and generators also send their own records when a watcher exists, and data coming back as a
 * record is applied with notifications blocked. Each node can also write its whole state into a
 * created record, where an attribute names its buffer by key.
 */
#include "render/geometry/lyr_geometrybuffer.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_node_p.h"

#include <cstring>

namespace LYR {

// State behind a GeometryBuffer. It is defined in this source file, so code elsewhere can reach it
// only through the node's methods.
class GeometryBufferPrivate : public NodePrivate
{
public:
    // Kept as floats whatever the buffer type, so index data is stored as floats here too.
    std::vector<float> m_data;
    GeometryBuffer::BufferType m_type = GeometryBuffer::VertexBuffer;
    GeometryBuffer::UsageType m_usage = GeometryBuffer::StaticDraw;
    // Shared with the created and update records, so a generator can outlive its replacement here
    // while a record still refers to it.
    std::shared_ptr<GeometryBufferDataGenerator> m_pGenerator;
    bool m_syncData = false;
};

// State behind a GeometryTraits. The defaults describe one float per vertex, with zero count,
// stride, offset and divisor.
class GeometryTraitsPrivate : public NodePrivate
{
public:
    // Not an owning pointer. SetGeometryBuffer pairs it with a destruction hook, so it must be
    // changed only there.
    GeometryBuffer* m_pBuffer = nullptr;
    String m_name;
    int m_vertexBaseType = GeometryTraits::Float;
    unsigned m_vertexSize = 1;
    unsigned m_count = 0;
    unsigned m_byteStride = 0;
    unsigned m_byteOffset = 0;
    unsigned m_divisor = 0;
    int m_attributeType = GeometryTraits::VertexAttribute;
};

GeometryBufferDataGenerator::~GeometryBufferDataGenerator() = default;

LYR_OBJECT_IMPL(GeometryBuffer)
LYR_OBJECT_IMPL(GeometryTraits)

GeometryBuffer::GeometryBuffer(BufferType type, Node* parent) : Node(*new GeometryBufferPrivate, parent)
{
    // Written directly instead of through SetType, so construction emits no TypeModified, and done
    // before the node joins.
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

void GeometryBuffer::SetType(BufferType type)
{
    // An unchanged value returns early, which also ends the loop when two objects set each other
    // from their signals.
    if (lyr_d().m_type == type)
        return;
    lyr_d().m_type = type;
    TypeModified(type);
}

GeometryBuffer::UsageType GeometryBuffer::GetUsage() const
{
    return lyr_d().m_usage;
}

void GeometryBuffer::SetUsage(UsageType usage)
{
    if (lyr_d().m_usage == usage)
        return;
    lyr_d().m_usage = usage;
    UsageModified(usage);
}

bool GeometryBuffer::IsSyncData() const
{
    return lyr_d().m_syncData;
}

void GeometryBuffer::SetSyncData(bool syncData)
{
    if (lyr_d().m_syncData == syncData)
        return;
    lyr_d().m_syncData = syncData;
    SyncDataModified(syncData);
}

const std::vector<float>& GeometryBuffer::GetData() const
{
    return lyr_d().m_data;
}

void GeometryBuffer::SetData(const std::vector<float>& data)
{
    GeometryBufferPrivate& d = lyr_d();
    // Replaced without comparing, so setting equal data still sends a record and calls
    // DataModified.
    d.m_data = data;
    // No copy of a large vector into a record that nobody would receive.
    if (d.m_pWatcher && !IsNotificationsBlocked())
        d.NotifyPropertyChange("data", Variant(d.m_data));
    // Called whether or not a record was sent: blocking notifications holds back the "data" record
    // but not this call.
    DataModified(d.m_data);
}

std::shared_ptr<GeometryBufferDataGenerator> GeometryBuffer::GetDataGenerator() const
{
    return lyr_d().m_pGenerator;
}

void GeometryBuffer::SetDataGenerator(const std::shared_ptr<GeometryBufferDataGenerator>& generator)
{
    GeometryBufferPrivate& d = lyr_d();
    // Only two non-null generators are compared. Passing null always gets past this check, so it
    // clears the current generator and is announced, even if there was none.
    if (generator && d.m_pGenerator && generator->IsEqual(d.m_pGenerator.get()))
        return;
    d.m_pGenerator = generator;
    // Unlike SetData, this tests only for a watcher and not for blocked notifications before it
    // builds the record.
    if (d.m_pWatcher) {
        auto record = std::make_shared<PropUpdatedModification>(GetUniqueKey());
        record->SetStaticPropertyName("dataGenerator");
        record->SetValue(Variant(generator));
        d.NotifyWatcher(record);
    }
}

void GeometryBuffer::SceneModificationEvent(const std::shared_ptr<SceneModification>& record)
{
    const auto updated = lyr_RecordCast<PropUpdatedModification>(record);
    // Records of another kind, or for another property, are ignored; strcmp gives 0 on a match.
    if (!updated || std::strcmp(updated->GetPropertyName().c_str(), "data") != 0)
        return;
    // The previous state is kept and put back afterwards, so a caller that had already blocked
    // notifications does not find them enabled by this event.
    const bool wasBlocked = SetBlockNotifications(true);
    // Going through SetData still tells local listeners by DataModified, while the blocked record
    // keeps the data from being sent back where it came from.
    SetData(updated->PeekValue().GetFloatVector());
    SetBlockNotifications(wasBlocked);
}

std::shared_ptr<NCreatedModificationBasic> GeometryBuffer::CreateNodeModification() const
{
    auto record = std::make_shared<NCreatedModification<GeometryBufferData>>(const_cast<GeometryBuffer*>(this));
    const GeometryBufferPrivate& d = lyr_d();
    // A full copy of the floats, so later SetData calls do not alter a record already made.
    record->m_data.m_data = d.m_data;
    record->m_data.m_type = d.m_type;
    record->m_data.m_usage = d.m_usage;
    record->m_data.m_pGenerator = d.m_pGenerator;
    record->m_data.m_syncData = d.m_syncData;
    return record;
}

void GeometryBuffer::TypeModified(BufferType type)
{
    lyr_Emit(&GeometryBuffer::TypeModified, type);
}

void GeometryBuffer::UsageModified(UsageType usage)
{
    lyr_Emit(&GeometryBuffer::UsageModified, usage);
}

void GeometryBuffer::SyncDataModified(bool syncData)
{
    lyr_Emit(&GeometryBuffer::SyncDataModified, syncData);
}

void GeometryBuffer::DataModified(const std::vector<float>& bytes)
{
    lyr_Emit(&GeometryBuffer::DataModified, bytes);
}

GeometryTraits::GeometryTraits(Node* parent) : Node(*new GeometryTraitsPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

GeometryTraits::~GeometryTraits()
{
    // The hook's callback captures this attribute. Left registered on a buffer that lives longer,
    // it would run on a destroyed object.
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
    // The shared name for the position attribute, given here so that callers need not repeat the
    // literal.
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
    NameModified(lyr_d().m_name);
}

int GeometryTraits::GetVertexBaseType() const
{
    return lyr_d().m_vertexBaseType;
}

void GeometryTraits::SetVertexBaseType(int type)
{
    // Stored without a check or a signal. A change made after the created record was built is not
    // in that record.
    lyr_d().m_vertexBaseType = type;
}

unsigned GeometryTraits::GetByteStride() const
{
    return lyr_d().m_byteStride;
}

void GeometryTraits::SetByteStride(unsigned stride)
{
    lyr_d().m_byteStride = stride;
}

unsigned GeometryTraits::GetByteOffset() const
{
    // There is no setter for the offset, so this is the 0 from the private defaults; the divisor
    // below is the same.
    return lyr_d().m_byteOffset;
}

unsigned GeometryTraits::GetDivisor() const
{
    return lyr_d().m_divisor;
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
    // Worked out separately from the assertion so that the guard below holds even where the
    // assertion does not stop execution. With a current size of 3, a request for 5 leaves 3 in
    // place, while a request for 9 is stored.
    const bool valid = (size >= 1 && size <= 4) || (size == 6) || (size == 9) || (size == 16);
    LYR_ASSERT((size >= 1 && size <= 4) || (size == 6) || (size == 9) || (size == 16));
    if (valid)
        lyr_d().m_vertexSize = size;
}

GeometryBuffer* GeometryTraits::GetGeometryBuffer() const
{
    return lyr_d().m_pBuffer;
}

void GeometryTraits::SetGeometryBuffer(GeometryBuffer* buffer)
{
    GeometryTraitsPrivate& d = lyr_d();
    // Also keeps a repeated call with the same buffer from registering a second hook.
    if (d.m_pBuffer == buffer)
        return;
    // The old buffer is let go before the new one is stored; otherwise its later destruction would
    // clear a pointer that by then refers to another buffer. Its parent is left as it is, so a
    // replaced buffer may remain a child of this attribute.
    if (d.m_pBuffer)
        d.RemoveNodeDestroyedHook(d.m_pBuffer);
    // A buffer that already has a parent is left where it is, so several attributes can refer to
    // one buffer, each with its own hook.
    if (buffer && !buffer->GetParent())
        buffer->SetParent(this);
    // Stored before the hook and the signal, so a receiver calling GetGeometryBuffer() gets the
    // new buffer.
    d.m_pBuffer = buffer;
    if (buffer)
        d.AddNodeDestroyedHook(buffer, [this, buffer] {
            lyr_d().RemoveNodeDestroyedHook(buffer);
            SetGeometryBuffer(nullptr);
        });
    // Also reached with null, both when a caller clears the buffer and when the hook reports its
    // destruction.
    BufferModified(buffer);
}

unsigned GeometryTraits::GetCount() const
{
    return lyr_d().m_count;
}

void GeometryTraits::SetCount(unsigned count)
{
    // Only a real change is announced: setting 12 over 12 is silent, while 12 over 0 calls
    // CountModified(12).
    if (lyr_d().m_count == count)
        return;
    lyr_d().m_count = count;
    CountModified(count);
}

void GeometryTraits::NameModified(const String& name)
{
    lyr_Emit(&GeometryTraits::NameModified, name);
}

void GeometryTraits::BufferModified(GeometryBuffer* buffer)
{
    lyr_Emit(&GeometryTraits::BufferModified, buffer);
}

void GeometryTraits::CountModified(unsigned count)
{
    lyr_Emit(&GeometryTraits::CountModified, count);
}

std::shared_ptr<NCreatedModificationBasic> GeometryTraits::CreateNodeModification() const
{
    // The record type takes a non-const node, hence the const_cast; this method itself changes
    // nothing in the attribute.
    auto record = std::make_shared<NCreatedModification<GeometryTraitsData>>(const_cast<GeometryTraits*>(this));
    const GeometryTraitsPrivate& d = lyr_d();
    GeometryTraitsData& data = record->m_data;
    // The buffer travels as a key and not as a pointer, and an attribute without a buffer sends a
    // default-constructed key. The floats are not included here; they go in the buffer's own
    // record.
    data.m_bufferKey = d.m_pBuffer ? d.m_pBuffer->GetUniqueKey() : NodeKey();
    data.m_name = d.m_name;
    data.m_vertexBaseType = d.m_vertexBaseType;
    data.m_vertexSize = d.m_vertexSize;
    data.m_count = d.m_count;
    data.m_byteStride = d.m_byteStride;
    data.m_byteOffset = d.m_byteOffset;
    data.m_divisor = d.m_divisor;
    data.m_attributeType = d.m_attributeType;
    return record;
}

} // namespace LYR

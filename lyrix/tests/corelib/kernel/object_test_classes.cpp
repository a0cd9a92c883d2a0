/*
 * Gives the test classes their signal bodies and setters. A signal is an ordinary method that
 * hands its own member pointer and its arguments to lyr_Emit, so calling it is what emits it. The
 * setters store the new value first and then call the matching signal, so a directly called slot
 * that reads the object finds the new value. They do not compare with the old value: setting the
 * same one again emits again.
 */
#include "object_test_classes.h"

#include "corelib/thread/lyr_mutex.h"

namespace objtest {

LYR_OBJECT_IMPL(Sender)
LYR_OBJECT_IMPL(Receiver)
LYR_OBJECT_IMPL(Node)
LYR_OBJECT_IMPL(Geometry)
LYR_OBJECT_IMPL(MeshGeometry)
LYR_OBJECT_IMPL(DimensionGeometry)
LYR_OBJECT_IMPL(GeometryBuffer)
LYR_OBJECT_IMPL(Shape)

void Sender::Fired(int value)
{
    lyr_Emit(&Sender::Fired, value);
}

void Sender::Other(int value)
{
    lyr_Emit(&Sender::Other, value);
}

void Sender::Named(const String& text, int count)
{
    lyr_Emit(&Sender::Named, text, count);
}

void Sender::Plain()
{
    lyr_Emit(&Sender::Plain);
}

void Node::NodeDestroyed()
{
    lyr_Emit(&Node::NodeDestroyed);
}

void Geometry::GeometryDestroyed(Geometry* geometry)
{
    lyr_Emit(&Geometry::GeometryDestroyed, geometry);
}

void DimensionGeometry::SetTextOrientation(TextOrientation orientation)
{
    // Counted before the signal goes out, so a slot that looks at the counter during the emission
    // already sees this call included.
    ++m_setterCalls;
    m_orientation = orientation;
    TextOrientationModified(orientation);
}

void DimensionGeometry::SetTextVPosition(TextVPosition vertPosition)
{
    ++m_setterCalls;
    m_vertical = vertPosition;
    TextVPositionModified(vertPosition);
}

void DimensionGeometry::SetTextHPosition(TextHPosition horzPosition)
{
    ++m_setterCalls;
    m_horizontal = horzPosition;
    TextHPositionModified(horzPosition);
}

void DimensionGeometry::TextOrientationModified(TextOrientation orientation)
{
    lyr_Emit(&DimensionGeometry::TextOrientationModified, orientation);
}

void DimensionGeometry::TextVPositionModified(TextVPosition vertPosition)
{
    lyr_Emit(&DimensionGeometry::TextVPositionModified, vertPosition);
}

void DimensionGeometry::TextHPositionModified(TextHPosition horzPosition)
{
    lyr_Emit(&DimensionGeometry::TextHPositionModified, horzPosition);
}

void GeometryBuffer::SetType(BufferType type)
{
    m_type = type;
    TypeModified(type);
}

void GeometryBuffer::SetUsage(UsageType usage)
{
    m_usage = usage;
    UsageModified(usage);
}

void GeometryBuffer::SetSyncData(bool syncData)
{
    m_syncData = syncData;
    SyncDataModified(syncData);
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

std::size_t RegistryPeek::Count(const std::type_info& type)
{
    // The map is shared by all classes, so the lock is held until the count has been taken. The
    // caller gets a plain number and no reference into the map, which may change once the lock is
    // released.
    LYR::MutexLocker locker(&m_metaObjectMutex());
    return GetMetaObjectsMap().count(std::type_index(type));
}

} // namespace objtest

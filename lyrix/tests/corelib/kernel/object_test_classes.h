/*
 * Runs the signal, slot and property machinery against small objects whose state a test can read
 * directly. A signature text is registered next to the C++ member it stands for, so the two have
 * to be changed together. Receiver's slots count their calls, and all but OnDouble also append a
 * line to a Log, which several receivers can share to show delivery order across objects. Sender
 * overrides the runtime's hooks and stores what they receive. The later classes form deeper
 * inheritance chains with enum properties, and Shape covers plain value types.
 */
#pragma once

// Reflected classes shared by the object-runtime tests: a sender and a receiver with
// hooks, and classes shaped like the library's Node, Geometry, DimensionGeometry and
// GeometryBuffer (same declarations, same bases).

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_string.h"

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace objtest {

using LYR::String;

// Shared record of what the slots saw.
using Log = std::vector<std::string>;

class Sender : public LYR::Object
{
    // The second argument is the direct base, here and in the classes below, so inserting a class
    // into a chain means changing the class beneath it as well.
    LYR_OBJECT(Sender, Object)

public:
    LYR_SIGNAL("void Fired(int value)", Fired)
    LYR_SIGNAL("void Other(int value)", Other)
    LYR_SIGNAL("void Named(const String& text, int count)", Named)
    LYR_SIGNAL("void Plain()", Plain)

public:
    explicit Sender(LYR::Object* parent = nullptr) : Object(parent) {}

    void Fired(int value);
    void Other(int value);
    void Named(const String& text, int count);
    void Plain();

    // Keeps the exception without calling the base version. The exception_ptr holds the exception
    // alive, so a test can rethrow it after the emitting call has returned.
    void HandleException(std::exception_ptr error) override { m_exceptions.push_back(error); }
    // The hook is const, hence the mutable vectors. The text is copied into a std::string, so the
    // pointer need not outlive the call, but it must not be null.
    void OnConnectNotify(const char* signal) const override { m_connectNotes.push_back(signal); }
    void OnDisconnectNotify(const char* signal) const override { m_disconnectNotes.push_back(signal); }

    std::vector<std::exception_ptr> m_exceptions;
    mutable std::vector<std::string> m_connectNotes;
    mutable std::vector<std::string> m_disconnectNotes;
};

class Receiver : public LYR::Object
{
    LYR_OBJECT(Receiver, Object)

public:
    // The default value 2 of OnWithDefault appears both in this text and in the C++ declaration
    // below. Changing one without the other would make a call through the runtime differ from a
    // direct call.
    LYR_SLOT("void OnValue(int value)", OnValue)
    LYR_SLOT("void OnNothing()", OnNothing)
    LYR_SLOT("void OnText(const String& text)", OnText)
    LYR_SLOT("void OnTextCount(const String& text, int count)", OnTextCount)
    LYR_SLOT("void OnWithDefault(int value, int extra = 2)", OnWithDefault)
    LYR_SLOT("void OnDouble(double value)", OnDouble)

public:
    // The log is borrowed and may be null, which turns logging off. When given, it has to outlive
    // the slot calls of this receiver.
    explicit Receiver(std::string name = "receiver", Log* log = nullptr, LYR::Object* parent = nullptr)
        : Object(parent), m_name(std::move(name)), m_log(log)
    {
    }
    // The hook runs in the destructor body, before the members are destroyed, so it can still read
    // m_name and m_calls. It should not throw, because destructors are noexcept by default.
    ~Receiver() override
    {
        if (m_onDestroy)
            m_onDestroy();
    }

    // With the default name, OnValue(7) logs "receiver:7". The log line, sender and count are
    // written before the hook runs, and no member is touched after it, because the object may be
    // gone by then.
    void OnValue(int value)
    {
        Note(m_name + ":" + std::to_string(value));
        m_lastSender = GetSender();
        ++m_calls;
        // A copy: the hook may delete this receiver.
        if (auto hook = m_onValue)
            hook(value);
    }
    void OnNothing()
    {
        Note(m_name + ":nothing");
        ++m_calls;
    }
    void OnText(const String& text)
    {
        Note(m_name + ":" + text.c_str());
        // The address shows whether the very String of the emitter arrived or a copy of it.
        // Compare it but do not dereference it after the call, since the String may no longer
        // exist.
        m_lastTextAddress = &text;
        ++m_calls;
    }
    // Text "a" with count 3 logs "receiver:a/3", so a test can check both arguments in a single
    // line.
    void OnTextCount(const String& text, int count)
    {
        Note(m_name + ":" + text.c_str() + "/" + std::to_string(count));
        ++m_calls;
    }
    // A call with 5 alone logs "receiver:5+2", which shows that the default was filled in.
    void OnWithDefault(int value, int extra = 2)
    {
        Note(m_name + ":" + std::to_string(value) + "+" + std::to_string(extra));
        ++m_calls;
    }
    void OnDouble(double) { ++m_calls; }

    // Does nothing without a log, so slots can call it unconditionally.
    void Note(const std::string& text)
    {
        if (m_log)
            m_log->push_back(text);
    }

    std::string m_name;
    Log* m_log;
    std::function<void(int)> m_onValue;
    std::function<void()> m_onDestroy;
    // Written by OnValue alone; the other slots leave the previous value in place.
    LYR::Object* m_lastSender = nullptr;
    const String* m_lastTextAddress = nullptr;
    // Atomic, so another thread can poll it while slots run. The slots increment it after writing
    // the log and the other fields, so a reader that sees the new count also sees those writes.
    // The remaining fields are plain and have no such protection of their own.
    std::atomic<int> m_calls{0};
};

// ---- Library-shaped classes -----------------------------------------------------------

class Node : public LYR::Object
{
    LYR_OBJECT(Node, Object)

public:
    LYR_SIGNAL("void NodeDestroyed()", NodeDestroyed)

public:
    explicit Node(LYR::Object* parent = nullptr) : Object(parent) {}
    void NodeDestroyed();
};

class Geometry : public Node
{
    LYR_OBJECT(Geometry, Node)

public:
    LYR_SIGNAL("void GeometryDestroyed(Geometry* geometry)", GeometryDestroyed)

public:
    void GeometryDestroyed(Geometry* geometry);
};

// Adds no signals, slots or properties. It is an empty level that a walk from DimensionGeometry up
// to Geometry has to pass through.
class MeshGeometry : public Geometry
{
    LYR_OBJECT(MeshGeometry, Geometry)
};

class DimensionGeometry : public MeshGeometry
{
    LYR_OBJECT(DimensionGeometry, MeshGeometry)

public:
    // The first enumerator of each enum has value 0 and is also the initial value of its field
    // below.
    enum TextOrientation { Horizontal, Vertical, Parallel };
    enum TextVPosition { Above, Middle, Below };
    enum TextHPosition { Left, Center, Right };

    // The enums are registered under names with the class prefix, while the slot and signal texts
    // spell them without it. Each property setter is registered as a slot too, so a value can
    // arrive through the property or through a connection.
    LYR_ENUM("DimensionGeometry::TextOrientation", TextOrientation)
    LYR_ENUM("DimensionGeometry::TextVPosition", TextVPosition)
    LYR_ENUM("DimensionGeometry::TextHPosition", TextHPosition)
    LYR_PROPERTY("orientation", GetTextOrientation, SetTextOrientation, TextOrientationModified)
    LYR_PROPERTY("vertPosition", GetTextVPosition, SetTextVPosition, TextVPositionModified)
    LYR_PROPERTY("horzPosition", GetTextHPosition, SetTextHPosition, TextHPositionModified)
    LYR_SLOT("void SetTextOrientation(TextOrientation orientation)", SetTextOrientation)
    LYR_SLOT("void SetTextVPosition(TextVPosition vertPosition)", SetTextVPosition)
    LYR_SLOT("void SetTextHPosition(TextHPosition horzPosition)", SetTextHPosition)
    LYR_SIGNAL("void TextOrientationModified(TextOrientation orientation)", TextOrientationModified)
    LYR_SIGNAL("void TextVPositionModified(TextVPosition vertPosition)", TextVPositionModified)
    LYR_SIGNAL("void TextHPositionModified(TextHPosition horzPosition)", TextHPositionModified)

public:
    TextOrientation GetTextOrientation() const { return m_orientation; }
    TextVPosition GetTextVPosition() const { return m_vertical; }
    TextHPosition GetTextHPosition() const { return m_horizontal; }
    void SetTextOrientation(TextOrientation orientation);
    void SetTextVPosition(TextVPosition vertPosition);
    void SetTextHPosition(TextHPosition horzPosition);
    void TextOrientationModified(TextOrientation orientation);
    void TextVPositionModified(TextVPosition vertPosition);
    void TextHPositionModified(TextHPosition horzPosition);

    int m_setterCalls = 0;

private:
    TextOrientation m_orientation = Horizontal;
    TextVPosition m_vertical = Above;
    TextHPosition m_horizontal = Left;
};

// Four signals last: with the specified chain their steps run 2^k times.
class GeometryBuffer : public Node
{
    LYR_OBJECT(GeometryBuffer, Node)

public:
    enum BufferType { VertexBuffer, IndexBuffer };
    enum UsageType { StaticDraw, DynamicDraw };

    // Unlike DimensionGeometry, the enums are registered here without the class prefix.
    // DataModified is the one signal that belongs to no property, and it passes a vector by const
    // reference.
    LYR_PROPERTY("type", GetType, SetType, TypeModified)
    LYR_PROPERTY("usage", GetUsage, SetUsage, UsageModified)
    LYR_PROPERTY("syncData", IsSyncData, SetSyncData, SyncDataModified)
    LYR_ENUM("BufferType", BufferType)
    LYR_ENUM("UsageType", UsageType)
    LYR_SLOT("void SetType(BufferType type)", SetType)
    LYR_SLOT("void SetUsage(UsageType usage)", SetUsage)
    LYR_SLOT("void SetSyncData(bool syncData)", SetSyncData)
    LYR_SIGNAL("void TypeModified(BufferType type)", TypeModified)
    LYR_SIGNAL("void UsageModified(UsageType usage)", UsageModified)
    LYR_SIGNAL("void SyncDataModified(bool syncData)", SyncDataModified)
    LYR_SIGNAL("void DataModified(const std::vector<float>& bytes)", DataModified)

public:
    BufferType GetType() const { return m_type; }
    UsageType GetUsage() const { return m_usage; }
    bool IsSyncData() const { return m_syncData; }
    void SetType(BufferType type);
    void SetUsage(UsageType usage);
    void SetSyncData(bool syncData);
    void TypeModified(BufferType type);
    void UsageModified(UsageType usage);
    void SyncDataModified(bool syncData);
    void DataModified(const std::vector<float>& bytes);

private:
    BufferType m_type = VertexBuffer;
    UsageType m_usage = StaticDraw;
    bool m_syncData = false;
};

// A class with properties of several value types.
class Shape : public LYR::Object
{
    LYR_OBJECT(Shape, Object)

public:
    // These properties name no change signal, so writing one notifies nobody. The label has no
    // setter and can only be read through the runtime.
    LYR_PROPERTY_RW("radius", GetRadius, SetRadius)
    LYR_PROPERTY_RW("polyStep", GetPolyStep, SetPolyStep)
    LYR_PROPERTY_RW("count", GetCount, SetCount)
    LYR_PROPERTY_RW("visible", IsVisible, SetVisible)
    LYR_PROPERTY_RW("buffer", GetBuffer, SetBuffer)
    LYR_PROPERTY_READ("label", GetLabel)

public:
    double GetRadius() const { return m_radius; }
    void SetRadius(double radius) { m_radius = radius; }
    int GetPolyStep() const { return m_polyStep; }
    void SetPolyStep(int step) { m_polyStep = step; }
    unsigned int GetCount() const { return m_count; }
    void SetCount(unsigned int count) { m_count = count; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    // The buffer is borrowed: Shape stores the pointer and does not delete it. Null, the initial
    // value, means no buffer.
    GeometryBuffer* GetBuffer() const { return m_buffer; }
    void SetBuffer(GeometryBuffer* buffer) { m_buffer = buffer; }
    const String& GetLabel() const { return m_label; }

    // Public, so a test can change the value behind the read-only property and read it back
    // through the property.
    String m_label = "shape";

private:
    double m_radius = 1.5;
    int m_polyStep = 12;
    unsigned int m_count = 3;
    bool m_visible = true;
    GeometryBuffer* m_buffer = nullptr;
};

// Gives the tests the registry that Object keeps for its derived classes.
struct RegistryPeek : LYR::Object {
    using Object::GetMetaObjectsMap;
    using Object::m_metaObjectMutex;
    // Entries registered for `type`.
    static std::size_t Count(const std::type_info& type);
};

} // namespace objtest

namespace LYR {
// These names carry the class prefix for all five enums. For DimensionGeometry they equal the
// names given to LYR_ENUM, while GeometryBuffer registers the shorter "BufferType" and "UsageType"
// there.
LYR_DECLARE_TYPE_NAME(objtest::DimensionGeometry::TextOrientation, "DimensionGeometry::TextOrientation")
LYR_DECLARE_TYPE_NAME(objtest::DimensionGeometry::TextVPosition, "DimensionGeometry::TextVPosition")
LYR_DECLARE_TYPE_NAME(objtest::DimensionGeometry::TextHPosition, "DimensionGeometry::TextHPosition")
LYR_DECLARE_TYPE_NAME(objtest::GeometryBuffer::BufferType, "GeometryBuffer::BufferType")
LYR_DECLARE_TYPE_NAME(objtest::GeometryBuffer::UsageType, "GeometryBuffer::UsageType")
} // namespace LYR

// Properties: reading and writing through Variant, notify signals, enumeration types and
// the type names of property types.

#include "corelib/kernel/lyr_exception.h"
#include "corelib/kernel/lyr_metaobject.h"
#include "object_test_classes.h"

#include <gtest/gtest.h>

namespace {

using LYR::MetaObject;
using LYR::MetaProperty;
using LYR::Variant;
using LYR::VariantType;

// Looks a property up by name, so the tests stay valid when properties are added around it.
MetaProperty PropertyOf(const MetaObject& meta, const char* name)
{
    return meta.GetPropByIndex(meta.GetIndexProp(name));
}

TEST(MetaPropertyTest, ObjectNameIsReadAndWrittenWithoutNotifySignal)
{
    const MetaProperty name = PropertyOf(LYR::Object::GetStaticMetaObject(), "objectName");
    EXPECT_TRUE(name.IsReadable());
    EXPECT_TRUE(name.IsWritable());
    EXPECT_STREQ(name.GetTypeName(), "String");
    EXPECT_FALSE(name.HasNotifySignal());
    // A missing signal shows as index -1 and as a method with an empty signature, so callers can
    // ask without checking first.
    EXPECT_EQ(name.GetNotifySignalIndex(), -1);
    EXPECT_TRUE(name.GetNotifySignal().MethodSignature().IsEmpty());
    EXPECT_FALSE(name.IsEnumType());
    EXPECT_EQ(name.GetPropertyIndex(), 0);

    LYR::Object object;
    // Asking for the designable state and for a reset simply gives false for this property.
    EXPECT_FALSE(name.IsDesignable(&object));
    EXPECT_FALSE(name.Reset(&object));
    EXPECT_TRUE(name.Write(&object, Variant("written")));
    EXPECT_STREQ(object.GetObjectName().c_str(), "written");
    EXPECT_EQ(name.Read(&object).GetType(), VariantType::String);
    EXPECT_TRUE(name.Read(nullptr).IsEmpty());
    // An int is not turned into text: the write is refused, as is one without an object.
    EXPECT_FALSE(name.Write(&object, Variant(3)));
    EXPECT_FALSE(name.Write(nullptr, Variant("x")));
    // For a String property the numeric type queries assert; GetTypeName() is the way to learn its
    // type.
    EXPECT_THROW((void)name.GetType(), LYR::AssertionViolationException);
    EXPECT_THROW((void)name.UserType(), LYR::AssertionViolationException);
}

TEST(MetaPropertyTest, EnumerationPropertyFindsItsEnumAndNotifySignal)
{
    const MetaObject& meta = objtest::DimensionGeometry::GetStaticMetaObject();
    const MetaProperty vertical = PropertyOf(meta, "vertPosition");
    EXPECT_EQ(vertical.GetNotifySignalIndex(), 0);
    EXPECT_STREQ(vertical.GetNotifySignal().MethodSignature().c_str(), "TextVPositionModified(TextVPosition)");
    EXPECT_TRUE(vertical.IsEnumType());
    EXPECT_FALSE(vertical.IsFlagType());
    const LYR::MetaEnum enumerator = vertical.GetEnumerator();
    // The enumeration is found but holds no keys, so every lookup gives its fallback: a null key,
    // the value -1, an empty text. Being an enum type does not promise a list of keys.
    EXPECT_EQ(enumerator.GetKeyCount(), 0);
    EXPECT_EQ(enumerator.GetKey(0), nullptr);
    EXPECT_EQ(enumerator.GetValue(0), -1);
    EXPECT_TRUE(enumerator.GetValueToKeys(1).IsEmpty());
}

TEST(MetaPropertyTest, EnumerationWriteTakesAnIntOnly)
{
    const MetaProperty vertical = PropertyOf(objtest::DimensionGeometry::GetStaticMetaObject(), "vertPosition");
    objtest::DimensionGeometry geometry;
    EXPECT_TRUE(vertical.Write(&geometry, Variant(2)));
    EXPECT_EQ(geometry.GetTextVPosition(), objtest::DimensionGeometry::Below);
    // The counter tells a refused write from one that set the same value again: it must still be 1
    // after the loop below.
    EXPECT_EQ(geometry.m_setterCalls, 1);

    // The double, the text and the bool could all be read as 1, yet none is converted for an
    // enumeration. The empty Variant is refused as well.
    for (const Variant& value : {Variant(1.0), Variant("1"), Variant(true), Variant()}) {
        SCOPED_TRACE(value.GetTypeName());
        EXPECT_FALSE(vertical.Write(&geometry, value));
    }
    EXPECT_EQ(geometry.m_setterCalls, 1);
    EXPECT_EQ(geometry.GetTextVPosition(), objtest::DimensionGeometry::Below);
    EXPECT_EQ(vertical.Read(&geometry), Variant(2));
}

TEST(MetaPropertyTest, TypeNamesOfPropertyTypes)
{
    const MetaObject& shape = objtest::Shape::GetStaticMetaObject();
    struct Row {
        const MetaObject* meta;
        const char* property;
        const char* typeName;
    };
    // Enumeration types carry the name of their class as a prefix, without the namespace. The
    // unsigned count keeps its own name here, although its value travels as an Int.
    const Row rows[] = {
        {&shape, "polyStep", "int"},
        {&shape, "radius", "double"},
        {&shape, "count", "unsigned int"},
        {&shape, "visible", "bool"},
        {&shape, "label", "String"},
        {&shape, "buffer", "*"}, // no name of its own for the pointed-to class
        {&objtest::DimensionGeometry::GetStaticMetaObject(), "horzPosition", "DimensionGeometry::TextHPosition"},
        {&objtest::GeometryBuffer::GetStaticMetaObject(), "type", "GeometryBuffer::BufferType"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.property);
        EXPECT_STREQ(PropertyOf(*row.meta, row.property).GetTypeName(), row.typeName);
    }
    EXPECT_STREQ(LYR::lyr_TypeName<LYR::Object*>(), "Object*");
    // A type without a known name gives an empty text, not a null pointer.
    EXPECT_STREQ(LYR::lyr_TypeName<std::vector<int>>(), "");
}

TEST(MetaPropertyTest, ValuesTravelAsVariantsOfTheirKind)
{
    const MetaObject& meta = objtest::Shape::GetStaticMetaObject();
    objtest::Shape shape;
    objtest::GeometryBuffer buffer;
    shape.SetBuffer(&buffer);

    EXPECT_EQ(PropertyOf(meta, "radius").Read(&shape).GetType(), VariantType::Double);
    EXPECT_EQ(PropertyOf(meta, "count").Read(&shape).GetType(), VariantType::Int);
    EXPECT_EQ(PropertyOf(meta, "visible").Read(&shape).GetType(), VariantType::Bool);
    // A pointer to an Object travels as an Object pointer, so that node keys can follow it.
    const Variant pointer = PropertyOf(meta, "buffer").Read(&shape);
    EXPECT_EQ(pointer.GetType(), VariantType::ObjectPtr);
    EXPECT_EQ(pointer.GetObjectPtr(), &buffer);
    EXPECT_FALSE(PropertyOf(meta, "label").IsWritable());

    // Numbers convert into each other: int 2 becomes 2.0, and 7.9 loses its fraction and becomes
    // 7. A bool property takes no number.
    EXPECT_TRUE(PropertyOf(meta, "radius").Write(&shape, Variant(2)));
    EXPECT_DOUBLE_EQ(shape.GetRadius(), 2.0);
    EXPECT_TRUE(PropertyOf(meta, "polyStep").Write(&shape, Variant(7.9)));
    EXPECT_EQ(shape.GetPolyStep(), 7);
    EXPECT_FALSE(PropertyOf(meta, "visible").Write(&shape, Variant(1)));
    // The address is the right one, but a void pointer says nothing about the class behind it, so
    // it is refused.
    EXPECT_FALSE(PropertyOf(meta, "buffer").Write(&shape, Variant(static_cast<void*>(&buffer))));
    LYR::Object notABuffer;
    Variant wrongClass;
    // Assigned as an Object pointer, the kind this property accepts. The write fails only because
    // the object is not of the buffer's class.
    wrongClass = &notABuffer;
    EXPECT_FALSE(PropertyOf(meta, "buffer").Write(&shape, wrongClass));
    Variant none;
    // A null Object pointer still has the pointer kind, unlike an empty Variant, so writing it is
    // valid and clears the buffer.
    none = static_cast<LYR::Object*>(nullptr);
    EXPECT_TRUE(PropertyOf(meta, "buffer").Write(&shape, none));
    EXPECT_EQ(shape.GetBuffer(), nullptr);
}

TEST(MetaPropertyTest, ReadersRefuseObjectsOfAnotherClass)
{
    const LYR::ShadeRead<objtest::Shape, double> reader(&objtest::Shape::GetRadius);
    LYR::Object plain;
    // Read() can report a wrong or null object with an empty Variant. ReadValue() returns a bare
    // double, which has no spare value for failure, so it throws.
    EXPECT_TRUE(reader.Read(&plain).IsEmpty());
    EXPECT_TRUE(reader.Read(nullptr).IsEmpty());
    try {
        (void)reader.ReadValue(&plain);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Can not read a property in an object of the wrong class");
    }
    const LYR::ShadeWrite<objtest::Shape, double> writer(&objtest::Shape::SetRadius);
    // Both writers report a wrong class or a null object through their result and never throw
    // here.
    EXPECT_FALSE(writer.Write(&plain, Variant(1.0)));
    EXPECT_FALSE(writer.WriteValue(nullptr, 1.0));
}

TEST(MetaPropertyTest, BoolReadersMustReadBool)
{
    // The readers are declared before the property that is given pointers to them, so they outlive
    // it.
    const LYR::ShadeRead<objtest::Shape, bool> visible(&objtest::Shape::IsVisible);
    const LYR::ShadeRead<objtest::Shape, double> radius(&objtest::Shape::GetRadius);
    MetaProperty property("p", nullptr);
    objtest::Shape shape;
    property.SetDesignable(const_cast<LYR::ShadeRead<objtest::Shape, bool>*>(&visible));
    EXPECT_TRUE(property.IsDesignable(&shape));
    // A reader of double is accepted when it is set; the mismatch shows only when the question is
    // asked, as a logic_error.
    property.SetScriptable(const_cast<LYR::ShadeRead<objtest::Shape, double>*>(&radius));
    EXPECT_THROW((void)property.IsScriptable(&shape), std::logic_error);
    // No reader was set for this question, and then the answer is false.
    EXPECT_FALSE(property.IsStored(&shape));
}

} // namespace

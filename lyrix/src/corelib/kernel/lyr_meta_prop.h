#pragma once

// Properties of the meta-object system: the property value, its readers and writers, the
// conversions between property types and Variant, and the type names of property types.

#include "corelib/kernel/lyr_meta_method.h"
#include "corelib/kernel/lyr_variant.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

class MbCartPoint;

namespace LYR {

class MetaObject;
class Object;
class Size;

namespace detail {
struct MetaPropertyData;

[[noreturn]] LYR_API void lyr_ThrowWrongClass();
} // namespace detail

// ---------------------------------------------------------------------------------------
// Type names

// The text of a property type: the specialisations below, or null.
template <class T>
struct lyr_TypeNameInternal {
    static const char* GetTypeName() { return nullptr; }
};

// Gives TYPE the type name TEXT. Used inside namespace LYR, in the header that declares
// TYPE (right after the class, for a nested enumeration), so that every registration of
// a property of TYPE sees it.
#define LYR_DECLARE_TYPE_NAME(TYPE, TEXT)                                                                          \
    template <>                                                                                                    \
    struct lyr_TypeNameInternal<TYPE> {                                                                            \
        static const char* GetTypeName() { return TEXT; }                                                          \
    };

LYR_DECLARE_TYPE_NAME(signed char, "signed char")
LYR_DECLARE_TYPE_NAME(char, "char")
LYR_DECLARE_TYPE_NAME(unsigned char, "unsigned char")
LYR_DECLARE_TYPE_NAME(short, "short")
LYR_DECLARE_TYPE_NAME(unsigned short, "unsigned short")
LYR_DECLARE_TYPE_NAME(int, "int")
LYR_DECLARE_TYPE_NAME(unsigned int, "unsigned int")
LYR_DECLARE_TYPE_NAME(long, "long")
LYR_DECLARE_TYPE_NAME(unsigned long, "unsigned long")
LYR_DECLARE_TYPE_NAME(long long, "long long")
LYR_DECLARE_TYPE_NAME(unsigned long long, "unsigned long long")
LYR_DECLARE_TYPE_NAME(float, "float")
LYR_DECLARE_TYPE_NAME(double, "double")
LYR_DECLARE_TYPE_NAME(long double, "long double")
LYR_DECLARE_TYPE_NAME(bool, "bool")
LYR_DECLARE_TYPE_NAME(void, "void")
LYR_DECLARE_TYPE_NAME(MbCartPoint, "MbCartPoint")
LYR_DECLARE_TYPE_NAME(MbMatrix3D, "MbMatrix3D")
LYR_DECLARE_TYPE_NAME(Object, "Object")
LYR_DECLARE_TYPE_NAME(Size, "Size")
LYR_DECLARE_TYPE_NAME(String, "String")

// A pointer: the pointed-to type's name followed by "*".
template <class U>
struct lyr_TypeNameInternal<U*> {
    static const char* GetTypeName()
    {
        static const String text = String(lyr_TypeNameInternal<std::remove_cv_t<U>>::GetTypeName()) + "*";
        return text.c_str();
    }
};

// The type name as a cached text; empty for a type without one.
template <class T>
const char* lyr_TypeName()
{
    static const String text(lyr_TypeNameInternal<T>::GetTypeName());
    return text.c_str();
}

// ---------------------------------------------------------------------------------------
// Variant conversions

// A Variant as a property value of type T and whether the conversion succeeded. An
// enumeration takes an Int; numbers take any numeric kind; a pointer to an Object takes
// an Object pointer of that class (or null), other pointers an untyped pointer; the other
// types take their own kind only.
template <class T>
std::pair<T, bool> lyr_VariantToValue(const Variant& value)
{
    using K = VariantType;
    const K kind = value.GetType();
    const bool numeric = kind == K::Int || kind == K::Float || kind == K::Double;
    if constexpr (std::is_enum_v<T>) {
        if (kind == K::Int)
            return {static_cast<T>(value.GetInt()), true};
        return {T{}, false};
    } else if constexpr (std::is_same_v<T, bool>) {
        return {value.GetBool(), kind == K::Bool};
    } else if constexpr (std::is_same_v<T, unsigned int>) {
        return {numeric ? value.GetUInt() : 0u, numeric};
    } else if constexpr (std::is_integral_v<T>) {
        return {numeric ? static_cast<T>(value.GetInt()) : T{}, numeric};
    } else if constexpr (std::is_same_v<T, float>) {
        return {value.GetFloat(), numeric};
    } else if constexpr (std::is_floating_point_v<T>) {
        return {static_cast<T>(value.GetDouble()), numeric};
    } else if constexpr (std::is_same_v<T, String>) {
        return {value.GetString(), kind == K::String};
    } else if constexpr (std::is_same_v<T, MbVector3D>) {
        return {value.GetVector3(), kind == K::Vector3D};
    } else if constexpr (std::is_same_v<T, MbMatrix3D>) {
        return {value.GetMatrix4(), kind == K::Matrix3D};
    } else if constexpr (std::is_same_v<T, Color>) {
        return {value.GetColor(), kind == K::Color};
    } else if constexpr (std::is_same_v<T, IntRect>) {
        return {value.GetIntRect(), kind == K::IntRect};
    } else if constexpr (std::is_same_v<T, NodeKey>) {
        return {value.GetNodeKey(), kind == K::NodeKey};
    } else if constexpr (std::is_pointer_v<T> && lyr_IsObjectPointer<T>::value) {
        if (kind != K::ObjectPtr)
            return {nullptr, false};
        Object* object = value.GetObjectPtr();
        T typed = dynamic_cast<T>(object);
        return {typed, typed != nullptr || object == nullptr};
    } else if constexpr (std::is_pointer_v<T>) {
        return {static_cast<T>(value.GetVoidPtr()), kind == K::VoidPtr};
    } else {
        return {T{}, false};
    }
}

// ---------------------------------------------------------------------------------------
// Readers and writers

class LYR_API AbsReadBase
{
public:
    virtual ~AbsReadBase();
    // The value as a Variant; empty for a null object or one of another class.
    [[nodiscard]] virtual Variant Read(const Object* object) const = 0;
};

template <class T>
class AbsRead : public AbsReadBase
{
public:
    // Throws std::logic_error for a null object or one of another class.
    [[nodiscard]] virtual T ReadValue(const Object* object) const = 0;
};

// The reader of a property of class C through a getter returning R (T or const T&).
template <class C, class T, class R = T>
class ShadeRead final : public AbsRead<T>
{
public:
    using Getter = R (C::*)() const;
    using PlainGetter = R (*)();

    explicit ShadeRead(Getter getter, PlainGetter plain = nullptr) : m_getter(getter), m_plainGetter(plain) {}

    [[nodiscard]] Variant Read(const Object* object) const override
    {
        if (m_plainGetter)
            return lyr_VariantFromValue<T>(m_plainGetter());
        const C* typed = dynamic_cast<const C*>(object);
        if (!typed)
            return Variant();
        return lyr_VariantFromValue<T>((typed->*m_getter)());
    }
    [[nodiscard]] T ReadValue(const Object* object) const override
    {
        if (m_plainGetter)
            return m_plainGetter();
        const C* typed = dynamic_cast<const C*>(object);
        if (!typed)
            detail::lyr_ThrowWrongClass();
        return (typed->*m_getter)();
    }

private:
    Getter m_getter;
    PlainGetter m_plainGetter;
};

class LYR_API AbsWriteBase
{
public:
    virtual ~AbsWriteBase();
    // Converts the value and calls the setter; false (setter not called) for an object of
    // another class or a value that does not convert.
    virtual bool Write(Object* object, Variant value) const = 0;
};

template <class A>
class AbsWrite : public AbsWriteBase
{
public:
    virtual bool WriteValue(Object* object, A value) const = 0;
};

// The writer of a property of class C through a setter taking A (T or const T&).
template <class C, class A>
class ShadeWrite final : public AbsWrite<A>
{
public:
    using Setter = void (C::*)(A);

    explicit ShadeWrite(Setter setter) : m_setter(setter) {}

    bool Write(Object* object, Variant value) const override
    {
        C* typed = dynamic_cast<C*>(object);
        if (!typed)
            return false;
        auto converted = lyr_VariantToValue<std::remove_cv_t<std::remove_reference_t<A>>>(value);
        if (!converted.second)
            return false;
        (typed->*m_setter)(converted.first);
        return true;
    }
    bool WriteValue(Object* object, A value) const override
    {
        C* typed = dynamic_cast<C*>(object);
        if (!typed)
            return false;
        (typed->*m_setter)(value);
        return true;
    }

private:
    Setter m_setter;
};

// ---------------------------------------------------------------------------------------
// MetaProperty

class LYR_API MetaProperty
{
public:
    // The parts that BindPropInt and BindPropBool set.
    enum PropType {
        VersionNumber = 4,
        Designable = 5,
        Scriptable = 6,
        Stored = 7,
        User = 8,
        Constant = 9,
        Final = 10
    };

    // Every flag false and every part empty. `name` must outlive the property.
    MetaProperty(const char* name, const MetaObject* metaObject);
    MetaProperty(const MetaProperty& other);
    MetaProperty& operator=(const MetaProperty& other);
    virtual ~MetaProperty();

    [[nodiscard]] const char* GetName() const;
    // The type name given with the reader ("String", "double", ...); null before one.
    [[nodiscard]] const char* GetTypeName() const;
    [[nodiscard]] bool IsReadable() const;
    [[nodiscard]] bool IsValid() const { return IsReadable(); }
    [[nodiscard]] bool IsWritable() const;
    [[nodiscard]] bool IsResettable() const;
    [[nodiscard]] bool HasNotifySignal() const;
    [[nodiscard]] bool IsConstant() const;
    [[nodiscard]] bool IsFinal() const;
    [[nodiscard]] bool HasStdCppSet() const { return false; }
    [[nodiscard]] int GetVersionNumber() const;
    // The answer of the matching bool reader for the object; false without one.
    [[nodiscard]] bool IsDesignable(const Object* object) const;
    [[nodiscard]] bool IsScriptable(const Object* object) const;
    [[nodiscard]] bool IsStored(const Object* object) const;
    [[nodiscard]] bool IsUser(const Object* object) const;

    // The value of the property of `object`; empty without reader or object.
    [[nodiscard]] Variant Read(const Object* object) const;
    // Writes through the writer; false when the property is not writable, the object is
    // null or of another class, or the value does not convert.
    bool Write(Object* object, const Variant& value) const;
    // Nothing in the library can reset a property: false unless a reset accessor exists.
    bool Reset(Object* object) const;

    [[nodiscard]] int GetPropertyIndex() const;
    [[nodiscard]] int GetNotifySignalIndex() const;
    [[nodiscard]] MetaMethod GetNotifySignal() const;
    [[nodiscard]] MetaEnum GetEnumerator() const;
    [[nodiscard]] bool IsEnumType() const;
    [[nodiscard]] bool IsFlagType() const;
    // Not supported: both always fail lyr_Assert (use GetTypeName).
    [[noreturn]] VariantType GetType() const;
    [[noreturn]] int UserType() const;

    // Each does nothing for a null argument.
    void SetDesignable(AbsReadBase* reader);
    void SetScriptable(AbsReadBase* reader);
    void SetStored(AbsReadBase* reader);
    void SetUser(AbsReadBase* reader);
    void SetWriteMethod(std::shared_ptr<AbsWriteBase> writer);

    // Registration (MetaObjectImpl).
    void lyr_SetReader(const char* typeName, std::shared_ptr<AbsReadBase> reader);
    void lyr_SetNotify(std::shared_ptr<AbsStorage> notify);
    void lyr_SetInt(PropType kind, int value);
    [[nodiscard]] const AbsStorage* lyr_GetNotify() const;

private:
    detail::MetaPropertyData& Detach();
    bool AskBoolReader(const AbsReadBase* reader, const Object* object) const;

    std::shared_ptr<detail::MetaPropertyData> m_d;
};

} // namespace LYR

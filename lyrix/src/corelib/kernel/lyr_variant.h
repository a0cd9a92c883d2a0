#pragma once

// The tagged value of lyrix: a number, flag, text, colour, rectangle, node key, kernel value,
// array or pointer, together with its kind. Object properties travel as Variant values.

#include "corelib/kernel/lyr_color.h"
#include "corelib/kernel/lyr_geometry.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"
#include "corelib/nodes/lyr_nodekey.h"

#include <zyn/matrix.h>
#include <zyn/values3d.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <type_traits>
#include <vector>

class MbItem;

namespace LYR {

class BasicObject;
class Object;

// The kinds; the numbers are fixed, 4 and 14 are reserved and never held.
enum class VariantType : std::int32_t {
    None = 0,
    Int = 1,
    Bool = 2,
    Float = 3,
    Reserved4 = 4,
    Vector3D = 5,      // MbVector3D
    Homogeneous3D = 6, // MbHomogeneous3D
    Color = 7,
    String = 8,
    VoidPtr = 9,
    ObjectPtr = 10, // Object*, not owned
    VariantVector = 11,
    FloatVector = 12,
    IntRect = 13,
    Reserved14 = 14,
    SharedPtr = 15,
    Matrix3D = 16, // MbMatrix3D
    Double = 17,
    StringVector = 18,
    ItemPtr = 19, // MbItem*, holding one reference
    NodeKey = 20,
};

class LYR_API Variant
{
public:
    static const Variant EMPTY;
    static const std::vector<Variant> emptyVariantVector;
    static const std::vector<float> emptyFloatVector;
    static const std::vector<String> emptyStringVector;

    Variant() noexcept {}
    Variant(const Variant& other);
    // Leaves `other` empty (None).
    Variant(Variant&& other) noexcept;
    Variant(int value);
    Variant(unsigned int value); // held as Int
    Variant(bool value);
    Variant(float value);
    Variant(double value);
    Variant(const String& value);
    Variant(const char* value); // null reads as the empty text
    Variant(const Color& value);
    Variant(const IntRect& value);
    Variant(NodeKey value);
    Variant(const MbVector3D& value);
    Variant(const MbHomogeneous3D& value);
    Variant(const MbMatrix3D& value);
    // Takes one reference on a non-null item. Pass a complete type: a pointer to a class not
    // defined at the call site converts to void* and becomes a VoidPtr.
    Variant(MbItem* item);
    Variant(void* pointer);
    Variant(const std::vector<Variant>& value);
    Variant(const std::vector<float>& value);
    Variant(const std::vector<String>& value);
    template <typename T>
    Variant(std::shared_ptr<T> pointer) : m_sharedPtr(std::move(pointer)), m_type(VariantType::SharedPtr)
    {
    }
    // FromString with these arguments.
    Variant(VariantType type, const String& text);
    Variant(VariantType type, const char* text);
    Variant(const String& typeName, const String& text);
    Variant(const char* typeName, const char* text);
    // A pointer to const would otherwise silently become a Bool.
    template <typename T, std::enable_if_t<std::is_const_v<T>, int> = 0>
    Variant(T*) = delete;
    ~Variant();

    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    Variant& operator=(int value);
    Variant& operator=(unsigned int value);
    Variant& operator=(bool value);
    Variant& operator=(float value);
    Variant& operator=(double value);
    Variant& operator=(const String& value);
    Variant& operator=(const char* value);
    Variant& operator=(const Color& value);
    Variant& operator=(const IntRect& value);
    Variant& operator=(NodeKey value);
    Variant& operator=(const MbVector3D& value);
    Variant& operator=(const MbHomogeneous3D& value);
    Variant& operator=(const MbMatrix3D& value);
    // Takes a reference on the new item before it releases the one held.
    Variant& operator=(MbItem* item);
    // Kind 10. A pointer to a class derived from Object picks this overload only where that
    // class is defined; elsewhere it converts to void* (VoidPtr).
    Variant& operator=(Object* object);
    Variant& operator=(void* pointer);
    Variant& operator=(const std::vector<Variant>& value);
    Variant& operator=(const std::vector<float>& value);
    Variant& operator=(const std::vector<String>& value);
    template <typename T>
    Variant& operator=(std::shared_ptr<T> pointer)
    {
        return *this = Variant(std::move(pointer));
    }
    template <typename T, std::enable_if_t<std::is_const_v<T>, int> = 0>
    Variant& operator=(T*) = delete;

    // Kind and typed reads; a value of another kind gives the fallback.
    [[nodiscard]] VariantType GetType() const { return m_type; }
    [[nodiscard]] bool IsEmpty() const { return m_type == VariantType::None; }
    // Float and Double truncate toward zero, saturating at the int range; NaN gives 0.
    [[nodiscard]] int GetInt() const;
    // Int as unsigned; Float and Double truncate, saturating at 0 and the unsigned range.
    [[nodiscard]] unsigned GetUInt() const;
    [[nodiscard]] float GetFloat() const;
    [[nodiscard]] double GetDouble() const;
    [[nodiscard]] bool GetBool() const;
    [[nodiscard]] const MbVector3D& GetVector3() const;
    [[nodiscard]] const MbHomogeneous3D& GetVector4() const;
    [[nodiscard]] const Color& GetColor() const;
    [[nodiscard]] const String& GetString() const;
    [[nodiscard]] void* GetVoidPtr() const;
    [[nodiscard]] Object* GetObjectPtr() const;
    // No new reference is taken.
    [[nodiscard]] MbItem* GetMbItemPtr() const;
    [[nodiscard]] const std::vector<Variant>& GetVariantVector() const;
    [[nodiscard]] const std::vector<float>& GetFloatVector() const;
    [[nodiscard]] const std::vector<String>& GetStringVector() const;
    // The held array for editing in place, or null for another kind.
    [[nodiscard]] std::vector<Variant>* GetVariantVectorPtr();
    [[nodiscard]] std::vector<float>* GetFloatVectorPtr();
    [[nodiscard]] std::vector<String>* GetStringVectorPtr();
    [[nodiscard]] const IntRect& GetIntRect() const;
    [[nodiscard]] const MbMatrix3D& GetMatrix4() const;
    [[nodiscard]] NodeKey GetNodeKey() const;
    [[nodiscard]] std::shared_ptr<void> GetSharedPtr() const;
    [[nodiscard]] std::vector<float> ToFloatVector() const;

    void Clear();
    [[nodiscard]] bool IsZero() const;

    // Pointer kinds (VoidPtr, ObjectPtr, ItemPtr) compare by address, and only with each other;
    // any other pair needs one kind.
    bool operator==(const Variant& other) const;
    // True when the value holds the argument's kind and an equal value.
    bool operator==(int value) const;
    bool operator==(unsigned int value) const;
    bool operator==(bool value) const;
    bool operator==(float value) const;
    bool operator==(double value) const;
    bool operator==(const String& value) const;
    bool operator==(const char* value) const;
    bool operator==(const Color& value) const;
    bool operator==(const IntRect& value) const;
    bool operator==(NodeKey value) const;
    bool operator==(const MbVector3D& value) const;
    bool operator==(const MbHomogeneous3D& value) const;
    bool operator==(const MbMatrix3D& value) const;
    bool operator==(const MbItem* item) const;
    bool operator==(const Object* object) const;
    bool operator==(const void* pointer) const;
    bool operator==(const std::vector<Variant>& value) const;
    bool operator==(const std::vector<float>& value) const;
    bool operator==(const std::vector<String>& value) const;
    template <typename T>
    bool operator!=(const T& value) const
    {
        return !(*this == value);
    }

    // Numbers in the C locale; pointers give "0"; kinds without a text form give "".
    // Precondition: not a Matrix3D value (that asserts).
    [[nodiscard]] String ToString() const;
    // A String kind takes the text; a pointer kind becomes a null VoidPtr; any other kind
    // (an unknown name included) clears the value without reading the text.
    void FromString(VariantType type, const String& text);
    void FromString(VariantType type, const char* text);
    void FromString(const String& typeName, const String& text);
    void FromString(const char* typeName, const char* text);

    [[nodiscard]] const char* GetTypeName() const;
    // "" for a number outside the kinds.
    [[nodiscard]] static const char* GetTypeName(VariantType type);
    // Case-insensitive; an unknown name gives None.
    [[nodiscard]] static VariantType GetTypeFromName(const String& name);
    [[nodiscard]] static VariantType GetTypeFromName(const char16_t* name);

private:
    union Value
    {
        Value() noexcept : m_int(0) {}
        ~Value() {}

        int m_int;
        bool m_bool;
        float m_float;
        double m_double;
        void* m_voidPtr;
        Object* m_objectPtr;
        MbItem* m_item;
        LYR::Color* m_color;  // owned
        MbMatrix3D* m_matrix; // owned, through the kernel's allocation
        MbVector3D m_vector3;
        MbHomogeneous3D m_vector4;
        LYR::String m_string;
        std::vector<Variant> m_variants;
        std::vector<float> m_floats;
        std::vector<LYR::String> m_strings;
        LYR::IntRect m_rect;
        LYR::NodeKey m_key;
    };
    static_assert(sizeof(Value) <= 4 * sizeof(double), "the value area holds four doubles");

    // Releases the held value, then prepares an empty one of `type`. The kind is None while
    // the new value is made, so a failed allocation leaves an empty Variant.
    void SetType(VariantType type);
    void ReleaseValue() noexcept;
    // Precondition: this value is None.
    void CopyValue(const Variant& other);
    void TakeValue(Variant& other) noexcept;
    static bool IsPointerKind(VariantType type);
    const void* GetAddress() const;

    std::shared_ptr<void> m_sharedPtr;
    VariantType m_type = VariantType::None;
    alignas(double) Value m_value;
};

// Kind name and text, for test failure messages.
LYR_API void PrintTo(const Variant& value, std::ostream* os);

namespace detail {

std::true_type lyr_PointsToObject(const volatile Object*);
std::false_type lyr_PointsToObject(...);

template <typename T, typename = void>
struct lyr_IsComplete : std::false_type {
};
template <typename T>
struct lyr_IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {
};

} // namespace detail

// True for a pointer to Object or to a class derived from it. Overload resolution decides at
// the point of use, so the pointee must be defined there (lyr_VariantFromValue checks it).
template <typename T>
struct lyr_IsObjectPointer : std::false_type {
};
template <typename T>
struct lyr_IsObjectPointer<T*> : decltype(detail::lyr_PointsToObject(static_cast<T*>(nullptr))) {
};

// A property value as a Variant: int, unsigned int and enumerations give Int, bool Bool,
// float Float, double Double, MbVector3D, String and MbMatrix3D their kinds, a pointer to an
// Object ObjectPtr, any other pointer VoidPtr, and every other type None.
template <typename T>
Variant lyr_VariantFromValue(T value)
{
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, float> || std::is_same_v<U, double> ||
                  std::is_same_v<U, String> || std::is_same_v<U, MbVector3D> || std::is_same_v<U, MbMatrix3D>) {
        return Variant(value);
    } else if constexpr (std::is_same_v<U, int> || std::is_same_v<U, unsigned int> || std::is_enum_v<U>) {
        return Variant(static_cast<int>(value));
    } else if constexpr (std::is_pointer_v<U>) {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (std::is_function_v<Pointee>) {
            return Variant(reinterpret_cast<void*>(value));
        } else {
            static_assert(!std::is_class_v<Pointee> || detail::lyr_IsComplete<Pointee>::value,
                          "define the pointee class here: whether it is an Object decides the kind");
            Variant v;
            if constexpr (lyr_IsObjectPointer<U>::value)
                v = const_cast<Object*>(static_cast<const volatile Object*>(value));
            else
                v = const_cast<void*>(static_cast<const volatile void*>(value));
            return v;
        }
    } else {
        return Variant();
    }
}

} // namespace LYR

/*
 * Holds one value of one of the listed kinds in overlapping storage, with m_type telling which
 * member is live. Texts, arrays and plain values sit in the storage itself; colours and matrices
 * are heap objects it owns, items are counted references, and a shared pointer has a member of its
 * own. CopyValue and TakeValue fill storage that must hold nothing live, so a value in use goes
 * through ReleaseValue first. Reads of a wrong kind return a fallback instead of failing, and
 * comparisons never convert numbers between kinds.
 */
#include "corelib/kernel/lyr_variant.h"

#include "corelib/lyr_global.h"

#include <zyn/item.h>

#include <cmath>
#include <limits>
#include <new>
#include <ostream>
#include <utility>

namespace LYR {

namespace {

// Kinds run from 0 to 20. A name's position is its kind's number in both lookup directions, so a
// new kind needs this count raised and its name placed at its own index.
constexpr int kTypeCount = 21;

// Indexed by kind. The names of kinds 4, 10, 14, 15 and 19 are ours; all differ without regard
// to case, so every name maps back to its own kind.
constexpr const char* kTypeNames[kTypeCount] = {
    "None",            // 0
    "Int",             // 1
    "Bool",            // 2
    "Float",           // 3
    "Reserved4",       // 4
    "MbVector3D",      // 5
    "MbHomogeneous3D", // 6
    "Color",           // 7
    "String",          // 8
    "VoidPtr",         // 9
    "ObjectPtr",       // 10
    "VariantVector",   // 11
    "FloatVector",     // 12
    "IntRect",         // 13
    "Reserved14",      // 14
    "SharedPtr",       // 15
    "MbMatrix3D",      // 16
    "Double",          // 17
    "StringVector",    // 18
    "MbItemPtr",       // 19
    "NodeKey",         // 20
};

// Truncation toward zero that stays defined outside the target range.
template <typename Int, typename Real>
Int lyr_TruncateSaturated(Real value)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    constexpr Real kLow = static_cast<Real>(std::numeric_limits<Int>::min());
    // 2^N for an N-bit unsigned or 2^(N-1) for a signed type: exactly representable, and the
    // first value that no longer fits.
    constexpr Real kHigh = static_cast<Real>(std::numeric_limits<Int>::max() / 2 + 1) * 2;
    // For int, 3e9 is above 2147483648 and gives 2147483647, while -2.7 is inside the range and
    // the cast gives -2. For unsigned the low bound is 0, so -5.0 gives 0.
    if (value <= kLow)
        return std::numeric_limits<Int>::min();
    if (value >= kHigh)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

bool lyr_SameStrings(const std::vector<String>& a, const std::vector<String>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

bool lyr_SameFloats(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Exact comparison without a tolerance: 0.0 equals -0.0, and an array that holds a NaN
        // differs even from itself.
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

bool lyr_SameVariants(const std::vector<Variant>& a, const std::vector<Variant>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Variant's own operator== decides, so nested arrays are compared to any depth and two
        // elements must agree in kind as its rules demand, not just in number.
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

} // namespace

const Variant Variant::EMPTY;
// These three are what the array reads return on a kind mismatch. They return references, so the
// fallback has to outlive the call and cannot be a local.
const std::vector<Variant> Variant::emptyVariantVector;
const std::vector<float> Variant::emptyFloatVector;
const std::vector<String> Variant::emptyStringVector;

// ---------------------------------------------------------------------------------------------
// Construction

Variant::Variant(const Variant& other) : m_sharedPtr(other.m_sharedPtr)
{
    // CopyValue has no case for SharedPtr: the initializer has already shared that ownership, and
    // for that kind only m_type is left to set.
    CopyValue(other);
}

Variant::Variant(Variant&& other) noexcept
{
    TakeValue(other);
}

Variant::Variant(int value)
{
    m_value.m_int = value;
    m_type = VariantType::Int;
}

// There is no unsigned kind. 4294967295 is stored as the Int -1; GetUInt and the unsigned
// comparison cast it back, but GetInt and GetDouble report -1.
Variant::Variant(unsigned int value) : Variant(static_cast<int>(value)) {}

Variant::Variant(bool value)
{
    m_value.m_bool = value;
    m_type = VariantType::Bool;
}

Variant::Variant(float value)
{
    m_value.m_float = value;
    m_type = VariantType::Float;
}

Variant::Variant(double value)
{
    m_value.m_double = value;
    m_type = VariantType::Double;
}

Variant::Variant(const String& value)
{
    // Placement new, because the storage holds no live String that could be assigned to.
    // ReleaseValue ends it with an explicit destructor call, which is why m_type must name the
    // kind correctly from here on.
    new (&m_value.m_string) String(value);
    m_type = VariantType::String;
}

Variant::Variant(const char* value)
{
    new (&m_value.m_string) String(value);
    m_type = VariantType::String;
}

Variant::Variant(const Color& value)
{
    // The storage keeps only the pointer. The heap copy belongs to this value until ReleaseValue
    // deletes it or TakeValue hands it on.
    m_value.m_color = new Color(value);
    m_type = VariantType::Color;
}

Variant::Variant(const IntRect& value)
{
    new (&m_value.m_rect) IntRect(value);
    m_type = VariantType::IntRect;
}

Variant::Variant(NodeKey value)
{
    new (&m_value.m_key) NodeKey(value);
    m_type = VariantType::NodeKey;
}

Variant::Variant(const MbVector3D& value)
{
    new (&m_value.m_vector3) MbVector3D(value);
    m_type = VariantType::Vector3D;
}

Variant::Variant(const MbHomogeneous3D& value)
{
    new (&m_value.m_vector4) MbHomogeneous3D(value);
    m_type = VariantType::Homogeneous3D;
}

Variant::Variant(const MbMatrix3D& value)
{
    m_value.m_matrix = new MbMatrix3D(value); // the class's own operator new
    m_type = VariantType::Matrix3D;
}

Variant::Variant(MbItem* item)
{
    // This reference is paired with the Release in ReleaseValue. A null item is allowed and still
    // makes the kind ItemPtr, so every later use of m_item tests for null first.
    if (item)
        item->AddRef();
    m_value.m_item = item;
    m_type = VariantType::ItemPtr;
}

Variant::Variant(void* pointer)
{
    // The address is only stored: nothing is referenced here, and ReleaseValue does nothing for
    // this kind, so the pointee has to be kept alive elsewhere.
    m_value.m_voidPtr = pointer;
    m_type = VariantType::VoidPtr;
}

Variant::Variant(const std::vector<Variant>& value)
{
    // A deep copy: every element goes through Variant's copy constructor, so later changes to the
    // source array do not show here.
    new (&m_value.m_variants) std::vector<Variant>(value);
    m_type = VariantType::VariantVector;
}

Variant::Variant(const std::vector<float>& value)
{
    new (&m_value.m_floats) std::vector<float>(value);
    m_type = VariantType::FloatVector;
}

Variant::Variant(const std::vector<String>& value)
{
    new (&m_value.m_strings) std::vector<String>(value);
    m_type = VariantType::StringVector;
}

Variant::Variant(VariantType type, const String& text)
{
    FromString(type, text);
}

Variant::Variant(VariantType type, const char* text)
{
    FromString(type, text);
}

Variant::Variant(const String& typeName, const String& text)
{
    FromString(typeName, text);
}

Variant::Variant(const char* typeName, const char* text)
{
    FromString(typeName, text);
}

Variant::~Variant()
{
    ReleaseValue();
}

// ---------------------------------------------------------------------------------------------
// Assignment. Each goes through a finished copy, so a value taken from inside this one (an
// element of its own array, its own text) is read before the held value is released, and a new
// item is referenced before the old one is released.

Variant& Variant::operator=(const Variant& other)
{
    // The copy is the only step that may throw, and it comes first; if it does, this value is
    // unchanged. The move assignment that follows is noexcept.
    if (this != &other)
        *this = Variant(other);
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    if (this != &other) {
        // Take v = std::move(element 0 of v's own array): releasing v destroys that array and the
        // element with it. By then `taken` already holds the element's value, so the last step
        // still has something to take.
        Variant taken(std::move(other)); // `other` may live inside this value
        ReleaseValue();
        m_sharedPtr.reset();
        TakeValue(taken);
    }
    return *this;
}

Variant& Variant::operator=(int value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(unsigned int value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(bool value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(float value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(double value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(const String& value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(const char* value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(const Color& value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(const IntRect& value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(NodeKey value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(const MbVector3D& value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(const MbHomogeneous3D& value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(const MbMatrix3D& value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(MbItem* item)
{
    return *this = Variant(item);
}
Variant& Variant::operator=(void* pointer)
{
    return *this = Variant(pointer);
}
Variant& Variant::operator=(const std::vector<Variant>& value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(const std::vector<float>& value)
{
    return *this = Variant(value);
}
Variant& Variant::operator=(const std::vector<String>& value)
{
    return *this = Variant(value);
}

Variant& Variant::operator=(Object* object)
{
    // Unlike the assignments above, this one releases the held value first. That works because the
    // pointer arrives by value and cannot be lost with it. The object is not owned: no kind change
    // or destructor touches it.
    SetType(VariantType::ObjectPtr);
    m_value.m_objectPtr = object;
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Kind changes

void Variant::ReleaseValue() noexcept
{
    // Ends whatever the storage holds, chosen by m_type alone. Kinds in the default branch own
    // nothing and need no cleanup; a new kind that owns memory or a reference needs a case here,
    // in SetType, in CopyValue and in TakeValue.
    switch (m_type) {
    case VariantType::Color:
        delete m_value.m_color;
        break;
    case VariantType::String:
        m_value.m_string.~String();
        break;
    case VariantType::VariantVector:
        m_value.m_variants.~vector();
        break;
    case VariantType::FloatVector:
        m_value.m_floats.~vector();
        break;
    case VariantType::StringVector:
        m_value.m_strings.~vector();
        break;
    case VariantType::SharedPtr:
        m_sharedPtr.reset();
        break;
    case VariantType::Matrix3D:
        delete m_value.m_matrix; // the class's own operator delete
        break;
    case VariantType::ItemPtr:
        if (m_value.m_item)
            m_value.m_item->Release();
        break;
    default:
        break;
    }
    // With the kind back at None a second call does nothing, so the destructor can run after a
    // move or an explicit release without freeing anything twice.
    m_type = VariantType::None;
    m_value.m_int = 0;
}

void Variant::SetType(VariantType type)
{
    // Asking for the kind already held keeps the value: SetType(Int) on an Int of 7 leaves 7.
    // Callers that want a fresh value must write it themselves.
    if (type == m_type)
        return;
    // From here until the last line the kind is None. If an allocation below throws, the value is
    // left empty rather than naming a kind whose member was never built.
    ReleaseValue();
    switch (type) {
    case VariantType::Color:
        m_value.m_color = new Color();
        break;
    case VariantType::String:
        new (&m_value.m_string) String();
        break;
    case VariantType::VariantVector:
        new (&m_value.m_variants) std::vector<Variant>();
        break;
    case VariantType::FloatVector:
        new (&m_value.m_floats) std::vector<float>();
        break;
    case VariantType::StringVector:
        new (&m_value.m_strings) std::vector<String>();
        break;
    case VariantType::SharedPtr:
        m_sharedPtr.reset();
        break;
    case VariantType::Matrix3D:
        m_value.m_matrix = new MbMatrix3D();
        m_value.m_matrix->Init();
        break;
    case VariantType::ItemPtr:
        m_value.m_item = nullptr;
        break;
    default:
        break;
    }
    // Set last, when the member it names is ready to be read or released.
    m_type = type;
}

void Variant::CopyValue(const Variant& other)
{
    // Writes straight over the storage, so this value must hold nothing live, or that text, array
    // or heap object would leak. SharedPtr falls into the default branch, because the copy
    // constructor copies that member itself.
    switch (other.m_type) {
    case VariantType::Color:
        m_value.m_color = new Color(*other.m_value.m_color);
        break;
    case VariantType::String:
        new (&m_value.m_string) String(other.m_value.m_string);
        break;
    case VariantType::VariantVector:
        // Copies recursively: an element that is itself an array comes back through the copy
        // constructor to this method.
        new (&m_value.m_variants) std::vector<Variant>(other.m_value.m_variants);
        break;
    case VariantType::FloatVector:
        new (&m_value.m_floats) std::vector<float>(other.m_value.m_floats);
        break;
    case VariantType::StringVector:
        new (&m_value.m_strings) std::vector<String>(other.m_value.m_strings);
        break;
    case VariantType::Matrix3D:
        m_value.m_matrix = new MbMatrix3D(*other.m_value.m_matrix);
        break;
    case VariantType::ItemPtr:
        m_value.m_item = other.m_value.m_item;
        // Both values now point at the same item, each with a reference of its own, so either may
        // be released first.
        if (m_value.m_item)
            m_value.m_item->AddRef();
        break;
    case VariantType::Vector3D:
        new (&m_value.m_vector3) MbVector3D(other.m_value.m_vector3);
        break;
    case VariantType::Homogeneous3D:
        new (&m_value.m_vector4) MbHomogeneous3D(other.m_value.m_vector4);
        break;
    case VariantType::IntRect:
        new (&m_value.m_rect) IntRect(other.m_value.m_rect);
        break;
    case VariantType::NodeKey:
        new (&m_value.m_key) NodeKey(other.m_value.m_key);
        break;
    case VariantType::Int:
        m_value.m_int = other.m_value.m_int;
        break;
    case VariantType::Bool:
        m_value.m_bool = other.m_value.m_bool;
        break;
    case VariantType::Float:
        m_value.m_float = other.m_value.m_float;
        break;
    case VariantType::Double:
        m_value.m_double = other.m_value.m_double;
        break;
    case VariantType::VoidPtr:
        m_value.m_voidPtr = other.m_value.m_voidPtr;
        break;
    case VariantType::ObjectPtr:
        m_value.m_objectPtr = other.m_value.m_objectPtr;
        break;
    default:
        break;
    }
    m_type = other.m_type;
}

void Variant::TakeValue(Variant& other) noexcept
{
    const VariantType type = other.m_type;
    // Only kinds that need no allocation are left to CopyValue, and noexcept depends on that: an
    // exception here would end the program. A new kind that owns memory needs its own case.
    switch (type) {
    case VariantType::String:
        new (&m_value.m_string) String(std::move(other.m_value.m_string));
        break;
    case VariantType::VariantVector:
        // The move takes over the source's buffer, so no element is copied and pointers to the
        // elements stay valid.
        new (&m_value.m_variants) std::vector<Variant>(std::move(other.m_value.m_variants));
        break;
    case VariantType::FloatVector:
        new (&m_value.m_floats) std::vector<float>(std::move(other.m_value.m_floats));
        break;
    case VariantType::StringVector:
        new (&m_value.m_strings) std::vector<String>(std::move(other.m_value.m_strings));
        break;
    case VariantType::SharedPtr:
        m_sharedPtr = std::move(other.m_sharedPtr);
        break;
    case VariantType::Color:
        m_value.m_color = other.m_value.m_color;
        break;
    case VariantType::Matrix3D:
        m_value.m_matrix = other.m_value.m_matrix;
        break;
    case VariantType::ItemPtr:
        m_value.m_item = other.m_value.m_item;
        break;
    default:
        CopyValue(other); // plain values: nothing to allocate
        break;
    }
    m_type = type;
    // For these three, ReleaseValue on the source would delete the object or drop the reference
    // just handed over, so the source is emptied by hand. The other kinds leave a moved-from
    // object that still has to be destroyed.
    if (type == VariantType::Color || type == VariantType::Matrix3D || type == VariantType::ItemPtr) {
        // The heap object, or the item's reference, now belongs to this value.
        other.m_type = VariantType::None;
        other.m_value.m_int = 0;
    } else {
        other.ReleaseValue(); // ends the moved-from text or array
    }
}

// ---------------------------------------------------------------------------------------------
// Reads

int Variant::GetInt() const
{
    // Only number kinds convert. A Float of 3.9 gives 3, but a Bool of true and a String of digits
    // both give 0, which cannot be told from a stored 0 without looking at the kind.
    switch (m_type) {
    case VariantType::Int:
        return m_value.m_int;
    case VariantType::Float:
        return lyr_TruncateSaturated<int>(m_value.m_float);
    case VariantType::Double:
        return lyr_TruncateSaturated<int>(m_value.m_double);
    default:
        return 0;
    }
}

unsigned Variant::GetUInt() const
{
    switch (m_type) {
    case VariantType::Int:
        // An Int keeps its bits while the real kinds saturate: Int -1 gives 4294967295, but Float
        // -1.0 gives 0. The plain cast is what brings back a value stored from an unsigned.
        return static_cast<unsigned>(m_value.m_int);
    case VariantType::Float:
        return lyr_TruncateSaturated<unsigned>(m_value.m_float);
    case VariantType::Double:
        return lyr_TruncateSaturated<unsigned>(m_value.m_double);
    default:
        return 0;
    }
}

float Variant::GetFloat() const
{
    switch (m_type) {
    case VariantType::Float:
        return m_value.m_float;
    case VariantType::Int:
        // A float has 24 significant bits, so large integers are rounded: 16777217 gives 16777216.
        // GetDouble holds every Int exactly.
        return static_cast<float>(m_value.m_int);
    case VariantType::Double:
        return static_cast<float>(m_value.m_double);
    default:
        return 0.0f;
    }
}

double Variant::GetDouble() const
{
    switch (m_type) {
    case VariantType::Double:
        return m_value.m_double;
    case VariantType::Int:
        return static_cast<double>(m_value.m_int);
    case VariantType::Float:
        return static_cast<double>(m_value.m_float);
    default:
        return 0.0;
    }
}

bool Variant::GetBool() const
{
    // No number counts as true: an Int of 1 gives false, as does any kind other than Bool.
    return m_type == VariantType::Bool && m_value.m_bool;
}

const MbVector3D& Variant::GetVector3() const
{
    // The reference points into this value's storage and is good only until the value is assigned,
    // changes kind or is destroyed. The same holds for the other reads that return a reference.
    return m_type == VariantType::Vector3D ? m_value.m_vector3 : MbVector3D::zero;
}

const MbHomogeneous3D& Variant::GetVector4() const
{
    return m_type == VariantType::Homogeneous3D ? m_value.m_vector4 : MbHomogeneous3D::zero;
}

const Color& Variant::GetColor() const
{
    // White is the fallback here and also the colour that IsZero treats as nothing set, so the two
    // have to change together.
    return m_type == VariantType::Color ? *m_value.m_color : Color::DEFINE_WHITE;
}

const String& Variant::GetString() const
{
    return m_type == VariantType::String ? m_value.m_string : String::EMPTY;
}

void* Variant::GetVoidPtr() const
{
    return m_type == VariantType::VoidPtr ? m_value.m_voidPtr : nullptr;
}

Object* Variant::GetObjectPtr() const
{
    return m_type == VariantType::ObjectPtr ? m_value.m_objectPtr : nullptr;
}

MbItem* Variant::GetMbItemPtr() const
{
    return m_type == VariantType::ItemPtr ? m_value.m_item : nullptr;
}

const std::vector<Variant>& Variant::GetVariantVector() const
{
    return m_type == VariantType::VariantVector ? m_value.m_variants : emptyVariantVector;
}

const std::vector<float>& Variant::GetFloatVector() const
{
    return m_type == VariantType::FloatVector ? m_value.m_floats : emptyFloatVector;
}

const std::vector<String>& Variant::GetStringVector() const
{
    return m_type == VariantType::StringVector ? m_value.m_strings : emptyStringVector;
}

std::vector<Variant>* Variant::GetVariantVectorPtr()
{
    // Gives callers the live array to edit in place, and null for another kind instead of the
    // shared empty array, which must stay empty. A kind change or assignment leaves the pointer
    // dangling.
    return m_type == VariantType::VariantVector ? &m_value.m_variants : nullptr;
}

std::vector<float>* Variant::GetFloatVectorPtr()
{
    return m_type == VariantType::FloatVector ? &m_value.m_floats : nullptr;
}

std::vector<String>* Variant::GetStringVectorPtr()
{
    return m_type == VariantType::StringVector ? &m_value.m_strings : nullptr;
}

const IntRect& Variant::GetIntRect() const
{
    return m_type == VariantType::IntRect ? m_value.m_rect : IntRect::ZERO;
}

const MbMatrix3D& Variant::GetMatrix4() const
{
    return m_type == VariantType::Matrix3D ? *m_value.m_matrix : MbMatrix3D::identity;
}

NodeKey Variant::GetNodeKey() const
{
    return m_type == VariantType::NodeKey ? m_value.m_key : NodeKey::ZERO;
}

std::shared_ptr<void> Variant::GetSharedPtr() const
{
    // Returns an owner of its own, so the object stays alive for the caller even after this value
    // is cleared.
    return m_type == VariantType::SharedPtr ? m_sharedPtr : std::shared_ptr<void>();
}

std::vector<float> Variant::ToFloatVector() const
{
    // Returns a copy, unlike GetFloatVector, so the result stays good when this value changes
    // later.
    return m_type == VariantType::FloatVector ? m_value.m_floats : std::vector<float>();
}

// ---------------------------------------------------------------------------------------------
// Tests and comparisons

void Variant::Clear()
{
    // On a value that is already None, SetType returns at once; otherwise it releases what is
    // held.
    SetType(VariantType::None);
}

bool Variant::IsZero() const
{
    // Each kind has its own idea of nothing set. Numbers compare exactly, so -0.0 counts as zero
    // while 1e-30 and NaN do not.
    switch (m_type) {
    case VariantType::Int:
        return m_value.m_int == 0;
    case VariantType::Double:
        return m_value.m_double == 0.0;
    case VariantType::Bool:
        return !m_value.m_bool;
    case VariantType::Float:
        return m_value.m_float == 0.0f;
    case VariantType::Vector3D:
        return m_value.m_vector3 == MbVector3D::zero;
    case VariantType::Homogeneous3D:
        // The one case here that passes a tolerance, the same Math::region that operator== uses
        // for this kind.
        return m_value.m_vector4.IsSame(MbHomogeneous3D::zero, Math::region);
    case VariantType::Color:
        return *m_value.m_color == Color::DEFINE_WHITE; // white is the colour's "nothing set"
    case VariantType::String:
        return m_value.m_string.IsEmpty();
    case VariantType::VoidPtr:
    case VariantType::ObjectPtr:
    case VariantType::ItemPtr:
        return GetAddress() == nullptr;
    case VariantType::VariantVector:
        // Only the length counts: an array of one None element is not zero.
        return m_value.m_variants.empty();
    case VariantType::FloatVector:
        return m_value.m_floats.empty();
    case VariantType::StringVector:
        return m_value.m_strings.empty();
    case VariantType::IntRect:
        return m_value.m_rect == IntRect(0, 0, -1, -1);
    case VariantType::Matrix3D:
        // Identity, not a matrix of zeros, is the unset state, in line with the fallback of
        // GetMatrix4.
        return *m_value.m_matrix == MbMatrix3D::identity;
    case VariantType::NodeKey:
        return m_value.m_key == NodeKey::ZERO;
    default:
        return true;
    }
}

bool Variant::IsPointerKind(VariantType type)
{
    // SharedPtr is left out: it lives in m_sharedPtr, outside the storage that GetAddress reads.
    return type == VariantType::VoidPtr || type == VariantType::ObjectPtr || type == VariantType::ItemPtr;
}

const void* Variant::GetAddress() const
{
    // Gives the three pointer kinds one common type, so that they can be compared with each other.
    // A null result means either a null pointer or another kind, so operator== checks the kinds
    // first.
    switch (m_type) {
    case VariantType::VoidPtr:
        return m_value.m_voidPtr;
    case VariantType::ObjectPtr:
        return m_value.m_objectPtr;
    case VariantType::ItemPtr:
        return m_value.m_item;
    default:
        return nullptr;
    }
}

// Pointer kinds are compared by address across kinds: a VoidPtr and an ItemPtr that hold the same
// address are equal, and so are two null pointers of different kinds. A null pointer still differs
// from None.
bool Variant::operator==(const Variant& other) const
{
    // A pointer never equals a non-pointer, whichever side it is on.
    if (IsPointerKind(m_type) || IsPointerKind(other.m_type))
        return IsPointerKind(m_type) && IsPointerKind(other.m_type) && GetAddress() == other.GetAddress();
    // Neither side is a pointer from here on, and the kinds must match exactly: Int 1 differs from
    // Double 1.0 and from Bool true. The switch below can therefore read the same member on both
    // sides.
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case VariantType::Int:
        return m_value.m_int == other.m_value.m_int;
    case VariantType::Bool:
        return m_value.m_bool == other.m_value.m_bool;
    case VariantType::Float:
        return m_value.m_float == other.m_value.m_float;
    case VariantType::Double:
        return m_value.m_double == other.m_value.m_double;
    case VariantType::Vector3D:
        return m_value.m_vector3 == other.m_value.m_vector3;
    case VariantType::Homogeneous3D:
        // Equality within a tolerance is not transitive: a may equal b and b equal c while a and c
        // differ. Values of this kind are therefore poor keys for lookups that rely on equality.
        return m_value.m_vector4.IsSame(other.m_value.m_vector4, Math::region);
    case VariantType::Color:
        return *m_value.m_color == *other.m_value.m_color;
    case VariantType::String:
        return m_value.m_string == other.m_value.m_string;
    case VariantType::IntRect:
        return m_value.m_rect == other.m_value.m_rect;
    case VariantType::Matrix3D:
        return *m_value.m_matrix == *other.m_value.m_matrix;
    case VariantType::NodeKey:
        return m_value.m_key == other.m_value.m_key;
    case VariantType::VariantVector:
        return lyr_SameVariants(m_value.m_variants, other.m_value.m_variants);
    case VariantType::FloatVector:
        return lyr_SameFloats(m_value.m_floats, other.m_value.m_floats);
    case VariantType::StringVector:
        return lyr_SameStrings(m_value.m_strings, other.m_value.m_strings);
    default:
        return true; // None and SharedPtr
    }
}

bool Variant::operator==(int value) const
{
    // The comparisons with a typed value test the kind before reading the storage, since another
    // member may be live there. A Float of 2.0 is therefore not equal to the int 2.
    return m_type == VariantType::Int && m_value.m_int == value;
}

bool Variant::operator==(unsigned int value) const
{
    // Casts back as GetUInt does, so a value stored from 4294967295 and held as -1 still matches.
    // A value stored from the int -1 matches it too.
    return m_type == VariantType::Int && static_cast<unsigned>(m_value.m_int) == value;
}

bool Variant::operator==(bool value) const
{
    return m_type == VariantType::Bool && m_value.m_bool == value;
}

bool Variant::operator==(float value) const
{
    return m_type == VariantType::Float && m_value.m_float == value;
}

bool Variant::operator==(double value) const
{
    return m_type == VariantType::Double && m_value.m_double == value;
}

bool Variant::operator==(const String& value) const
{
    return m_type == VariantType::String && m_value.m_string == value;
}

bool Variant::operator==(const char* value) const
{
    // A null pointer is replaced before the call, so Compare is handed readable text in either
    // case.
    return m_type == VariantType::String && String::Compare(m_value.m_string.c_str(), value ? value : "") == 0;
}

bool Variant::operator==(const Color& value) const
{
    return m_type == VariantType::Color && *m_value.m_color == value;
}

bool Variant::operator==(const IntRect& value) const
{
    return m_type == VariantType::IntRect && m_value.m_rect == value;
}

bool Variant::operator==(NodeKey value) const
{
    return m_type == VariantType::NodeKey && m_value.m_key == value;
}

bool Variant::operator==(const MbVector3D& value) const
{
    return m_type == VariantType::Vector3D && m_value.m_vector3 == value;
}

bool Variant::operator==(const MbHomogeneous3D& value) const
{
    return m_type == VariantType::Homogeneous3D && m_value.m_vector4.IsSame(value, Math::region);
}

bool Variant::operator==(const MbMatrix3D& value) const
{
    return m_type == VariantType::Matrix3D && *m_value.m_matrix == value;
}

bool Variant::operator==(const MbItem* item) const
{
    // Stricter than comparing two Variants: a VoidPtr that holds this very address gives false
    // here, because the kind must be ItemPtr.
    return m_type == VariantType::ItemPtr && m_value.m_item == item;
}

bool Variant::operator==(const Object* object) const
{
    return m_type == VariantType::ObjectPtr && m_value.m_objectPtr == object;
}

bool Variant::operator==(const void* pointer) const
{
    return m_type == VariantType::VoidPtr && m_value.m_voidPtr == pointer;
}

bool Variant::operator==(const std::vector<Variant>& value) const
{
    return m_type == VariantType::VariantVector && lyr_SameVariants(m_value.m_variants, value);
}

bool Variant::operator==(const std::vector<float>& value) const
{
    return m_type == VariantType::FloatVector && lyr_SameFloats(m_value.m_floats, value);
}

bool Variant::operator==(const std::vector<String>& value) const
{
    return m_type == VariantType::StringVector && lyr_SameStrings(m_value.m_strings, value);
}

// ---------------------------------------------------------------------------------------------
// Text

String Variant::ToString() const
{
    // Only numbers, Bool, String and NodeKey give text that reflects the value. Vectors, colours,
    // rectangles and arrays end in the default branch with a default String, so the result alone
    // does not show that a kind has no text.
    switch (m_type) {
    case VariantType::Int:
        return String(m_value.m_int);
    case VariantType::Bool:
        return String(m_value.m_bool);
    case VariantType::Float:
        return String(m_value.m_float);
    case VariantType::Double:
        return String(m_value.m_double);
    case VariantType::String:
        return m_value.m_string;
    case VariantType::NodeKey:
        return m_value.m_key.ToString();
    case VariantType::VoidPtr:
    case VariantType::ObjectPtr:
    case VariantType::ItemPtr:
        // The address is left out whatever it is. FromString matches this by turning each pointer
        // kind into a null pointer, so an address never passes through text.
        return String("0");
    case VariantType::Matrix3D:
        // Should the assertion return, control falls through to the default branch and the caller
        // still gets a String.
        lyr_Assert("0", __FILE__, __LINE__);
    default:
        return String();
    }
}

void Variant::FromString(VariantType type, const char* text)
{
    // Of the text only the String kind makes use; for the others the argument is not read, so the
    // String overload can pass null. FromString(Int, "5") leaves None, not 5.
    switch (type) {
    case VariantType::String:
        *this = text;
        break;
    case VariantType::VoidPtr:
    case VariantType::ObjectPtr:
    case VariantType::ItemPtr:
        // All three pointer kinds end as VoidPtr, so a request for ObjectPtr or ItemPtr does not
        // give the kind that was named.
        SetType(VariantType::VoidPtr);
        // Needed because SetType returns early when the value is already a VoidPtr and would leave
        // the old address in place.
        m_value.m_voidPtr = nullptr;
        break;
    default:
        Clear();
        break;
    }
}

void Variant::FromString(VariantType type, const String& text)
{
    // A String is assigned directly, and may even be this value's own text, since the assignment
    // copies it before releasing. The cast to const char* picks the other overload; without it
    // this method could not reach the shared switch.
    if (type == VariantType::String)
        *this = text;
    else
        FromString(type, static_cast<const char*>(nullptr));
}

void Variant::FromString(const String& typeName, const String& text)
{
    // A name that is not in the table maps to None, so an unknown type name clears the value
    // instead of reporting an error.
    FromString(GetTypeFromName(typeName), text);
}

void Variant::FromString(const char* typeName, const char* text)
{
    FromString(GetTypeFromName(String(typeName)), text);
}

const char* Variant::GetTypeName() const
{
    return GetTypeName(m_type);
}

const char* Variant::GetTypeName(VariantType type)
{
    const auto index = static_cast<std::int32_t>(type);
    // The kind may come from a cast integer, so both ends are checked before indexing: 20 gives
    // "NodeKey", while 21 and -1 give an empty name rather than a read outside the table.
    return index >= 0 && index < kTypeCount ? kTypeNames[index] : "";
}

VariantType Variant::GetTypeFromName(const String& name)
{
    // The index of the match is the kind itself: "double" matches entry 17 and gives Double. The
    // result None is ambiguous, as it stands both for the name "None" and for a name that was not
    // found.
    for (int i = 0; i < kTypeCount; ++i) {
        if (name.Compare(kTypeNames[i], false) == 0)
            return static_cast<VariantType>(i);
    }
    return VariantType::None;
}

VariantType Variant::GetTypeFromName(const char16_t* name)
{
    // Null is caught before the String is built and treated like an unknown name.
    return name ? GetTypeFromName(String(name)) : VariantType::None;
}

void PrintTo(const Variant& value, std::ostream* os)
{
    *os << value.GetTypeName();
    // An Int of 5 prints as Int "5". Kinds without a text of their own still get the pair of
    // quotes, with nothing of the value between them.
    if (value.GetType() != VariantType::Matrix3D) // the one kind whose text asserts
        *os << " \"" << value.ToString().c_str() << "\"";
}

} // namespace LYR

/*
 * Checks Variant, a value that holds one of the kinds numbered 0 to 20, and the helper that picks
 * a kind for a C++ type. A table with one or more rows per kind drives the broad checks of type,
 * zero test, text, equality, copying and accessors. Narrower tests then cover number conversion,
 * names, reading from text, reference counts and assignment from a value's own parts. The fixture
 * owns the widgets and meshes that pointer rows refer to, so they outlive the values built from
 * them.
 */
#include "corelib/kernel/lyr_variant.h"

#include "corelib/kernel/lyr_exception.h"

#include <zyn/mesh.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <string>

// The object runtime gives kind 10 its class; until it exists a stand-in of the same shape
// lets the pointer rules be tested.
#if __has_include("corelib/kernel/lyr_object.h")
#include "corelib/kernel/lyr_object.h"
#else
namespace LYR {
class BasicObject
{};
class Object : public BasicObject
{};
} // namespace LYR
#endif

using namespace LYR;

// glibc keeps the name list of a locale loaded by newlocale for the life of the process;
// that cache is not ours to free.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    // LeakSanitizer asks this function for its suppression list: a leak with __argz_add_sep in its
    // allocation stack is not reported.
    return "leak:__argz_add_sep\n";
}

namespace {

// The length is passed explicitly, so the comparison covers the whole string even if it contained
// a null character.
std::string Text(const String& s)
{
    return std::string(s.c_str(), s.Length());
}

class Widget : public Object
{
public:
    int m_tag = 0;
};

// Derives from BasicObject but not from Object, so its pointers must end up as void pointers.
class Plain : public BasicObject
{};

// The one-byte underlying type shows that an enumeration is stored as Int whatever its size.
enum class Mode : unsigned char { Off = 0, On = 7 };

// One value of each kind, with a value that must compare equal and one that must not.
struct Case {
    const char* name;
    Variant value;
    VariantType type;
    // The expected result of IsZero, which for several kinds means a default-like value and not
    // zero bits.
    bool zero;
    const char* text; // null: ToString asserts
    Variant same;
    // Often a value that looks alike but is of another kind, such as 0.0 against the int 0, to
    // show that equality does not convert.
    Variant different;
};

class VariantTest : public ::testing::Test
{
protected:
    // The meshes must exist before Cases() runs, because the item rows take their raw pointers.
    void SetUp() override
    {
        m_meshA = new MbMesh();
        m_meshB = new MbMesh();
    }

    // Builds the table anew at each call. The rows refer to the fixture's widgets and meshes, so
    // the result must not outlive the fixture.
    std::vector<Case> Cases()
    {
        Variant object;
        object = static_cast<Object*>(&m_widget);
        Variant otherObject;
        otherObject = static_cast<Object*>(&m_otherWidget);
        Variant nullObject;
        nullObject = static_cast<Object*>(nullptr);
        MbMatrix3D moved;
        moved.Move(1.0, 2.0, 3.0);
        const auto shared = std::make_shared<int>(3);

        // Some expectations are easy to misread. The unsigned 4000000000 is kept as an int,
        // 4000000000 - 4294967296 = -294967296. White counts as the zero colour, while a default
        // colour does not. IntRect() is zero yet differs from IntRect(0, 0, 0, 0). Homogeneous
        // vectors compare with a tolerance that absorbs 1e-12. The shared pointer row expects
        // IsZero to be true and equality with a pointer to another int, so neither reflects the
        // pointee. Void, object and item pointers with the same address are equal across kinds.
        return {
            {"none", Variant(), VariantType::None, true, "", Variant(), Variant(0)},
            {"int", Variant(5), VariantType::Int, false, "5", Variant(5), Variant(6)},
            {"int zero", Variant(0), VariantType::Int, true, "0", Variant(0u), Variant(0.0)},
            {"unsigned wraps to int", Variant(4000000000u), VariantType::Int, false, "-294967296",
             Variant(-294967296), Variant(4000000001u)},
            {"bool", Variant(true), VariantType::Bool, false, "true", Variant(true), Variant(false)},
            {"bool false", Variant(false), VariantType::Bool, true, "false", Variant(false), Variant(0)},
            {"float", Variant(2.7f), VariantType::Float, false, "2.7", Variant(2.7f), Variant(2.7)},
            {"float zero", Variant(0.0f), VariantType::Float, true, "0", Variant(-0.0f), Variant(0.5f)},
            {"double", Variant(-2.7), VariantType::Double, false, "-2.7", Variant(-2.7), Variant(-2.7f)},
            {"double zero", Variant(0.0), VariantType::Double, true, "0", Variant(0.0), Variant(0)},
            {"vector", Variant(MbVector3D(1, 2, 3)), VariantType::Vector3D, false, "", Variant(MbVector3D(1, 2, 3)),
             Variant(MbVector3D(1, 2, 4))},
            {"vector zero", Variant(MbVector3D()), VariantType::Vector3D, true, "", Variant(MbVector3D::zero),
             Variant(MbHomogeneous3D())},
            {"homogeneous", Variant(MbHomogeneous3D(1, 2, 3, 1)), VariantType::Homogeneous3D, false, "",
             Variant(MbHomogeneous3D(1, 2, 3, 1 + 1e-12)), Variant(MbHomogeneous3D(1, 2, 3, 0))},
            {"homogeneous zero", Variant(MbHomogeneous3D(0, 0, 1e-12, 0)), VariantType::Homogeneous3D, true, "",
             Variant(MbHomogeneous3D::zero), Variant(MbVector3D::zero)},
            {"colour", Variant(Color(10, 20, 30, 40)), VariantType::Color, false, "",
             Variant(Color(10, 20, 30, 40)), Variant(Color(10, 20, 30, 41))},
            {"colour white is zero", Variant(Color(255, 255, 255, 255)), VariantType::Color, true, "",
             Variant(Color::DEFINE_WHITE), Variant(Color())},
            {"colour default is not zero", Variant(Color()), VariantType::Color, false, "", Variant(Color()),
             Variant(Color(0, 0, 0, 255))},
            {"string", Variant("abc"), VariantType::String, false, "abc", Variant(String("abc")), Variant("abd")},
            {"string empty", Variant(""), VariantType::String, true, "", Variant(String()), Variant()},
            {"void pointer", Variant(static_cast<void*>(&m_widget)), VariantType::VoidPtr, false, "0", object,
             Variant(static_cast<void*>(&m_otherWidget))},
            {"void pointer null", Variant(static_cast<void*>(nullptr)), VariantType::VoidPtr, true, "0", nullObject,
             Variant(0)},
            {"object pointer", object, VariantType::ObjectPtr, false, "0", Variant(static_cast<void*>(&m_widget)),
             otherObject},
            {"object pointer null", nullObject, VariantType::ObjectPtr, true, "0",
             Variant(static_cast<MbItem*>(nullptr)), Variant(false)},
            {"variant array", Variant(std::vector<Variant>{1, "a"}), VariantType::VariantVector, false, "",
             Variant(std::vector<Variant>{1, "a"}), Variant(std::vector<Variant>{1, "b"})},
            {"variant array empty", Variant(std::vector<Variant>()), VariantType::VariantVector, true, "",
             Variant(Variant::emptyVariantVector), Variant(std::vector<Variant>{Variant()})},
            {"float array", Variant(std::vector<float>{1.5f, 2.0f}), VariantType::FloatVector, false, "",
             Variant(std::vector<float>{1.5f, 2.0f}), Variant(std::vector<float>{1.5f})},
            {"float array empty", Variant(std::vector<float>()), VariantType::FloatVector, true, "",
             Variant(std::vector<float>()), Variant(std::vector<String>())},
            {"string array", Variant(std::vector<String>{"x", "y"}), VariantType::StringVector, false, "",
             Variant(std::vector<String>{"x", "y"}), Variant(std::vector<String>{"x", "Y"})},
            {"string array empty", Variant(std::vector<String>()), VariantType::StringVector, true, "",
             Variant(std::vector<String>()), Variant(std::vector<String>{""})},
            {"rectangle", Variant(IntRect(1, 2, 3, 4)), VariantType::IntRect, false, "",
             Variant(IntRect(1, 2, 3, 4)), Variant(IntRect(1, 2, 3, 5))},
            {"rectangle default is zero", Variant(IntRect()), VariantType::IntRect, true, "",
             Variant(IntRect::ZERO), Variant(IntRect(0, 0, 0, 0))},
            {"shared pointer", Variant(shared), VariantType::SharedPtr, true, "", Variant(std::make_shared<int>(4)),
             Variant()},
            {"matrix", Variant(moved), VariantType::Matrix3D, false, nullptr, Variant(moved),
             Variant(MbMatrix3D::identity)},
            {"matrix identity is zero", Variant(MbMatrix3D()), VariantType::Matrix3D, true, nullptr,
             Variant(MbMatrix3D::identity), Variant(moved)},
            {"item", Variant(m_meshA.get()), VariantType::ItemPtr, false, "0", Variant(m_meshA.get()),
             Variant(m_meshB.get())},
            {"item null", Variant(static_cast<MbItem*>(nullptr)), VariantType::ItemPtr, true, "0",
             Variant(static_cast<void*>(nullptr)), Variant(m_meshA.get())},
            {"node key", Variant(NodeKey(42)), VariantType::NodeKey, false, "42", Variant(NodeKey(42)),
             Variant(NodeKey(43))},
            {"node key zero", Variant(NodeKey()), VariantType::NodeKey, true, "0", Variant(NodeKey::ZERO),
             Variant(0)},
        };
    }

    // Two objects of the same class give two distinct addresses for the equal and different
    // columns.
    Widget m_widget;
    Widget m_otherWidget;
    // These hold a reference of their own, so a Variant that lets go of a mesh does not destroy it
    // during a test.
    SPtr<MbMesh> m_meshA;
    SPtr<MbMesh> m_meshB;
};

// Each accessor gives the held value for its own kind and its fixed fallback for every other.
void ExpectAccessors(const Variant& v)
{
    // The accessors that return a pointer to a held array are called on this copy because v is
    // const.
    Variant copy(v);
    const VariantType t = v.GetType();
    // The three number kinds convert into one another, so they have no fixed fallback here. Their
    // results are checked in ConversionsTruncateAndSaturate.
    const bool number = t == VariantType::Int || t == VariantType::Float || t == VariantType::Double;
    if (!number) {
        EXPECT_EQ(v.GetInt(), 0);
        EXPECT_EQ(v.GetUInt(), 0u);
        EXPECT_EQ(v.GetFloat(), 0.0f);
        EXPECT_EQ(v.GetDouble(), 0.0);
    }
    if (t == VariantType::Bool) {
        EXPECT_TRUE(v == v.GetBool());
    } else {
        EXPECT_FALSE(v.GetBool());
    }

    // Wraps what an accessor returned in a new Variant and compares it with the original. The
    // argument is evaluated before the kind is tested, so each accessor listed below also runs on
    // values of foreign kinds and must cope with them.
    const auto own = [&](VariantType kind, const Variant& read) {
        if (t == kind) {
            EXPECT_TRUE(read == v) << "kind " << v.GetTypeName();
        }
    };
    own(VariantType::Vector3D, Variant(v.GetVector3()));
    own(VariantType::Homogeneous3D, Variant(v.GetVector4()));
    own(VariantType::Color, Variant(v.GetColor()));
    own(VariantType::String, Variant(v.GetString()));
    own(VariantType::VariantVector, Variant(v.GetVariantVector()));
    own(VariantType::FloatVector, Variant(v.GetFloatVector()));
    own(VariantType::StringVector, Variant(v.GetStringVector()));
    own(VariantType::IntRect, Variant(v.GetIntRect()));
    own(VariantType::Matrix3D, Variant(v.GetMatrix4()));
    own(VariantType::NodeKey, Variant(v.GetNodeKey()));
    // For a float array the converting accessor must give the same content as the direct one; for
    // other kinds it gives an empty array, as checked further down.
    own(VariantType::FloatVector, Variant(v.ToFloatVector()));

    if (t != VariantType::Vector3D) {
        // The address is compared, not the value: the accessor returns a reference, and for a
        // foreign kind it must refer to this lasting constant and not to a temporary.
        EXPECT_EQ(&v.GetVector3(), &MbVector3D::zero);
    }
    if (t != VariantType::Homogeneous3D) {
        EXPECT_EQ(&v.GetVector4(), &MbHomogeneous3D::zero);
    }
    if (t != VariantType::Color) {
        EXPECT_EQ(&v.GetColor(), &Color::DEFINE_WHITE);
    }
    if (t != VariantType::String) {
        EXPECT_EQ(&v.GetString(), &String::EMPTY);
    }
    if (t != VariantType::VoidPtr) {
        EXPECT_EQ(v.GetVoidPtr(), nullptr);
    }
    if (t != VariantType::ObjectPtr) {
        EXPECT_EQ(v.GetObjectPtr(), nullptr);
    }
    if (t != VariantType::ItemPtr) {
        EXPECT_EQ(v.GetMbItemPtr(), nullptr);
    }
    if (t != VariantType::VariantVector) {
        // For a foreign kind the reading accessor falls back to the shared empty array, while the
        // writing one returns null. That keeps callers from modifying the shared constant.
        EXPECT_EQ(&v.GetVariantVector(), &Variant::emptyVariantVector);
        EXPECT_EQ(copy.GetVariantVectorPtr(), nullptr);
    }
    if (t != VariantType::FloatVector) {
        EXPECT_EQ(&v.GetFloatVector(), &Variant::emptyFloatVector);
        EXPECT_EQ(copy.GetFloatVectorPtr(), nullptr);
        EXPECT_TRUE(v.ToFloatVector().empty());
    }
    if (t != VariantType::StringVector) {
        EXPECT_EQ(&v.GetStringVector(), &Variant::emptyStringVector);
        EXPECT_EQ(copy.GetStringVectorPtr(), nullptr);
    }
    if (t != VariantType::IntRect) {
        EXPECT_EQ(&v.GetIntRect(), &IntRect::ZERO);
    }
    if (t != VariantType::Matrix3D) {
        EXPECT_EQ(&v.GetMatrix4(), &MbMatrix3D::identity);
    }
    if (t != VariantType::NodeKey) {
        EXPECT_EQ(v.GetNodeKey(), NodeKey::ZERO);
    }
    if (t != VariantType::SharedPtr) {
        EXPECT_EQ(v.GetSharedPtr(), nullptr);
    }
}

TEST_F(VariantTest, EveryKind)
{
    // The temporary vector lives until the loop ends, so the references into it stay valid.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Variant& v = c.value;
        EXPECT_EQ(v.GetType(), c.type);
        EXPECT_EQ(v.IsEmpty(), c.type == VariantType::None);
        EXPECT_EQ(v.IsZero(), c.zero);
        if (c.text) {
            EXPECT_EQ(Text(v.ToString()), c.text);
        } else {
            // A null text marks the kinds for which ToString raises an assertion, here the matrix.
            try {
                (void)v.ToString();
                ADD_FAILURE() << "ToString did not assert";
            } catch (const AssertionViolationException& e) {
                // rfind with start position 0 can match only at the beginning, so this tests for a
                // prefix. The rest of the message is left unchecked.
                EXPECT_EQ(Text(e.message()).rfind("0 in file \"", 0), 0u) << e.message().c_str();
            }
        }

        // Equality is symmetric and survives copying; != is its negation.
        EXPECT_TRUE(v == c.same);
        // Both operand orders are tried, since a comparison between two kinds could hold from one
        // side only.
        EXPECT_TRUE(c.same == v);
        EXPECT_FALSE(v == c.different);
        EXPECT_FALSE(c.different == v);
        EXPECT_TRUE(v != c.different);
        const Variant copy(v);
        EXPECT_EQ(copy.GetType(), c.type);
        EXPECT_TRUE(copy == v);

        ExpectAccessors(v);
    }
}

TEST_F(VariantTest, ComparesWithPlainValuesOfItsOwnKind)
{
    Variant object;
    object = static_cast<Object*>(&m_widget);
    const Variant item(m_meshA.get());
    const Variant pointer(static_cast<void*>(&m_widget));
    // The comparisons run while the table is built, and each row must come out true; expected
    // inequalities are negated. An unsigned operand is reduced to int first, so 0xFFFFFFFF equals
    // a held -1. A double 5.0 does not equal an int 5, and true does not equal 1. The last row
    // shows that two empty arrays differ when their element types do.
    const struct {
        const char* name;
        bool result;
    } rows[] = {
        {"int", Variant(5) == 5},
        {"int against unsigned", Variant(-1) == 0xFFFFFFFFu},
        {"int against double", !(Variant(5) == 5.0)},
        {"bool", Variant(false) == false},
        {"bool is not an int", !(Variant(true) == 1)},
        {"float", Variant(2.5f) == 2.5f},
        {"double", Variant(2.5) == 2.5},
        {"string", Variant("abc") == String("abc")},
        {"string literal", Variant("abc") == "abc" && !(Variant("abc") == "ab")},
        {"literal against non-string", !(Variant(true) == "abc")},
        {"colour", Variant(Color(1, 2, 3, 4)) == Color(1, 2, 3, 4)},
        {"rectangle", Variant(IntRect(1, 2, 3, 4)) == IntRect(1, 2, 3, 4)},
        {"node key", Variant(NodeKey(7)) == NodeKey(7) && Variant(NodeKey(7)) != NodeKey(8)},
        {"vector", Variant(MbVector3D(1, 2, 3)) == MbVector3D(1, 2, 3)},
        {"homogeneous", Variant(MbHomogeneous3D(1, 2, 3, 4)) == MbHomogeneous3D(1, 2, 3, 4)},
        {"matrix", Variant(MbMatrix3D()) == MbMatrix3D::identity},
        {"item", item == m_meshA.get() && item != m_meshB.get()},
        {"object", object == &m_widget && object != &m_otherWidget},
        {"object against void pointer", !(object == static_cast<const void*>(&m_widget))},
        {"void pointer", pointer == static_cast<const void*>(&m_widget)},
        {"variant array", Variant(std::vector<Variant>{1, 2}) == std::vector<Variant>{1, 2}},
        {"float array", Variant(std::vector<float>{1.0f}) == std::vector<float>{1.0f}},
        {"string array", Variant(std::vector<String>{"a"}) == std::vector<String>{"a"}},
        {"array against other array kind", !(Variant(std::vector<float>()) == std::vector<String>())},
    };
    for (const auto& r : rows)
        EXPECT_TRUE(r.result) << r.name;
}

TEST(VariantNumbers, ConversionsTruncateAndSaturate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A held int is reinterpreted as unsigned, so -1 gives 0xFFFFFFFF. Floating values are cut
    // toward zero and clamped instead: -2.7 becomes -2 as int and 0 as unsigned. 3e9 exceeds the
    // largest int, 2147483647, and stops there, but fits unsigned as 3000000000. 1e10 exceeds
    // 4294967295 as well and is clamped in both.
    const struct {
        const char* name;
        Variant value;
        int asInt;
        unsigned asUInt;
        float asFloat;
        double asDouble;
    } rows[] = {
        {"int", Variant(5), 5, 5u, 5.0f, 5.0},
        {"negative int as unsigned", Variant(-1), -1, 0xFFFFFFFFu, -1.0f, -1.0},
        {"float truncates", Variant(2.7f), 2, 2u, 2.7f, static_cast<double>(2.7f)},
        {"double truncates toward zero", Variant(-2.7), -2, 0u, -2.7f, -2.7},
        {"double above int range", Variant(3e9), std::numeric_limits<int>::max(), 3000000000u, 3e9f, 3e9},
        {"double below int range", Variant(-3e9), std::numeric_limits<int>::min(), 0u, -3e9f, -3e9},
        {"double above unsigned range", Variant(1e10), std::numeric_limits<int>::max(), 0xFFFFFFFFu, 1e10f, 1e10},
        {"float infinity", Variant(std::numeric_limits<float>::infinity()), std::numeric_limits<int>::max(),
         0xFFFFFFFFu, std::numeric_limits<float>::infinity(), std::numeric_limits<double>::infinity()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.value.GetInt(), r.asInt);
        EXPECT_EQ(r.value.GetUInt(), r.asUInt);
        EXPECT_EQ(r.value.GetFloat(), r.asFloat);
        EXPECT_EQ(r.value.GetDouble(), r.asDouble);
        // Numbers do not convert to bool: even a held 5 reads as false.
        EXPECT_FALSE(r.value.GetBool());
    }
    // NaN stays out of the table because it is unequal to itself, which would fail the float and
    // double checks. As an integer it reads as 0.
    EXPECT_EQ(Variant(nan).GetInt(), 0);
    EXPECT_EQ(Variant(nan).GetUInt(), 0u);
    EXPECT_FALSE(Variant(nan) == Variant(nan));
    EXPECT_FALSE(Variant(std::nanf("")) == Variant(std::nanf("")));
    // NaN also makes arrays unequal, so elements are compared as numbers and not byte by byte.
    EXPECT_FALSE(Variant(std::vector<float>{std::nanf("")}) == Variant(std::vector<float>{std::nanf("")}));
}

// Another process locale must not change how numbers are written.
TEST(VariantNumbers, TextIgnoresTheProcessLocale)
{
    // newlocale returns null when the system lacks this locale; the test is then skipped because
    // nothing could be shown.
    locale_t comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (!comma)
        GTEST_SKIP() << "no de_DE.UTF-8 locale (LOCPATH)";
    // uselocale changes the locale of the calling thread only and returns the one to put back.
    const locale_t previous = uselocale(comma);
    char probe[16];
    // Written by plain snprintf, this sample must show a comma. Without it the test could pass
    // with a locale that changes nothing.
    std::snprintf(probe, sizeof(probe), "%.1f", 2.5);
    const std::string floatText = Text(Variant(2.5f).ToString());
    const std::string doubleText = Text(Variant(-1234.5).ToString());
    // The old locale goes back before the new one is freed, because a locale still in use must not
    // be freed. The checks come after that, so a failing one cannot leave the thread in the wrong
    // locale.
    uselocale(previous);
    freelocale(comma);
    EXPECT_EQ(std::string(probe), "2,5"); // the locale is really in effect
    EXPECT_EQ(floatText, "2.5");
    EXPECT_EQ(doubleText, "-1234.5");
}

TEST(VariantNames, EveryKindRoundTrips)
{
    // The bound is the highest kind number, so a new kind needs it raised, along with the 21 used
    // below as the first number without a name.
    for (int k = 0; k <= 20; ++k) {
        const auto type = static_cast<VariantType>(k);
        const String name = Variant::GetTypeName(type);
        SCOPED_TRACE(name.c_str());
        EXPECT_FALSE(name.IsEmpty());
        EXPECT_EQ(Variant::GetTypeFromName(name), type);
        // Lookup by name ignores case, so the lower and upper case forms must give the same kind.
        EXPECT_EQ(Variant::GetTypeFromName(name.ToLower()), type);
        EXPECT_EQ(Variant::GetTypeFromName(name.ToUpper()), type);
        const WString wide(name);
        EXPECT_EQ(Variant::GetTypeFromName(wide.c_str()), type);
    }
    // The loop above would accept any set of distinct names. This table pins the actual spellings,
    // which matters for names kept outside the program, and sends unknown or empty names to None.
    const struct {
        const char* name;
        VariantType type;
    } fixed[] = {
        {"None", VariantType::None},
        {"Int", VariantType::Int},
        {"Bool", VariantType::Bool},
        {"Float", VariantType::Float},
        {"mbvector3d", VariantType::Vector3D},
        {"MbHomogeneous3D", VariantType::Homogeneous3D},
        {"Color", VariantType::Color},
        {"String", VariantType::String},
        {"VoidPtr", VariantType::VoidPtr},
        {"VariantVector", VariantType::VariantVector},
        {"FloatVector", VariantType::FloatVector},
        {"IntRect", VariantType::IntRect},
        {"MbMatrix3D", VariantType::Matrix3D},
        {"Double", VariantType::Double},
        {"StringVector", VariantType::StringVector},
        {"NodeKey", VariantType::NodeKey},
        {"no such kind", VariantType::None},
        {"", VariantType::None},
    };
    for (const auto& f : fixed)
        EXPECT_EQ(Variant::GetTypeFromName(String(f.name)), f.type) << f.name;
    // A null wide name is treated as unknown and is not read.
    EXPECT_EQ(Variant::GetTypeFromName(static_cast<const char16_t*>(nullptr)), VariantType::None);
    EXPECT_STREQ(Variant(MbVector3D(1, 0, 0)).GetTypeName(), "MbVector3D");
    // Numbers just outside the range on either side give an empty string and not a null pointer,
    // so the result can be used as text directly.
    EXPECT_STREQ(Variant::GetTypeName(static_cast<VariantType>(21)), "");
    EXPECT_STREQ(Variant::GetTypeName(static_cast<VariantType>(-1)), "");
}

TEST(VariantText, FromStringReadsOnlyText)
{
    // Only the string kind takes its value from text. The int and double rows end up empty,
    // although "12" and "1.5" look like numbers. The three pointer kinds all become a null void
    // pointer whatever the text says, so an address cannot be brought back from text. An unknown
    // name such as "Strin" acts like None, and null text reads as an empty string.
    const struct {
        const char* name;
        Variant value;
        VariantType type;
        const char* text;
    } rows[] = {
        {"string kind", Variant(VariantType::String, "12"), VariantType::String, "12"},
        {"int kind clears", Variant(VariantType::Int, "12"), VariantType::None, ""},
        {"double kind clears", Variant(VariantType::Double, String("1.5")), VariantType::None, ""},
        {"void pointer", Variant(VariantType::VoidPtr, "1234"), VariantType::VoidPtr, "0"},
        {"object pointer gives void pointer", Variant(VariantType::ObjectPtr, "1"), VariantType::VoidPtr, "0"},
        {"item gives void pointer", Variant(VariantType::ItemPtr, "1"), VariantType::VoidPtr, "0"},
        {"by name", Variant("string", "x y"), VariantType::String, "x y"},
        {"by name, string arguments", Variant(String("STRING"), String("z")), VariantType::String, "z"},
        {"by unknown name", Variant("Strin", "x"), VariantType::None, ""},
        {"null text", Variant(VariantType::String, static_cast<const char*>(nullptr)), VariantType::String, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.value.GetType(), r.type);
        EXPECT_EQ(Text(r.value.ToString()), r.text);
        if (r.type == VariantType::VoidPtr) {
            EXPECT_EQ(r.value.GetVoidPtr(), nullptr);
        }
    }

    Variant v(std::vector<String>{"a"});
    // A kind that cannot be read from text still discards the old value: the string array is gone
    // and v is empty.
    v.FromString(VariantType::NodeKey, "42");
    EXPECT_TRUE(v.IsEmpty());
    v = "old";
    // The argument is built from v's own text as a separate string before the call, so clearing v
    // does not affect it: "old" and "er" give "older".
    v.FromString(VariantType::String, v.GetString() + "er");
    EXPECT_EQ(Text(v.GetString()), "older");
    v.FromString(String("MbItemPtr"), String("5"));
    EXPECT_EQ(v.GetType(), VariantType::VoidPtr);
}

// Pointers compare by address among the pointer kinds, and never equal a non-pointer.
TEST_F(VariantTest, PointerEqualityIsSymmetric)
{
    // A null pointer must not pass for zero, for an empty value or for an empty string, in
    // whichever order they are compared.
    const Variant nullPointer(static_cast<void*>(nullptr));
    const Variant number(5);
    EXPECT_FALSE(nullPointer == number);
    EXPECT_FALSE(number == nullPointer);
    EXPECT_FALSE(nullPointer == Variant());
    EXPECT_FALSE(Variant() == nullPointer);
    EXPECT_FALSE(Variant(static_cast<MbItem*>(nullptr)) == Variant(""));

    Variant a;
    a = static_cast<Object*>(&m_widget);
    Variant b;
    b = static_cast<Object*>(&m_otherWidget);
    Variant a2;
    a2 = static_cast<Object*>(&m_widget);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == a2);
    EXPECT_EQ(a.GetObjectPtr(), &m_widget);
    // A void pointer and an object pointer to the same widget are equal because only the address
    // counts between pointer kinds.
    EXPECT_TRUE(Variant(static_cast<void*>(&m_widget)) == a);
}

TEST_F(VariantTest, ItemReferenceCountComesBack)
{
    // Counts are compared with these starting values, so the test does not depend on how many
    // references the fixture holds.
    const std::size_t startA = m_meshA->GetUseCount();
    const std::size_t startB = m_meshB->GetUseCount();
    {
        Variant v(m_meshA.get());
        EXPECT_EQ(m_meshA->GetUseCount(), startA + 1);
        EXPECT_EQ(v.GetMbItemPtr(), m_meshA.get());
        EXPECT_EQ(m_meshA->GetUseCount(), startA + 1); // reading takes no reference

        Variant copy(v);
        EXPECT_EQ(m_meshA->GetUseCount(), startA + 2);
        // Replacing the held item releases mesh A and takes a reference to mesh B, so each count
        // moves by one.
        copy = m_meshB.get();
        EXPECT_EQ(m_meshA->GetUseCount(), startA + 1);
        EXPECT_EQ(m_meshB->GetUseCount(), startB + 1);

        // Now v and copy both hold B, hence two above the start, and nothing but the fixture holds
        // A.
        v = m_meshB.get();
        EXPECT_EQ(m_meshA->GetUseCount(), startA);
        EXPECT_EQ(m_meshB->GetUseCount(), startB + 2);

        // A move hands the reference over: the source becomes empty and the count stays the same.
        Variant moved(std::move(copy));
        EXPECT_TRUE(copy.IsEmpty());
        EXPECT_EQ(m_meshB->GetUseCount(), startB + 2);

        const Variant& self = v;
        v = self; // self-assignment keeps the reference
        // Assigning a number drops the reference that moved held, which leaves v as the only
        // Variant holding B.
        moved = 3;
        EXPECT_EQ(m_meshB->GetUseCount(), startB + 1);
        // The temporary's own reference to A is gone by the end of the statement, so the count
        // rises by one and not two.
        v = Variant(m_meshA.get());
        EXPECT_EQ(m_meshB->GetUseCount(), startB);
        EXPECT_EQ(m_meshA->GetUseCount(), startA + 1);
    }
    EXPECT_EQ(m_meshA->GetUseCount(), startA);
    EXPECT_EQ(m_meshB->GetUseCount(), startB);
}

// The value may hold the only reference: assigning the same item again must take the new
// reference before releasing the old, or the item would be freed in between.
TEST(VariantItem, ReassigningTheSoleReferenceKeepsTheItem)
{
    // No smart pointer is involved, so the Variant alone keeps the mesh alive, with a count of 1.
    Variant v(static_cast<MbItem*>(new MbMesh()));
    MbItem* item = v.GetMbItemPtr();
    ASSERT_EQ(item->GetUseCount(), 1u);
    v = item;
    // The remaining lines read through item, so the test stops here if v no longer holds it.
    ASSERT_EQ(v.GetMbItemPtr(), item);
    EXPECT_EQ(item->GetUseCount(), 1u);
    Variant other(v);
    v = other;
    // One reference each for v and other; assigning an equal value back must not add a third.
    EXPECT_EQ(item->GetUseCount(), 2u);
}

TEST(VariantCopy, CopiesAreIndependent)
{
    const Variant source(std::vector<String>{"a", "b"});
    Variant copy(source);
    // Both changes go through the copy's writing accessor. If the two values shared one array, the
    // source would show three elements or a "z".
    copy.GetStringVectorPtr()->push_back("c");
    (*copy.GetStringVectorPtr())[0] = "z";
    EXPECT_EQ(source.GetStringVector().size(), 2u);
    EXPECT_EQ(Text(source.GetStringVector()[0]), "a");

    const Variant text("abc");
    Variant textCopy = text;
    textCopy = textCopy.GetString() + "d";
    EXPECT_EQ(Text(text.GetString()), "abc");

    const Variant colour(Color(1, 2, 3, 4));
    Variant colourCopy(colour);
    colourCopy = Color(5, 6, 7, 8);
    EXPECT_TRUE(colour == Color(1, 2, 3, 4));
    // Different addresses prove that each Variant has its own Color. The temporary lives until the
    // comparison is done.
    EXPECT_NE(&colour.GetColor(), &Variant(colour).GetColor());

    MbMatrix3D m;
    m.Move(1, 0, 0);
    const Variant matrix(m);
    const Variant matrixCopy(matrix);
    // Equal content at different addresses: the matrix was copied and is not shared between the
    // two values.
    EXPECT_NE(&matrix.GetMatrix4(), &matrixCopy.GetMatrix4());
    EXPECT_TRUE(matrixCopy == m);
}

// Assigning a value read out of the variable itself must not read freed memory.
TEST(VariantCopy, AssignsFromItsOwnParts)
{
    Variant v(std::vector<Variant>{Variant("first"), Variant(std::vector<float>{1.0f})});
    // The right side is a reference into the array that v is about to drop, so the new value must
    // be secured before the old one is released.
    v = v.GetVariantVector()[0];
    EXPECT_TRUE(v == "first");

    v = std::vector<Variant>{Variant(std::vector<String>{"x"}), Variant(2)};
    // The same danger with a move: the source is an element of the array being replaced.
    v = std::move((*v.GetVariantVectorPtr())[0]);
    EXPECT_TRUE(v == std::vector<String>{"x"});

    // Here the source is a String inside v's own string array, and v changes its kind as well; the
    // next assignment reads v's own string.
    v = v.GetStringVector()[0];
    EXPECT_TRUE(v == "x");
    v = v.GetString();
    EXPECT_TRUE(v == "x");

    Variant nested(std::vector<Variant>{Variant(std::vector<Variant>{Variant(1)})});
    // The inner array is owned by the outer one, so it must survive the release of its owner.
    nested = nested.GetVariantVector()[0];
    EXPECT_TRUE(nested == std::vector<Variant>{Variant(1)});
}

TEST(VariantShared, SharesOwnership)
{
    auto p = std::make_shared<int>(7);
    Variant v(p);
    EXPECT_EQ(v.GetType(), VariantType::SharedPtr);
    EXPECT_EQ(v.GetSharedPtr(), p);
    // One owner is p and the other is v; the Variant joins the ownership and does not copy the
    // int.
    EXPECT_EQ(p.use_count(), 2);
    {
        const Variant copy(v);
        EXPECT_EQ(p.use_count(), 3);
    }
    // Switching to another kind gives up the share, which leaves p as the only owner.
    v = 1;
    EXPECT_EQ(p.use_count(), 1);
    EXPECT_EQ(v.GetSharedPtr(), nullptr);
    // An empty shared pointer still sets the kind, so this value is not empty until Clear() is
    // called.
    v = std::shared_ptr<int>();
    EXPECT_EQ(v.GetType(), VariantType::SharedPtr);
    v.Clear();
    EXPECT_TRUE(v.IsEmpty());
}

// These constants are handed out by reference as fallbacks, so any content in them would show up
// in every accessor that falls back.
TEST(VariantShared, EmptyConstantsAreEmpty)
{
    EXPECT_TRUE(Variant::EMPTY.IsEmpty());
    EXPECT_TRUE(Variant::emptyVariantVector.empty());
    EXPECT_TRUE(Variant::emptyFloatVector.empty());
    EXPECT_TRUE(Variant::emptyStringVector.empty());
}

void FreeFunction() {}

// Kind 10 is chosen where the pointee is defined, by overload resolution: a class derived
// from Object converts to Object* more readily than to void*.
static_assert(lyr_IsObjectPointer<Object*>::value);
// A const pointee is still recognised, and so is a class that only derives from Object.
static_assert(lyr_IsObjectPointer<const Widget*>::value);
static_assert(!lyr_IsObjectPointer<Plain*>::value);
// BasicObject is the base of Object, and a base pointer does not convert implicitly to a derived
// one.
static_assert(!lyr_IsObjectPointer<BasicObject*>::value);
static_assert(!lyr_IsObjectPointer<void*>::value);
static_assert(!lyr_IsObjectPointer<int*>::value);
// A function pointer converts to neither Object* nor void*, so the check must answer false and not
// fail to compile.
static_assert(!lyr_IsObjectPointer<void (*)()>::value);
// The class itself is not a pointer, even though a pointer to it would qualify.
static_assert(!lyr_IsObjectPointer<Widget>::value);

TEST(VariantFromValue, KindPerPropertyType)
{
    Widget widget;
    const Widget* constWidget = &widget;
    Plain plain;
    int number = 0;
    // An empty expected value means that only the kind is checked. Mode::On becomes the int 7, and
    // an unsigned 4000000000 wraps as in the constructor. A text literal arrives as a pointer and
    // becomes a void pointer, not a string. A short is not widened to int and gives None. So does
    // a Color, although Variant has a colour kind that can be set directly.
    const struct {
        const char* name;
        Variant value;
        VariantType type;
        Variant expected;
    } rows[] = {
        {"int", lyr_VariantFromValue(-3), VariantType::Int, Variant(-3)},
        {"unsigned int", lyr_VariantFromValue(4000000000u), VariantType::Int, Variant(-294967296)},
        {"enumeration", lyr_VariantFromValue(Mode::On), VariantType::Int, Variant(7)},
        {"bool", lyr_VariantFromValue(true), VariantType::Bool, Variant(true)},
        {"float", lyr_VariantFromValue(1.5f), VariantType::Float, Variant(1.5f)},
        {"double", lyr_VariantFromValue(1.5), VariantType::Double, Variant(1.5)},
        {"vector", lyr_VariantFromValue(MbVector3D(1, 2, 3)), VariantType::Vector3D, Variant(MbVector3D(1, 2, 3))},
        {"string", lyr_VariantFromValue(String("s")), VariantType::String, Variant("s")},
        {"matrix", lyr_VariantFromValue(MbMatrix3D()), VariantType::Matrix3D, Variant(MbMatrix3D())},
        {"object-derived pointer", lyr_VariantFromValue(&widget), VariantType::ObjectPtr, Variant()},
        {"pointer to const object", lyr_VariantFromValue(constWidget), VariantType::ObjectPtr, Variant()},
        {"other class pointer", lyr_VariantFromValue(&plain), VariantType::VoidPtr,
         Variant(static_cast<void*>(&plain))},
        {"int pointer", lyr_VariantFromValue(&number), VariantType::VoidPtr, Variant(static_cast<void*>(&number))},
        {"text pointer", lyr_VariantFromValue("abc"), VariantType::VoidPtr, Variant()},
        {"function pointer", lyr_VariantFromValue(&FreeFunction), VariantType::VoidPtr, Variant()},
        {"short", lyr_VariantFromValue(short(3)), VariantType::None, Variant()},
        {"colour", lyr_VariantFromValue(Color()), VariantType::None, Variant()},
        {"point", lyr_VariantFromValue(MbCartPoint3D()), VariantType::None, Variant()},
        {"size", lyr_VariantFromValue(Size()), VariantType::None, Variant()},
        {"int array", lyr_VariantFromValue(std::vector<int>{1}), VariantType::None, Variant()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.value.GetType(), r.type);
        if (!r.expected.IsEmpty()) {
            EXPECT_TRUE(r.value == r.expected);
        }
    }
    // The table leaves object pointers without an expected value, so the stored address is checked
    // here, as the Object part of the widget.
    EXPECT_EQ(lyr_VariantFromValue(&widget).GetObjectPtr(), static_cast<Object*>(&widget));
}

} // namespace

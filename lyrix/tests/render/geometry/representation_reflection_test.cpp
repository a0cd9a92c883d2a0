// What the representations, the dimension and comment classes and the kernel-item mesh classes
// publish through reflection: per class, its own enums, properties (type, setter, notify
// signal), slots and signals; then reading and writing through the accessors.

#include "corelib/kernel/lyr_meta_prop.h"
#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/nodes/lyr_feature.h"
#include "render/geometry/lyr_commentrep.h"
#include "render/geometry/lyr_dimensiongeometry.h"
#include "render/geometry/lyr_dimensionrep.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "render/geometry/lyr_mathrepresentation.h"
#include "render/geometry/lyr_meshgeometry.h"
#include "render/geometry/lyr_primitiverep.h"
#include "render/geometry/lyr_wireframegeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace LYR;

namespace {

// One property flattened to plain values, so that an expected row can be written as a literal and
// compared with what reflection reports. The rows in the table below fill it by position, as in
// {"polyStep", "int", true, ""}, so changing the order of the fields means changing each such
// literal.
struct PropertyRow {
    std::string name;
    std::string type;
    bool writable;
    std::string notify; // the notify signal's signature, "" for none

    // Used by the vector comparison inside EXPECT_EQ. All four fields count, so a property that
    // keeps its name and type but loses its setter or its notify signal still fails the test.
    bool operator==(const PropertyRow& o) const
    {
        return name == o.name && type == o.type && writable == o.writable && notify == o.notify;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PropertyRow; without it a failure would dump raw bytes. The width of BoxRep prints as
// "width:double rw WidthModified(double)", and a property without a signal ends after the access,
// as in "polyStep:int rw".
void PrintTo(const PropertyRow& row, std::ostream* os)
{
    *os << row.name << ":" << row.type << (row.writable ? " rw" : " r") << (row.notify.empty() ? "" : " ")
        << row.notify;
}

// What one class is expected to register itself, leaving out what it inherits. The four lists may
// be written in any order, because the test sorts them before comparing.
struct ClassRow {
    std::string name;
    // Both pointers refer to static meta objects that the row doesn't own. GoogleTest keeps the
    // row as a test parameter, so they have to stay valid until the tests have run.
    const MetaObject* meta;
    const MetaObject* base;
    std::vector<std::string> enums;
    std::vector<PropertyRow> properties;
    std::vector<std::string> slots;
    std::vector<std::string> signals;
};

// Text for the test parameter in GoogleTest's output. The name is enough to find the row, and it
// replaces a byte dump of the whole struct.
void PrintTo(const ClassRow& row, std::ostream* os)
{
    *os << row.name;
}

// The counterpart of ClassRow, filled from the live meta object. The last list catches whatever
// fits neither slots nor signals, so that an unexpected method makes the test fail instead of
// being dropped.
struct OwnMembers {
    std::vector<std::string> enums;
    std::vector<PropertyRow> properties;
    std::vector<std::string> slots;
    std::vector<std::string> signals;
    std::vector<std::string> others; // methods that are neither public slots nor signals
};

// The class's own members (they come first in each index space), sorted by name.
OwnMembers OwnMembersOf(const MetaObject& meta)
{
    OwnMembers own;
    // Count minus offset is the number of entries the class adds itself, and as these come first,
    // the loop stops before the inherited ones. For GeometryRep's methods the difference is 1, so
    // only index 0 is visited.
    for (int i = 0; i < meta.GetEnumCount() - meta.GetEnumOffset(); ++i) {
        const MetaEnum e = meta.GetEnumByIndex(i);
        // The checks in this helper are EXPECT and not ASSERT, because ASSERT returns without a
        // value and so only compiles in a void function. A mismatch is recorded and the collection
        // goes on.
        EXPECT_STREQ(e.GetScope(), meta.GetClassName());
        EXPECT_EQ(e.GetKeyCount(), 0) << "enumerators are not registered";
        own.enums.emplace_back(e.GetName());
    }
    for (int i = 0; i < meta.GetPropCount() - meta.GetPropOffset(); ++i) {
        const MetaProperty p = meta.GetPropByIndex(i);
        // A null type name becomes "", since building a std::string from a null pointer is
        // undefined behaviour. The signature is asked for only when there is a notify signal. The
        // c_str() pointer is copied into the row before the full expression ends, so it needn't
        // outlive a temporary signature object.
        own.properties.push_back({p.GetName(), p.GetTypeName() ? p.GetTypeName() : "", p.IsWritable(),
                                  p.HasNotifySignal() ? p.GetNotifySignal().MethodSignature().c_str() : ""});
    }
    for (int i = 0; i < meta.GetMethodCount() - meta.GetMethodOffset(); ++i) {
        const MetaMethod m = meta.GetMethodByIndex(i);
        // Copied into a std::string at once, so that nothing keeps a pointer into the object
        // MethodSignature() returns.
        const std::string signature = m.MethodSignature().c_str();
        // Access is tested before the kind of method, so a protected or private slot lands in the
        // leftovers and fails the test, even if its signature is listed as expected.
        if (m.GetAccessType() != MetaMethod::Public)
            own.others.push_back(signature);
        else if (m.GetMethodType() == MetaMethod::Slot)
            own.slots.push_back(signature);
        else if (m.GetMethodType() == MetaMethod::Signal)
            own.signals.push_back(signature);
        else
            own.others.push_back(signature);
    }
    // Sorting removes the registration order from the comparison; the order itself is checked
    // separately for DimensionGeometry. The same sort is applied to the expected lists, and both
    // sides need it.
    std::sort(own.enums.begin(), own.enums.end());
    // Only the name decides the order, which is enough as long as a class doesn't register two
    // properties of the same name.
    std::sort(own.properties.begin(), own.properties.end(),
              [](const PropertyRow& a, const PropertyRow& b) { return a.name < b.name; });
    std::sort(own.slots.begin(), own.slots.end());
    std::sort(own.signals.begin(), own.signals.end());
    return own;
}

// Empty on purpose: the fixture only ties the ClassRow parameter to the test.
class RepresentationReflection : public ::testing::TestWithParam<ClassRow>
{};

// Runs once per row of the table below and compares the expected members with those collected from
// the meta object. The checks are non-fatal, so one run reports each list that differs.
TEST_P(RepresentationReflection, OwnMembers)
{
    // A copy, because GetParam() returns a const reference and the lists are sorted in place.
    ClassRow row = GetParam();
    const MetaObject& meta = *row.meta;
    EXPECT_EQ(std::string(meta.GetClassName()), row.name);
    // Compares addresses, so the superclass must be the very meta object that the base's
    // GetStaticMetaObject() returns, and not just one of the same name.
    EXPECT_EQ(meta.GetSuperClass(), row.base);
    std::sort(row.enums.begin(), row.enums.end());
    std::sort(row.properties.begin(), row.properties.end(),
              [](const PropertyRow& a, const PropertyRow& b) { return a.name < b.name; });
    std::sort(row.slots.begin(), row.slots.end());
    std::sort(row.signals.begin(), row.signals.end());
    const OwnMembers own = OwnMembersOf(meta);
    EXPECT_EQ(own.enums, row.enums);
    EXPECT_EQ(own.properties, row.properties);
    EXPECT_EQ(own.slots, row.slots);
    EXPECT_EQ(own.signals, row.signals);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(own.others.empty()) << own.others.front();
}

// Shorthand for a writable double property. Pass "" as the signal when there is none, as for the
// deviation of SphereRep.
PropertyRow DoubleProperty(const char* name, const char* notify)
{
    return {name, "double", true, notify};
}

const std::vector<std::string> kDimensionSlots = {
    "SetTextOrientation(TextOrientation)", "SetTextVPosition(TextVPosition)", "SetTextHPosition(TextHPosition)"};
// The table picks notify signals from this list by index: 0 for orientation, 1 for vertPosition, 2
// for horzPosition. Reordering it would pair properties with the wrong signals.
const std::vector<std::string> kDimensionSignals = {"TextOrientationModified(TextOrientation)",
                                                    "TextVPositionModified(TextVPosition)",
                                                    "TextHPositionModified(TextHPosition)"};

// After the two meta objects, each row lists enums, properties, slots and signals; {} means the
// class adds none. Type names are compared as registered text: DimensionGeometry's signatures say
// TextOrientation, while its property types and DimensionRep's signatures say
// DimensionGeometry::TextOrientation. A property's setter need not be a slot: polyStep is writable
// but has neither slot nor signal, whereas deviation has a slot and no signal. The closing lambda
// names each test after its class, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Classes, RepresentationReflection,
    ::testing::Values(
        ClassRow{"AbsGeometryRep",
                 &AbsGeometryRep::GetStaticMetaObject(),
                 &Feature::GetStaticMetaObject(),
                 {},
                 {},
                 {},
                 {}},
        ClassRow{"GeometryRep",
                 &GeometryRep::GetStaticMetaObject(),
                 &AbsGeometryRep::GetStaticMetaObject(),
                 {},
                 {},
                 {"DetachGeometry(Geometry*)"},
                 {}},
        ClassRow{"BoxRep",
                 &BoxRep::GetStaticMetaObject(),
                 &GeometryRep::GetStaticMetaObject(),
                 {},
                 {DoubleProperty("width", "WidthModified(double)"),
                  DoubleProperty("length", "LengthModified(double)"),
                  DoubleProperty("height", "HeightModified(double)")},
                 {"SetWidth(double)", "SetLength(double)", "SetHeight(double)"},
                 {"WidthModified(double)", "LengthModified(double)", "HeightModified(double)"}},
        ClassRow{"ConeRep",
                 &ConeRep::GetStaticMetaObject(),
                 &GeometryRep::GetStaticMetaObject(),
                 {},
                 {{"polyStep", "int", true, ""},
                  DoubleProperty("radius", "RadiusModified(double)"),
                  DoubleProperty("height", "HeightModified(double)")},
                 {"SetRadius(double)", "SetHeight(double)"},
                 {"RadiusModified(double)", "HeightModified(double)"}},
        ClassRow{"CylinderRep",
                 &CylinderRep::GetStaticMetaObject(),
                 &GeometryRep::GetStaticMetaObject(),
                 {},
                 {{"polyStep", "int", true, ""},
                  DoubleProperty("radius", "RadiusModified(double)"),
                  DoubleProperty("height", "HeightModified(double)")},
                 {"SetRadius(double)", "SetHeight(double)"},
                 {"RadiusModified(double)", "HeightModified(double)"}},
        ClassRow{
            "RectangleRep",
            &RectangleRep::GetStaticMetaObject(),
            &GeometryRep::GetStaticMetaObject(),
            {},
            {DoubleProperty("width", "WidthModified(double)"), DoubleProperty("height", "HeightModified(double)")},
            {"SetWidth(double)", "SetHeight(double)"},
            {"WidthModified(double)", "HeightModified(double)"}},
        ClassRow{"SphereRep",
                 &SphereRep::GetStaticMetaObject(),
                 &GeometryRep::GetStaticMetaObject(),
                 {},
                 {DoubleProperty("deviation", ""), DoubleProperty("radius", "RadiusModified(double)")},
                 {"SetRadius(double)", "SetDeviation(double)"},
                 {"RadiusModified(double)"}},
        ClassRow{"DimensionGeometry",
                 &DimensionGeometry::GetStaticMetaObject(),
                 &MeshGeometry::GetStaticMetaObject(),
                 {"DimensionGeometry::TextOrientation", "DimensionGeometry::TextVPosition",
                  "DimensionGeometry::TextHPosition"},
                 {{"orientation", "DimensionGeometry::TextOrientation", true, kDimensionSignals[0]},
                  {"vertPosition", "DimensionGeometry::TextVPosition", true, kDimensionSignals[1]},
                  {"horzPosition", "DimensionGeometry::TextHPosition", true, kDimensionSignals[2]}},
                 kDimensionSlots,
                 kDimensionSignals},
        ClassRow{"DimensionRep",
                 &DimensionRep::GetStaticMetaObject(),
                 &GeometryRep::GetStaticMetaObject(),
                 {},
                 {{"orientation", "DimensionGeometry::TextOrientation", true,
                   "TextOrientationModified(DimensionGeometry::TextOrientation)"},
                  {"vertPosition", "DimensionGeometry::TextVPosition", true,
                   "TextVPositionModified(DimensionGeometry::TextVPosition)"},
                  {"horzPosition", "DimensionGeometry::TextHPosition", true,
                   "TextHPositionModified(DimensionGeometry::TextHPosition)"}},
                 {"SetTextOrientation(DimensionGeometry::TextOrientation)",
                  "SetTextVPosition(DimensionGeometry::TextVPosition)",
                  "SetTextHPosition(DimensionGeometry::TextHPosition)"},
                 {"TextOrientationModified(DimensionGeometry::TextOrientation)",
                  "TextVPositionModified(DimensionGeometry::TextVPosition)",
                  "TextHPositionModified(DimensionGeometry::TextHPosition)"}},
        ClassRow{"LinearDimensionRep",
                 &LinearDimensionRep::GetStaticMetaObject(),
                 &DimensionRep::GetStaticMetaObject(),
                 {},
                 {},
                 {},
                 {}},
        ClassRow{"AngleDimensionRep",
                 &AngleDimensionRep::GetStaticMetaObject(),
                 &DimensionRep::GetStaticMetaObject(),
                 {},
                 {},
                 {},
                 {}},
        ClassRow{"DiameterDimensionRep",
                 &DiameterDimensionRep::GetStaticMetaObject(),
                 &DimensionRep::GetStaticMetaObject(),
                 {},
                 {},
                 {},
                 {}},
        ClassRow{"LinearDimensionGeometry",
                 &LinearDimensionGeometry::GetStaticMetaObject(),
                 &DimensionGeometry::GetStaticMetaObject(),
                 {},
                 {},
                 {},
                 {}},
        ClassRow{"AngleDimensionGeometry",
                 &AngleDimensionGeometry::GetStaticMetaObject(),
                 &DimensionGeometry::GetStaticMetaObject(),
                 {},
                 {},
                 {},
                 {}},
        ClassRow{"DiameterDimensionGeometry",
                 &DiameterDimensionGeometry::GetStaticMetaObject(),
                 &DimensionGeometry::GetStaticMetaObject(),
                 {},
                 {},
                 {},
                 {}},
        ClassRow{
            "CommentRep", &CommentRep::GetStaticMetaObject(), &GeometryRep::GetStaticMetaObject(), {}, {}, {}, {}},
        ClassRow{"CommentGeometry",
                 &CommentGeometry::GetStaticMetaObject(),
                 &WireframeGeometry::GetStaticMetaObject(),
                 {},
                 {},
                 {},
                 {}},
        ClassRow{"MathGeometry",
                 &MathGeometry::GetStaticMetaObject(),
                 &MeshGeometry::GetStaticMetaObject(),
                 {},
                 {DoubleProperty("visualSag", "VisualSagModified(double)")},
                 {"SetVisualSag(double)"},
                 {"VisualSagModified(double)", "BuildCompleted()"}},
        ClassRow{"MathRepresentation",
                 &MathRepresentation::GetStaticMetaObject(),
                 &GeometryRep::GetStaticMetaObject(),
                 {},
                 {DoubleProperty("visualSag", "VisualSagModified(double)")},
                 {"SetVisualSag(double)"},
                 {"VisualSagModified(double)", "BuildCompleted()"}},
        ClassRow{"MeshGeometry",
                 &MeshGeometry::GetStaticMetaObject(),
                 &WireframeGeometry::GetStaticMetaObject(),
                 {},
                 {},
                 {},
                 {}}),
    [](const ::testing::TestParamInfo<ClassRow>& info) { return info.param.name; });

// Signatures of the first count methods in index order, unsorted, so the result shows the
// registration order. The index isn't checked here, so count must not exceed GetMethodCount().
std::vector<std::string> DimensionMethodTable(const MetaObject& meta, int count)
{
    std::vector<std::string> signatures;
    for (int i = 0; i < count; ++i)
        signatures.push_back(meta.GetMethodByIndex(i).MethodSignature().c_str());
    return signatures;
}

// The index space of the dimension geometry, as its registration order gives it.
TEST(RepresentationReflectionOrder, DimensionGeometryIndexTable)
{
    const MetaObject& meta = DimensionGeometry::GetStaticMetaObject();
    // Indexes 0 to 2 are the signals and 3 to 5 the slots, both in the order vertical,
    // orientation, horizontal. Indexes 6 and 7 are inherited, which shows that base members follow
    // the class's own. Registering a member elsewhere in the sequence shifts these numbers.
    EXPECT_EQ(DimensionMethodTable(meta, 8),
              (std::vector<std::string>{"TextVPositionModified(TextVPosition)",
                                        "TextOrientationModified(TextOrientation)",
                                        "TextHPositionModified(TextHPosition)", "SetTextVPosition(TextVPosition)",
                                        "SetTextOrientation(TextOrientation)", "SetTextHPosition(TextHPosition)",
                                        "GeometryDestroyed(Geometry*)", "NodeDestroyed()"}));
    std::vector<std::string> properties;
    for (int i = 0; i < 3; ++i)
        properties.emplace_back(meta.GetPropByIndex(i).GetName());
    EXPECT_EQ(properties, (std::vector<std::string>{"vertPosition", "orientation", "horzPosition"}));
    // An enum is found only under the scoped name it was registered with; the bare name gives -1.
    // Index 1 is its place among the class's own enums, which come first.
    EXPECT_EQ(meta.GetIndexEnumerator("TextOrientation"), -1);
    EXPECT_EQ(meta.GetIndexEnumerator("DimensionGeometry::TextOrientation"), 1);
    const MetaProperty vertical = meta.GetPropByIndex(meta.GetIndexProp("vertPosition"));
    EXPECT_TRUE(vertical.IsEnumType());
    EXPECT_FALSE(vertical.IsFlagType());
}

// Looks a property up by name and reports the name if it is missing. It returns a value, so the
// check can't be a fatal one and the calling test carries on.
const MetaProperty RepPropertyOf(const MetaObject& meta, const char* name)
{
    const int index = meta.GetIndexProp(name);
    EXPECT_GE(index, 0) << name;
    return meta.GetPropByIndex(index);
}

TEST(RepresentationReflectionAccess, ReadingAndWritingThroughTheAccessors)
{
    ConeRep cone;
    SphereRep sphere;
    // A value that differs from the 1.0 written further down, so that a write which wrongly got
    // through would show.
    sphere.SetRadius(2.5);
    const MetaObject& coneMeta = ConeRep::GetStaticMetaObject();

    // "polyStep" from a Variant that converts to int calls the setter; no signal is registered.
    const MetaProperty polyStep = RepPropertyOf(coneMeta, "polyStep");
    EXPECT_TRUE(polyStep.Write(&cone, Variant(9)));
    EXPECT_EQ(cone.GetPolygonStep(), 9);
    EXPECT_EQ(polyStep.Read(&cone).GetInt(), 9);
    EXPECT_FALSE(polyStep.HasNotifySignal());

    // The cone's "radius" read on a sphere: an empty Variant; written: refused.
    const MetaProperty coneRadius = RepPropertyOf(coneMeta, "radius");
    EXPECT_TRUE(coneRadius.Read(&sphere).IsEmpty());
    // Both classes have a "radius", so the refusal rests on the class of the object and not on the
    // property's name. The 2.5 read back through the sphere's own property shows that the value
    // was there to be read.
    EXPECT_FALSE(coneRadius.Write(&sphere, Variant(1.0)));
    EXPECT_DOUBLE_EQ(sphere.GetRadius(), 2.5);
    EXPECT_DOUBLE_EQ(RepPropertyOf(SphereRep::GetStaticMetaObject(), "radius").Read(&sphere).GetDouble(), 2.5);
    // Typed, through the accessor the cone registers: the wrong class throws.
    const ShadeRead<ConeRep, double> typed(&ConeRep::GetRadius);
    // A try block instead of EXPECT_THROW, because the message is checked as well as the type.
    // ADD_FAILURE is reached only if ReadValue returns normally.
    try {
        (void)typed.ReadValue(&sphere);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Can not read a property in an object of the wrong class");
    }

    // Enum properties read as int and write from an int.
    LinearDimensionRep rep;
    // The property comes from DimensionRep while the object is a LinearDimensionRep: an object of
    // a derived class is accepted.
    const MetaProperty orientation = RepPropertyOf(DimensionRep::GetStaticMetaObject(), "orientation");
    // Nothing has been set yet, so this also fixes Readable as the initial orientation.
    EXPECT_EQ(orientation.Read(&rep).GetInt(), DimensionGeometry::Readable);
    EXPECT_TRUE(orientation.Write(&rep, Variant(static_cast<int>(DimensionGeometry::FacingScreen))));
    // Read from the geometry and not from the representation, which shows that the write was
    // passed on to the geometry it holds.
    EXPECT_EQ(rep.GetDimensionGeometry()->GetTextOrientation(), DimensionGeometry::FacingScreen);
    const MetaProperty geometryOrientation = RepPropertyOf(DimensionGeometry::GetStaticMetaObject(), "orientation");
    EXPECT_EQ(geometryOrientation.Read(rep.GetDimensionGeometry()).GetInt(), DimensionGeometry::FacingScreen);
    EXPECT_TRUE(geometryOrientation.Read(&rep).IsEmpty()) << "the representation is not a dimension geometry";
}

// Checks that signals of one object are told apart, first for two signals of the same type on a
// box, then for signals that start in a geometry and are heard on its representation.
TEST(RepresentationReflectionAccess, EachSignalReachesOnlyItsOwnConnections)
{
    BoxRep box;
    const Object context;
    int lengths = 0;
    int widths = 0;
    // The lambdas capture the counters by reference, so the counters have to exist for as long as
    // the box can still emit.
    Object::Connect(&box, &BoxRep::LengthModified, &context, [&lengths](double) { ++lengths; });
    Object::Connect(&box, &BoxRep::WidthModified, &context, [&widths](double) { ++widths; });
    box.SetWidth(6.0);
    EXPECT_EQ(widths, 1);
    EXPECT_EQ(lengths, 0);

    // The dimension representation relays each of its geometry's signals as its own.
    DiameterDimensionRep rep;
    // Collects a letter for the signal and the enum's numeric value, so a single comparison covers
    // which signals came, with what value and in what order.
    std::vector<std::string> heard;
    Object::Connect(&rep, &DimensionRep::TextVPositionModified, &context,
                    [&heard](DimensionGeometry::TextVPosition v) { heard.push_back("v" + std::to_string(v)); });
    Object::Connect(&rep, &DimensionRep::TextHPositionModified, &context,
                    [&heard](DimensionGeometry::TextHPosition h) { heard.push_back("h" + std::to_string(h)); });
    rep.SetTextVPosition(DimensionGeometry::AboveLine);
    rep.SetTextVPosition(DimensionGeometry::AboveLine); // the same value: nothing
    // Set on the geometry directly, bypassing the representation's setter, yet the listener on the
    // representation must still hear it.
    rep.GetDimensionGeometry()->SetTextHPosition(DimensionGeometry::Centered);
    // No listener is connected to the orientation signal, so this change must leave no entry in
    // the list.
    rep.SetTextOrientation(DimensionGeometry::AlongLine);
    // AboveLine has the value 1 and Centered the value 2, hence "v1" and "h2". A second "v1" would
    // mean that setting an unchanged value emits again.
    EXPECT_EQ(heard, (std::vector<std::string>{"v1", "h2"}));
}

TEST(RepresentationReflectionAccess, SlotsInvokedBySignature)
{
    GeometryRep rep;
    auto* geometry = new MeshGeometry;
    rep.AddGeometry(geometry);
    const MetaObject& meta = GeometryRep::GetStaticMetaObject();
    // Slots are looked up by their full signature text, argument types included. The result is an
    // index into the method table, so it can go straight to GetMethodByIndex(); the ASSERT stops
    // the test before a negative one is used.
    const int detach = meta.GetIndexSlot("DetachGeometry(Geometry*)");
    ASSERT_GE(detach, 0);
    EXPECT_EQ(meta.GetMethodCount() - meta.GetMethodOffset(), 1);
    // The cast gives the argument the static type Geometry* that the signature names; passed as it
    // is, it would be a MeshGeometry*. The argument type matters, as the double passed to an enum
    // slot below shows.
    EXPECT_TRUE(meta.GetMethodByIndex(detach).Invoke(&rep, DirectConnection, static_cast<Geometry*>(geometry)));
    EXPECT_EQ(rep.GetGeometryCount(), 0u);

    // A slot invoked on an object of another class, or with another argument type, does nothing.
    SphereRep sphere;
    sphere.SetRadius(1.0);
    const MetaObject& boxMeta = BoxRep::GetStaticMetaObject();
    (void)boxMeta.GetMethodByIndex(boxMeta.GetIndexSlot("SetWidth(double)")).Invoke(&sphere, DirectConnection, 3.0);
    // The result of Invoke is discarded on purpose: the check is that the sphere's state hasn't
    // changed.
    EXPECT_DOUBLE_EQ(sphere.GetRadius(), 1.0);
    DimensionRep* dimension = new AngleDimensionRep;
    const MetaObject& dimensionMeta = DimensionRep::GetStaticMetaObject();
    // The type is spelled with its scope, as DimensionRep registers it. DimensionGeometry
    // registers the slot of the same name with the bare TextHPosition.
    const int setH = dimensionMeta.GetIndexSlot("SetTextHPosition(DimensionGeometry::TextHPosition)");
    ASSERT_GE(setH, 0);
    (void)dimensionMeta.GetMethodByIndex(setH).Invoke(dimension, DirectConnection, 2.0);
    // 2.0 equals the numeric value of Centered, but a double isn't converted to the enum, so the
    // position stays at its initial Automatic.
    EXPECT_EQ(dimension->GetTextHPosition(), DimensionGeometry::Automatic);
    // The same slot and object with an argument of the enum type succeed, so the call above failed
    // because of the argument's type alone.
    EXPECT_TRUE(
        dimensionMeta.GetMethodByIndex(setH).Invoke(dimension, DirectConnection, DimensionGeometry::BeyondSecond));
    EXPECT_EQ(dimension->GetTextHPosition(), DimensionGeometry::BeyondSecond);
    delete dimension;
}

} // namespace

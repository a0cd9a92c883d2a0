// Measured objects: factories, composites and their mass properties, the result record.
#include "measure_fixtures.h"

#include "zyn/attribute_kinds.h"
#include "zyn/curves.h"
#include "zyn/dimensions.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/surfaces.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <GProp_PrincipalProps.hxx>
#include <gtest/gtest.h>

#include <cmath>

using namespace Measure;
using namespace mtest;

namespace {

// Relative difference whose scale never drops below 1, so values near zero are compared
// absolutely. Rel(1.3e6, 1300001) is about 7.7e-7 and passes a limit of 1e-6, while Rel(0, 1e-7)
// is simply 1e-7.
double Rel(double a, double b)
{
    return std::fabs(a - b) / std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

// Measures one object directly, without the result list. The accuracy has to be passed because
// composites answer nothing without it.
MeasureResult SummaryOf(const AbsMeasureObject& o)
{
    return o.measure(Measure::Summary, nullptr, &kAcc);
}

} // namespace

TEST(MeasureFactories, KindsOfItemsAndTopology)
{
    SPtr<MbSolid> box = Solid(zyn::testkit::MakeBox());
    SPtr<MbAssembly> assembly(new MbAssembly());
    SPtr<MbInstance> instance(new MbInstance(*box, MbPlacement3D()));
    SPtr<MbMesh> mesh(new MbMesh());
    SPtr<MbSpaceInstance> space(new MbSpaceInstance(*new MbLine3D(MbCartPoint3D(), MbCartPoint3D(1, 0, 0))));
    MbModel model;

    struct Row {
        const char* name;
        MeasureObjectList list;
        int type; // -1: none made
    };
    const MbMatrix3D id;
    // The expected numbers are those type() returns: 0 edge, 1 solid, 2 vertex, 3 face, 5 model, 6
    // assembly. An instance counts as 6 too, even when it places a single solid as here. Null
    // input and items that cannot be measured give an empty list, not a list holding a null.
    const Row rows[] = {
        {"solid", createItemMeasures(box.get(), id, QStringLiteral("Part")), 1},
        {"assembly", createItemMeasures(assembly.get(), id, QStringLiteral("ASM")), 6},
        {"instance", createItemMeasures(instance.get(), id, QStringLiteral("I")), 6},
        {"mesh", createItemMeasures(mesh.get(), id, QStringLiteral("M")), -1},
        {"space instance", createItemMeasures(space.get(), id, QStringLiteral("S")), -1},
        {"null item", createItemMeasures(nullptr, id, QStringLiteral("N")), -1},
        {"model", createModelMeasures(&model, id, QStringLiteral("Model")), 5},
        {"null model", createModelMeasures(nullptr, id, QString()), -1},
        {"vertex", createTopologyMeasures(box->GetVertex(0), id, QStringLiteral("v")), 2},
        {"edge", createTopologyMeasures(box->GetEdge(0), id, QStringLiteral("e")), 0},
        {"face", createTopologyMeasures(box->GetFace(0), id, QStringLiteral("f")), 3},
        {"null topology", createTopologyMeasures(nullptr, id, QString()), -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.type < 0) {
            EXPECT_TRUE(r.list.isEmpty());
            // Nothing more can be checked for these rows, and front() below needs an element.
            continue;
        }
        ASSERT_EQ(r.list.size(), 1);
        EXPECT_EQ(r.list.front()->type(), r.type);
        // Composites carry the display name; topology never gets one.
        EXPECT_EQ(r.list.front()->name().isEmpty(), r.type == 0 || r.type == 2 || r.type == 3);
    }
    // Objects hold their kernel items.
    const std::size_t before = box->GetUseCount();
    {
        // The inner scope destroys the list before the count is taken again, which shows that the
        // reference is given back.
        const MeasureObjectList held = createItemMeasures(box.get(), id, QString());
        EXPECT_EQ(box->GetUseCount(), before + 1);
    }
    EXPECT_EQ(box->GetUseCount(), before);
}

TEST(MeasureFactories, TopologyCopiesArePlacedAndIndependent)
{
    // A face of a solid inside a moved instance gives a surface copy and a plane placement in
    // model coordinates.
    SPtr<MbSolid> box = Solid(zyn::testkit::MakeBox());
    // The matrix takes (x, y, z) to (100 - y, x, z): a quarter turn about Z followed by the shift
    // along X. Heights stay as they are, so the top face remains at z = 30 with its normal along
    // Z.
    const MbMatrix3D m = Placement(MbVector3D(0, 0, 1), M_PI / 2, MbVector3D(100, 0, 0));
    MbFace* top = FaceAt(*box, gp_Pnt(5, 10, 30));
    ASSERT_NE(top, nullptr);
    auto face = std::dynamic_pointer_cast<SurfaceMeasure>(Topo(top, m));
    ASSERT_TRUE(face && face->placement());
    MbCartPoint3D origin = face->placement()->GetOrigin();
    EXPECT_NEAR(origin.z, 30.0, 1e-9);
    EXPECT_NEAR(face->placement()->GetAxisZ().z, 1.0, 1e-12);
    double u = 0, v = 0;
    MbCartPoint3D centre(100 - 10, 5, 30); // (5, 10, 30) turned a quarter about Z, then moved
    // Projecting the expected centre and evaluating the surface at the parameters found must lead
    // back to the same point, which holds only if the copy has been moved. The parameters u and v
    // are used once more below.
    ASSERT_TRUE(face->surface()->NearPointProjection(centre, u, v, false));
    MbCartPoint3D back;
    face->surface()->PointOn(u, v, back);
    EXPECT_LT(back.DistanceToPoint(centre), 1e-9);
    EXPECT_TRUE(face->sense());

    MbVertex* corner = VertexAt(*box, gp_Pnt(10, 20, 30));
    auto vertex = std::dynamic_pointer_cast<VertexMeasure>(Topo(corner, m));
    ASSERT_TRUE(vertex);
    // The corner (10, 20, 30) goes to (100 - 20, 10, 30).
    EXPECT_LT(vertex->point().DistanceToPoint(MbCartPoint3D(80, 10, 30)), 1e-9);

    // The solid's own geometry is untouched.
    MbCartPoint3D p;
    // GetIndex() counts from one and GetFace() from zero, hence the subtraction. The parameters
    // found on the copy are evaluated on the solid's own surface: a surface shared with the copy
    // would give the moved centre again and the distance would be 0.
    box->GetFace(top->GetIndex() - 1)->GetSurface()->PointOn(u, v, p);
    EXPECT_NEAR(p.z, 30.0, 1e-9);
    EXPECT_GT(p.DistanceToPoint(centre), 1.0);
}

TEST(MeasureComposites, BoxClosedForms)
{
    SPtr<MbSolid> box = Solid(zyn::testkit::MakeBox(), 2.0);
    const MeasureObjectList objects = createItemMeasures(box.get(), MbMatrix3D(), QStringLiteral("Named part"));
    const MeasureResult r = SummaryOf(*objects.front());
    EXPECT_EQ(r.kind, Measure::Summary);
    EXPECT_EQ(r.text(), QStringLiteral("Solid")); // whatever the name
    // 10·20·30 = 6000, and with density 2 the mass is 12000. The area is 2·(200 + 300 + 600) =
    // 2200.
    EXPECT_NEAR(r.value(Volume).toDouble(), 6000.0, 1e-6);
    EXPECT_NEAR(r.value(AreaValue).toDouble(), 2200.0, 1e-6);
    EXPECT_NEAR(r.value(MassValue).toDouble(), 12000.0, 1e-6);
    EXPECT_EQ(r.value(DensityValue).toDouble(), 2.0) << "the density the mass was computed with";
    const MbVector3D c = r.vectorValue(CenterOfMass);
    // The limit is wider than for the scalars' relative error because vectors pass through single
    // precision.
    EXPECT_NEAR(c.x, 5.0, 1e-5);
    EXPECT_NEAR(c.y, 10.0, 1e-5);
    EXPECT_NEAR(c.z, 15.0, 1e-5);
    const MbMatrix3D central = r.matrixValue(CentralInertiaMatrix);
    // About the centre of mass the diagonal is m/12 times the sum of the squares of the other two
    // sides. With m/12 = 1000 this is 1000·(400 + 900) = 1.3e6, 1000·(100 + 900) = 1.0e6 and
    // 1000·(100 + 400) = 0.5e6.
    EXPECT_LT(Rel(central.El(0, 0), 1.3e6), 1e-6);
    EXPECT_LT(Rel(central.El(1, 1), 1.0e6), 1e-6);
    EXPECT_LT(Rel(central.El(2, 2), 0.5e6), 1e-6);
    EXPECT_NEAR(central.El(0, 1), 0.0, 1e-2);
    const MbMatrix3D current = r.matrixValue(InertiaMatrix);
    // About the origin the centre (5, 10, 15) adds 12000·(100 + 225) = 3.9e6 to 1.3e6. Off the
    // diagonal the terms are negative products: -12000·5·10 = -6e5, -12000·10·15 = -1.8e6 and
    // -12000·5·15 = -9e5.
    EXPECT_LT(Rel(current.El(0, 0), 5.2e6), 1e-6);
    EXPECT_LT(Rel(current.El(0, 1), -6e5), 1e-6);
    EXPECT_LT(Rel(current.El(1, 0), -6e5), 1e-6);
    EXPECT_LT(Rel(current.El(1, 2), -1.8e6), 1e-6);
    EXPECT_LT(Rel(current.El(0, 2), -9e5), 1e-6);
    // Principal axes of a box are the world axes, one per row.
    MbMatrix axes;
    r.matrixValue(PrincipalAxes, axes);
    // Neither the order nor the direction of the axes is prescribed here. A largest component of 1
    // together with length 1 leaves room for nothing but a world axis, pointing either way.
    for (std::size_t i = 0; i < 3; ++i) {
        const MbVector3D row = axes.GetRow(i);
        EXPECT_NEAR(std::max({std::fabs(row.x), std::fabs(row.y), std::fabs(row.z)}), 1.0, 1e-6);
        EXPECT_NEAR(row.Length(), 1.0, 1e-6);
    }
    EXPECT_TRUE(r.dimensions.isEmpty());

    // Area and mass alone.
    const MeasureResult area = objects.front()->measure(Measure::Area, nullptr, &kAcc);
    EXPECT_EQ(area.kind, Measure::Area);
    EXPECT_NEAR(area.value(AreaValue).toDouble(), 2200.0, 1e-6);
    // A request for one kind stores that value alone and does not carry the rest of the summary
    // along.
    EXPECT_EQ(area.values.size(), 1);
    const MeasureResult mass = objects.front()->measure(Measure::Mass, nullptr, &kAcc);
    EXPECT_NEAR(mass.value(MassValue).toDouble(), 12000.0, 1e-6);
}

TEST(MeasureComposites, WithoutDensityTheCentreIsTheVolumeCentroid)
{
    // No density attribute: density 0.0, so no mass; the centre must not come out NaN.
    SPtr<MbSolid> box = Solid(zyn::testkit::MakeBox());
    // The list is a temporary that lives to the end of the full expression, so the reference
    // passed on stays valid during the measurement.
    const MeasureResult r = SummaryOf(*createItemMeasures(box.get(), MbMatrix3D(), QString()).front());
    // The mass reads as a plain zero. What tells an unknown mass from a real one is the missing
    // density checked next.
    EXPECT_EQ(r.value(MassValue).toDouble(), 0.0);
    EXPECT_FALSE(r.value(DensityValue).isValid()) << "so the mass is not known";
    EXPECT_NEAR(r.value(Volume).toDouble(), 6000.0, 1e-6);
    // Weighting by mass would divide zero by zero here, so the centre has to come from the volume.
    const MbVector3D c = r.vectorValue(CenterOfMass);
    EXPECT_NEAR(c.x, 5.0, 1e-5);
    EXPECT_NEAR(c.y, 10.0, 1e-5);
    EXPECT_NEAR(c.z, 15.0, 1e-5);
    const MbMatrix3D t = r.matrixValue(InertiaMatrix);
    // The tensor scales with the density, so its entries are exactly zero and need no tolerance.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_EQ(t.El(i, j), 0.0);

    // Mixed: a massless cylinder beside the dense box leaves the centre on the box.
    SPtr<MbSolid> dense = Solid(zyn::testkit::MakeBox(), 2.0);
    SPtr<MbSolid> light = Solid(zyn::testkit::MakeCylinder());
    SPtr<MbAssembly> both(new MbAssembly());
    both->AddItem(*dense);
    both->AddItem(*light);
    const MeasureResult mixed =
        SummaryOf(*createItemMeasures(both.get(), MbMatrix3D(), QStringLiteral("Both")).front());
    EXPECT_EQ(mixed.text(), QStringLiteral("Both"));
    EXPECT_NEAR(mixed.value(MassValue).toDouble(), 12000.0, 1e-6);
    // Volume counts the massless cylinder too: pi·25·10 = 250·pi. Its mass of zero, however, must
    // not pull the centre towards x = 30.
    EXPECT_NEAR(mixed.value(Volume).toDouble(), 6000.0 + 250.0 * M_PI, 1e-6);
    EXPECT_NEAR(mixed.vectorValue(CenterOfMass).x, 5.0, 1e-5);
    EXPECT_FALSE(mixed.value(DensityValue).isValid()) << "one solid without a density: the mass is not known";

    // Two densities: the mean one over the volume.
    SPtr<MbSolid> heavy = Solid(zyn::testkit::MakeBox(), 4.0);
    SPtr<MbAssembly> two(new MbAssembly());
    two->AddItem(*dense);
    // The shift of 100 along X keeps the two boxes apart. Their masses are 12000 and 24000, and
    // 36000 over the volume of 12000 gives the mean density 3.
    two->AddItem(*new MbInstance(*heavy, MbPlacement3D(MbCartPoint3D(100, 0, 0), MbVector3D(0, 0, 1))));
    const MeasureResult pair = SummaryOf(*createItemMeasures(two.get(), MbMatrix3D(), QStringLiteral("Two")).front());
    EXPECT_NEAR(pair.value(DensityValue).toDouble(), 3.0, 1e-9);
}

TEST(MeasureComposites, PlacedAssemblyAgainstOpenCascade)
{
    const Assembly a = MakeAssembly();
    GProp_GProps total;
    double area = 0.0, volume = 0.0;
    // The reference is built from the placed shapes one by one. OpenCASCADE's Mass() means the
    // volume for volume properties and the area for surface properties, and the density enters as
    // the weight given to Add().
    for (const auto& [shape, density] : a.placed) {
        GProp_GProps v, s;
        BRepGProp::VolumeProperties(shape, v);
        BRepGProp::SurfaceProperties(shape, s);
        total.Add(v, density);
        area += s.Mass();
        volume += v.Mass();
    }
    const gp_Pnt g = total.CentreOfMass();
    // OpenCASCADE gives this tensor about the centre of mass, so it is compared with the central
    // one directly and needs a shift for the other.
    const gp_Mat central = total.MatrixOfInertia();
    const double m = total.Mass();
    const double gc[3] = {g.X(), g.Y(), g.Z()};

    SPtr<MbModel> model(new MbModel());
    model->AddItem(*a.assembly);
    // The model holds the same assembly, so both ways of reaching the solids must give the same
    // numbers. Only the names in the texts differ.
    const std::vector<std::pair<const char*, MeasureObjectList>> rows = {
        {"assembly", createItemMeasures(a.assembly.get(), MbMatrix3D(), QStringLiteral("ASM"))},
        {"model", createModelMeasures(model.get(), MbMatrix3D(), QStringLiteral("Model"))},
    };
    for (const auto& [name, objects] : rows) {
        SCOPED_TRACE(name);
        const MeasureResult r = SummaryOf(*objects.front());
        EXPECT_EQ(r.text(), QString::fromLatin1(name) == QStringLiteral("model") ? QStringLiteral("Model")
                                                                                 : QStringLiteral("ASM"));
        EXPECT_LT(Rel(r.value(AreaValue).toDouble(), area), 1e-9);
        EXPECT_LT(Rel(r.value(Volume).toDouble(), volume), 1e-9);
        EXPECT_LT(Rel(r.value(MassValue).toDouble(), m), 1e-9);
        const MbVector3D c = r.vectorValue(CenterOfMass);
        EXPECT_NEAR(c.x, g.X(), 1e-4);
        EXPECT_NEAR(c.y, g.Y(), 1e-4);
        EXPECT_NEAR(c.z, g.Z(), 1e-4);
        const MbMatrix3D cen = r.matrixValue(CentralInertiaMatrix);
        const MbMatrix3D cur = r.matrixValue(InertiaMatrix);
        // The shift is m·(|g|²·δij - gi·gj). For the box in the closed-form test it gives
        // 12000·(350 - 25) = 3.9e6 in the first place. gp_Mat counts from one, hence i + 1 and j +
        // 1. Errors are measured against the first diagonal element, since entries off the
        // diagonal may be close to zero.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Parallel axes: the tensor about the origin of the current coordinates.
                const double shift =
                    m * ((i == j ? gc[0] * gc[0] + gc[1] * gc[1] + gc[2] * gc[2] : 0.0) - gc[i] * gc[j]);
                EXPECT_LT(std::fabs(cen.El(i, j) - central.Value(i + 1, j + 1)),
                          1e-6 * std::fabs(central.Value(1, 1)));
                EXPECT_LT(std::fabs(cur.El(i, j) - (central.Value(i + 1, j + 1) + shift)),
                          1e-6 * std::fabs(cur.El(0, 0)));
            }
        const GProp_PrincipalProps pp = total.PrincipalProperties();
        const gp_Vec axes[3] = {pp.FirstAxisOfInertia(), pp.SecondAxisOfInertia(), pp.ThirdAxisOfInertia()};
        MbMatrix ours;
        r.matrixValue(PrincipalAxes, ours);
        for (std::size_t i = 0; i < 3; ++i) {
            const MbVector3D row = ours.GetRow(i);
            // An axis may point either way, so the absolute value of the dot product is compared.
            // Row i is checked against OpenCASCADE's axis i, which makes the order of the rows
            // part of the check.
            EXPECT_NEAR(std::fabs(row.x * axes[i].X() + row.y * axes[i].Y() + row.z * axes[i].Z()), 1.0, 1e-5);
        }
    }
}

TEST(MeasureComposites, KindsAndAccuracyTheyAnswer)
{
    SPtr<MbSolid> box = Solid(zyn::testkit::MakeBox(), 2.0);
    const auto solid = createItemMeasures(box.get(), MbMatrix3D(), QString()).front();
    // Kinds that a composite does not provide give an empty result, not an error.
    for (int kind : {0, 1, 2, 3, 4, 8, 9, 10})
        EXPECT_TRUE(solid->measure(kind, nullptr, &kAcc).isEmpty()) << kind;
    // These are the kinds a composite does answer: area, mass and summary. The missing accuracy
    // alone makes the results empty.
    for (int kind : {5, 6, 7})
        EXPECT_TRUE(solid->measure(kind, nullptr, nullptr).isEmpty()) << kind;
    // The other object is ignored by composites.
    const auto face = Topo(box->GetFace(0));
    EXPECT_EQ(solid->measure(Measure::Area, face.get(), &kAcc).kind, Measure::Area);
    // Vertices, curves and surfaces never answer a pair with a composite.
    for (int kind : {1, 2})
        EXPECT_TRUE(face->measure(kind, solid.get(), nullptr).isEmpty()) << kind;
}

TEST(MeasureComposites, SharedSubAssembliesBeyondTheBudgetAreRefused)
{
    // Each level holds the previous one twice: 2^depth placements of one box.
    SPtr<MbSolid> box = Solid(zyn::testkit::MakeBox(), 1.0);
    // Replacing level drops one reference to the previous assembly, which lives on through the two
    // instances just made from it.
    const auto build = [&](int depth) {
        SPtr<MbItem> level(box.get());
        for (int d = 0; d < depth; ++d) {
            MbAssembly* next = new MbAssembly();
            next->AddItem(*new MbInstance(*level, MbPlacement3D()));
            next->AddItem(
                *new MbInstance(*level, MbPlacement3D(MbCartPoint3D(0, 0, 40.0 * (d + 1)), MbVector3D(0, 0, 1))));
            level = next;
        }
        return level;
    };
    const SPtr<MbItem> small = build(3);
    const MeasureResult ok = SummaryOf(*createItemMeasures(small.get(), MbMatrix3D(), QStringLiteral("S")).front());
    // Volumes are added per placement, with no regard to overlap. At depth 3 the shifts are 40, 80
    // and 120, so two of the eight boxes coincide at z = 40 + 80 = 120, and the sum is still
    // 8·6000.
    EXPECT_NEAR(ok.value(Volume).toDouble(), 8 * 6000.0, 1e-6);

    // Depth 23 needs only 23 assemblies and 46 instances but stands for 2^23 = 8388608 placements.
    // It is cheap to build and costly to walk. The refusal shows as an empty result, not as a
    // partial sum.
    const SPtr<MbItem> huge = build(23);
    EXPECT_TRUE(SummaryOf(*createItemMeasures(huge.get(), MbMatrix3D(), QStringLiteral("H")).front()).isEmpty());
    SPtr<MbModel> model(new MbModel());
    model->AddItem(*huge);
    EXPECT_TRUE(SummaryOf(*createModelMeasures(model.get(), MbMatrix3D(), QStringLiteral("M")).front()).isEmpty());
}

TEST(MeasureResultRecord, SinglePrecisionStorageAndFallbacks)
{
    // Literal numbers on the right pin the values of the keys, so renumbering them makes the test
    // fail.
    EXPECT_EQ(mainValueKey(Measure::Diameter), 12);
    EXPECT_EQ(mainValueKey(Measure::Area), 3);
    EXPECT_EQ(mainValueKey(Measure::Mass), 1);
    for (int kind : {0, 1, 2, 4, 7, 8, 9})
        EXPECT_EQ(mainValueKey(kind), 0) << kind;

    MeasureResult r(Measure::Distance, Main, 1.0 / 3.0);
    EXPECT_EQ(r.value(Main).toDouble(), 1.0 / 3.0); // scalars stay double
    r.setValue(Main, 2.5);
    // Setting a key that is already present replaces its value and adds no second entry.
    EXPECT_EQ(r.values.size(), 1);
    EXPECT_EQ(r.value(Main).toDouble(), 2.5);

    // None of the three coordinates can be represented exactly in single precision, so the
    // narrowing shows in each of them.
    const MbCartPoint3D p(1.0 / 3.0, 123456.789, -1e-7);
    r.setPoint(CenterOfMass, p);
    const MbVector3D back = r.vectorValue(CenterOfMass);
    EXPECT_EQ(back.x, double(float(p.x)));
    EXPECT_EQ(back.y, double(float(p.y)));
    EXPECT_EQ(back.z, double(float(p.z)));
    // Makes sure that the precision is really lost; otherwise the three checks above would prove
    // little.
    EXPECT_NE(back.x, p.x);

    MbMatrix m;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            m.SetEl(i, j, 10.0 * i + j + 1.0 / 7.0);
    // All nine elements differ, so swapped rows and columns would show: El(0, 1) is about 1.14 and
    // El(1, 0) about 10.14.
    r.setMatrix(InertiaMatrix, m);
    const QMatrix4x4 q = r.value(InertiaMatrix).value<QMatrix4x4>();
    const MbMatrix3D full = r.matrixValue(InertiaMatrix);
    MbMatrix block;
    r.matrixValue(InertiaMatrix, block);
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            // The kernel's 3 by 3 block is widened to single precision in a 4 by 4 matrix, and the
            // added row and column are those of the identity.
            const double expected = i < 3 && j < 3 ? double(float(m.El(i, j))) : (i == j ? 1.0 : 0.0);
            EXPECT_EQ(double(q(int(i), int(j))), expected) << i << j; // row i is the kernel's row i
            EXPECT_EQ(full.El(i, j), expected) << i << j;
            if (i < 3 && j < 3) {
                EXPECT_EQ(block.El(i, j), expected);
            }
        }

    // Absent keys and values Qt cannot convert.
    EXPECT_FALSE(r.value(MaxDistance).isValid());
    // An absent key reads as a zero vector, or as a matrix that IsSingle() accepts. Whether a
    // value exists at all can be told from value().isValid() alone.
    EXPECT_TRUE(r.vectorValue(MaxDistance).IsZero(0.0));
    EXPECT_TRUE(r.matrixValue(PrincipalAxes).IsSingle(0.0));
    // Written straight into the map, because the setters would not store a value of a foreign
    // type.
    r.values.insert(PrincipalAxes, QVariant(QStringLiteral("text")));
    EXPECT_TRUE(r.matrixValue(PrincipalAxes).IsSingle(0.0));
    EXPECT_TRUE(r.vectorValue(Main).IsZero(0.0)); // a double is no vector
    // Whether the first three components come through depends on Qt's own conversions, so the
    // expectation asks canConvert() instead of fixing an answer.
    const QVariant other = QVariant::fromValue(QVector4D(1, 2, 3, 4));
    r.values.insert(MaxDistance, other);
    EXPECT_EQ(r.vectorValue(MaxDistance).IsZero(0.0), !other.canConvert<QVector3D>()); // as Qt converts

    // Copies share their dimension items; the last copy frees them.
    MeasureResult withDim;
    withDim.addDimension(new MbLinearDimension(MbCartPoint3D(), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0)));
    const MeasureResult copy = withDim;
    // Equal addresses show that the copy refers to the same item and did not clone it.
    EXPECT_EQ(copy.dimensions.front().get(), withDim.dimensions.front().get());
    EXPECT_EQ(copy.dimensions.front()->IsA(), st_LinearDimension);
    EXPECT_TRUE(MeasureResult().isEmpty());
}

// Result lists of a selection: which measurements apply, in which order, totals and their
// texts, single objects, the stop flag and two threads at once.
#include "measure_fixtures.h"

#include "zyn/curves.h"
#include "zyn/dimensions.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepGProp.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace Measure;
using namespace mtest;

namespace {

// Each accessor builds a new object from the three member solids and looks the edge, face or
// vertex up by a point lying on it. The box spans 10 by 20 by 30 from the origin, so (5, 0, 0) is
// the middle of its edge along X and (5, 10, 30) the middle of its top face.
struct Selection {
    using ObjectPtr = std::shared_ptr<AbsMeasureObject>;

    // The second argument is the density. The cylinder and the frustum go without one, as lengths,
    // areas and radii do not need it.
    SPtr<MbSolid> box = Solid(zyn::testkit::MakeBox(), 2.0);
    SPtr<MbSolid> cylinder = Solid(zyn::testkit::MakeCylinder());
    SPtr<MbSolid> frustum = Solid(zyn::testkit::MakeFrustum());

    // The name given here does not reach the expected texts: a solid is listed as "Solid", not as
    // "B".
    MeasureObjectList solid() const { return createItemMeasures(box.get(), MbMatrix3D(), QStringLiteral("B")); }
    ObjectPtr straight() const { return Topo(EdgeAt(*box, gp_Pnt(5, 0, 0))); }
    ObjectPtr straight2() const { return Topo(EdgeAt(*box, gp_Pnt(0, 10, 0))); }
    ObjectPtr circle() const { return Topo(EdgeAt(*cylinder, gp_Pnt(30, 5, 10))); }
    ObjectPtr planar() const { return Topo(FaceAt(*box, gp_Pnt(5, 10, 30))); }
    ObjectPtr planar2() const { return Topo(FaceAt(*box, gp_Pnt(5, 10, 0))); }
    ObjectPtr planar3() const { return Topo(FaceAt(*box, gp_Pnt(10, 10, 15))); }
    ObjectPtr cylindrical() const { return Topo(FaceAt(*cylinder, gp_Pnt(30, 5, 5))); }
    // Found by not being planar instead of by a point on it. If no such face existed, the null
    // pointer would go into the list unfiltered.
    ObjectPtr conical() const
    {
        for (std::size_t i = 0; i < frustum->GetFacesCount(); ++i)
            if (!frustum->GetFace(i)->IsPlanar())
                return Topo(frustum->GetFace(i));
        return nullptr;
    }
    ObjectPtr vertex() const { return Topo(VertexAt(*box, gp_Pnt(10, 20, 30))); }
};

MeasureObjectList List(std::initializer_list<std::shared_ptr<AbsMeasureObject>> objects)
{
    MeasureObjectList l;
    for (const auto& o : objects)
        l.append(o);
    return l;
}

// "kind:text" per result, in order.
QStringList Shape(const MeasureResultList& results)
{
    // Comparing these strings checks the number of results, their order, their kinds and their
    // texts at once. The measured values are left to the next test.
    QStringList out;
    for (const MeasureResult& r : results)
        out.append(QString::number(r.kind) + QLatin1Char(':') + r.text());
    return out;
}

} // namespace

TEST(MeasureLists, WhatASelectionGives)
{
    const Selection s;
    const MeasureObjectList solidAndFaces = s.solid() + List({s.planar(), s.planar2()});
    struct Row {
        const char* name;
        MeasureObjectList objects;
        // 0 asks for whatever applies to the selection; another number keeps results of that kind
        // alone.
        int filter;
        // Null stands for no accuracy. Solids then drop out of the area and mass totals, while
        // faces still count.
        const double* accuracy;
        QStringList expected;
    };
    // A total comes first and its text counts the objects by name, as in "Solid(1) Surface(2)". A
    // single curved edge or face adds its radius (4). Exactly two vertices, edges or faces can add
    // a distance (2) and an angle (1), so three faces give a total alone. Summaries (7) are not
    // added up: two solids around a face give two of them and the face is passed over.
    const Row rows[] = {
        {"one straight edge", List({s.straight()}), 0, &kAcc, {"8:Curve(1)"}},
        {"one circular edge", List({s.circle()}), 0, &kAcc, {"8:Curve(1)", "4:Curve"}},
        {"one planar face", List({s.planar()}), 0, &kAcc, {"5:Surface(1)"}},
        {"one cylindrical face", List({s.cylindrical()}), 0, &kAcc, {"5:Surface(1)", "4:Surface"}},
        {"one conical face", List({s.conical()}), 0, &kAcc, {"5:Surface(1)", "4:Surface"}},
        {"one vertex", List({s.vertex()}), 0, &kAcc, {"9:point"}},
        {"two edges",
         List({s.straight(), s.straight2()}),
         0,
         &kAcc,
         {"8:Curve(2)", "2:curve to curve", "1:curve to curve"}},
        {"vertex and edge", List({s.vertex(), s.straight()}), 0, &kAcc, {"2:curve to point"}},
        {"three faces", List({s.planar(), s.planar2(), s.planar3()}), 0, &kAcc, {"5:Surface(3)"}},
        {"face and vertex", List({s.planar(), s.vertex()}), 0, &kAcc, {"2:surface to vertex"}},
        {"solid and two faces", solidAndFaces, 0, &kAcc, {"5:Solid(1) Surface(2)", "6:Solid(1)"}},
        {"solid and two faces, no accuracy", solidAndFaces, 0, nullptr, {"5:Surface(2)"}},
        {"one solid", s.solid(), 0, &kAcc, {"5:Solid(1)", "6:Solid(1)"}},
        {"summaries only", s.solid() + List({s.planar()}) + s.solid(), 7, &kAcc, {"7:Solid", "7:Solid"}},
        {"distance only", List({s.planar(), s.planar2()}), 2, &kAcc, {"2:surface to surface"}},
        {"angle only", List({s.planar(), s.planar3()}), 1, &kAcc, {"1:surface to surface"}},
        {"radius only", List({s.cylindrical()}), 4, &kAcc, {"4:Surface"}},
        {"area of a vertex", List({s.vertex()}), 5, &kAcc, {}},
        {"nothing selected", MeasureObjectList(), 0, &kAcc, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Shape(computeResults(r.objects, r.filter, r.accuracy)), r.expected);
    }
}

TEST(MeasureLists, TotalsAndSingleValues)
{
    const Selection s;
    // Two edges: the summed length of both.
    const MeasureResultList edges = computeResults(List({s.straight(), s.straight2()}), 0, &kAcc);
    // The length total is the first result of the pair, ahead of distance and angle. The two box
    // edges run along X and Y and are 10 and 20 long.
    EXPECT_NEAR(edges.front().value(Main).toDouble(), 10.0 + 20.0, 1e-9);

    // Lengths and areas against OpenCASCADE.
    const TopoDS_Edge circleEdge =
        TopoDS::Edge(PlacedShape(*s.cylinder, *EdgeAt(*s.cylinder, gp_Pnt(30, 5, 10)), MbMatrix3D::identity));
    BRepAdaptor_Curve c(circleEdge);
    const MeasureResultList circle = computeResults(List({s.circle()}), 0, &kAcc);
    // Checked twice, against OpenCASCADE and against the closed form 2·pi·5 = 10·pi, so a wrong
    // edge picked for both sides would still be noticed.
    EXPECT_NEAR(circle.at(0).value(Main).toDouble(), GCPnts_AbscissaPoint::Length(c), 1e-9);
    EXPECT_NEAR(circle.at(0).value(Main).toDouble(), 10.0 * M_PI, 1e-9);
    EXPECT_NEAR(circle.at(1).value(Main).toDouble(), 5.0, 1e-12);
    EXPECT_NEAR(circle.at(1).value(DiameterValue).toDouble(), 10.0, 1e-12);
    // The assertion ends the test here when the list is empty, because front() below needs an
    // element.
    ASSERT_EQ(circle.at(1).dimensions.size(), 1);
    EXPECT_EQ(circle.at(1).dimensions.front()->IsA(), st_RadialDimension);
    EXPECT_NEAR(static_cast<const MbRadialDimension&>(*circle.at(1).dimensions.front()).GetRadius(), 5.0, 1e-9);

    const MeasureResultList cylinder = computeResults(List({s.cylindrical()}), 0, &kAcc);
    GProp_GProps props;
    BRepGProp::SurfaceProperties(
        PlacedShape(*s.cylinder, *FaceAt(*s.cylinder, gp_Pnt(30, 5, 5)), MbMatrix3D::identity), props);
    EXPECT_NEAR(cylinder.at(0).value(AreaValue).toDouble(), props.Mass(), 1e-9);
    // The side of a cylinder of radius 5 and height 10: 2·pi·5·10 = 100·pi.
    EXPECT_NEAR(cylinder.at(0).value(AreaValue).toDouble(), 100.0 * M_PI, 1e-9);
    EXPECT_NEAR(cylinder.at(1).value(Main).toDouble(), 5.0, 1e-9);
    EXPECT_NEAR(cylinder.at(1).value(DiameterValue).toDouble(), 10.0, 1e-9);
    // A constant radius is stored under Main. The minimum and maximum keys are filled for a
    // varying radius, as the cone below shows.
    EXPECT_FALSE(cylinder.at(1).value(RadiusMin).isValid());

    const MeasureResultList cone = computeResults(List({s.conical()}), 0, &kAcc);
    const MeasureResult& radius = cone.at(1);
    // A cone has no single radius, so Main stays unset and the limits 2 and 6 are given instead.
    // The diameter follows the larger one, 2·6 = 12, and so does the dimension, which spans 6.
    EXPECT_FALSE(radius.value(Main).isValid());
    EXPECT_NEAR(radius.value(RadiusMin).toDouble(), 2.0, 1e-9);
    EXPECT_NEAR(radius.value(RadiusMax).toDouble(), 6.0, 1e-9);
    EXPECT_NEAR(radius.value(DiameterValue).toDouble(), 12.0, 1e-9);
    ASSERT_EQ(radius.dimensions.size(), 1);
    EXPECT_NEAR(
        radius.dimensions.front()->GetFirstPoint().DistanceToPoint(radius.dimensions.front()->GetSecondPoint()),
        6.0, 1e-9);

    // The trimmed face's area, not the plane's.
    const MeasureResultList top = computeResults(List({s.planar()}), 0, &kAcc);
    EXPECT_NEAR(top.front().value(AreaValue).toDouble(), 200.0, 1e-9);

    const MeasureResultList point = computeResults(List({s.vertex()}), 0, &kAcc);
    const MbVector3D p = point.front().vectorValue(CenterOfMass);
    // Exact comparison works although vectors are stored in single precision, since 10 and 30 are
    // representable there.
    EXPECT_EQ(p.x, 10.0);
    EXPECT_EQ(p.z, 30.0);
    EXPECT_TRUE(point.front().dimensions.isEmpty());

    // Texts are ordered as QString orders them and written as "%1(%2)" in one pass.
    auto strange = createItemMeasures(s.box.get(), MbMatrix3D(), QString());
    // The empty name makes no difference to the text, which is "Solid" for a solid.
    SPtr<MbAssembly> asm1(new MbAssembly());
    asm1->AddItem(*s.box);
    // The name "%2 a" catches a text built in two passes: the first would give "%2 a(%2)", and the
    // second would then replace both marks and yield "1 a(1)".
    const MeasureObjectList named = createItemMeasures(asm1.get(), MbMatrix3D(), QStringLiteral("%2 a")) +
                                    createItemMeasures(asm1.get(), MbMatrix3D(), QStringLiteral("Z")) + strange;
    const MeasureResultList totals = computeResults(named, 5, &kAcc);
    ASSERT_EQ(totals.size(), 1);
    // The input order was "%2 a", "Z", "Solid". By character code '%' comes before 'S' and 'S'
    // before 'Z', so the last two change places.
    EXPECT_EQ(totals.front().text(), QStringLiteral("%2 a(1) Solid(1) Z(1)"));
    // All three objects contain the same box, and its area 2·(200 + 300 + 600) = 2200 counts once
    // for each of them.
    EXPECT_NEAR(totals.front().value(AreaValue).toDouble(), 3 * 2200.0, 1e-6);
}

TEST(MeasureLists, StopFlagEndsTheList)
{
    const Selection s;
    std::atomic<bool> stop{true};
    // The flag is up before the call, so not even the first summary may appear. The same call with
    // the flag down gives both, which shows that the flag emptied the list.
    EXPECT_TRUE(computeResults(s.solid() + s.solid(), 7, &kAcc, &stop).isEmpty());
    stop = false;
    EXPECT_EQ(computeResults(s.solid() + s.solid(), 7, &kAcc, &stop).size(), 2);
}

TEST(MeasureLists, TwoThreadsOnOneModel)
{
    const Assembly a = MakeAssembly();
    SPtr<MbModel> model(new MbModel());
    model->AddItem(*a.assembly);
    // Both composites reach the same assembly, one through the model and one directly, so the
    // threads work on shared kernel items.
    const MeasureObjectList summary = createModelMeasures(model.get(), MbMatrix3D(), QStringLiteral("M")) +
                                      createItemMeasures(a.assembly.get(), MbMatrix3D(), QStringLiteral("A"));
    const MbMatrix3D turned = Placement(MbVector3D(0, 0, 1), M_PI / 2, MbVector3D(0, 50, 0));
    const MeasureObjectList pair =
        List({Topo(FaceAt(*a.box, gp_Pnt(5, 10, 30)), turned), Topo(FaceAt(*a.cylinder, gp_Pnt(30, 5, 5)))});
    const MeasureResultList expectSummary = computeResults(summary, 7, &kAcc);
    const MeasureResultList expectPair = computeResults(pair, 0, &kAcc);
    ASSERT_EQ(expectSummary.size(), 2);
    // A total followed by two pair results. The comparison at the end of the test reads the middle
    // one through at(1).
    ASSERT_EQ(expectPair.size(), 3);

    // The measured objects are shared between the threads, while the result lists belong to one
    // thread each. Repeating the work makes it likelier that the two overlap.
    const auto run = [&](MeasureResultList* s, MeasureResultList* p) {
        for (int i = 0; i < 3; ++i) {
            *s = computeResults(summary, 7, &kAcc);
            *p = computeResults(pair, 0, &kAcc);
        }
    };
    MeasureResultList s1, p1, s2, p2;
    std::thread t1(run, &s1, &p1), t2(run, &s2, &p2);
    // The lists may be read only after both joins, which order the threads' writes before the
    // comparisons below.
    t1.join();
    t2.join();
    for (const MeasureResultList* s : {&s1, &s2}) {
        ASSERT_EQ(s->size(), 2);
        // Compared for equality without a tolerance: the same input must give the same double,
        // whether computed alone or beside another thread.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(s->at(i).value(MassValue).toDouble(), expectSummary.at(i).value(MassValue).toDouble());
    }
    for (const MeasureResultList* p : {&p1, &p2}) {
        ASSERT_EQ(p->size(), 3);
        EXPECT_EQ(p->at(1).value(Main).toDouble(), expectPair.at(1).value(Main).toDouble());
    }
}

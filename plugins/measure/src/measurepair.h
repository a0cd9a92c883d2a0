// Pair computations of vertices, curves and surfaces, and the helpers their dimensions use.
// Each fills a fresh record and answers false when a kernel query the record rests on failed
// or gave a non-finite value.
#pragma once

#include "zyn/values3d.h"

class MbCurve3D;
class MbPlacement3D;
class MbSpaceItem;
class MbSurface;

namespace Measure {

struct MeasureGeometry {
    MbCartPoint3D nearFirst;
    MbCartPoint3D nearSecond;
    MbCartPoint3D axisFirst;
    MbCartPoint3D axisSecond;
    MbCartPoint3D dimensionPoint;
    MbCartPoint3D angleVertex;
    MbCartPoint3D angleArm1;
    MbCartPoint3D angleArm2;
    double minDistance = 0.0;
    double axisDistance = 0.0;
    double angle = 0.0;
    bool angleValid = false;
    // The arm points were set (a surface pair whose surfaces yield no placement has none).
    bool armsValid = false;
};

bool measurePointPoint(const MbCartPoint3D& first, const MbCartPoint3D& second, MeasureGeometry& g);
bool measurePointCurve(const MbCartPoint3D& point, const MbCurve3D& curve, MeasureGeometry& g);
bool measureCurveCurve(const MbCurve3D& first, const MbCurve3D& second, MeasureGeometry& g);
bool measurePointSurface(const MbCartPoint3D& point, const MbSurface& surface, MeasureGeometry& g);
bool measureCurveSurface(const MbCurve3D& curve, const MbSurface& surface, const MbPlacement3D* placement,
                         MeasureGeometry& g);
// Without angle arms the distance alone is wanted: the arms' projection test is skipped.
bool measureSurfaceSurface(const MbSurface& first, bool firstSense, const MbSurface& second, bool secondSense,
                           MeasureGeometry& g, bool angleArms = true);

// The tolerance of parallel and square directions for two items of this size.
double angularTolerance(const MbSpaceItem& a, const MbSpaceItem& b);
// The third point fixing the plane of a linear dimension from p to q.
MbCartPoint3D dimensionPlanePoint(const MbCartPoint3D& p, const MbCartPoint3D& q);
// The third point of a linear dimension ending at q on the curve: along the curve from q.
MbCartPoint3D curveDimensionPoint(const MbCurve3D& curve, const MbCartPoint3D& q);

} // namespace Measure

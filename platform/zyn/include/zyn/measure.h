// Closed-form queries on lines, planes and triangles.
#pragma once

#include <cstddef>
#include <vector>

#include "zyn/surfaces.h"

// Whether the infinite line origin + t·axis meets the triangle (a, b, c), and at which t.
// Hits within tol of an edge or vertex count. A degenerate triangle or a line parallel to its
// plane never hits.
ZYN_API bool LineTriangleIntersect(const MbFloatPoint3D& a, const MbFloatPoint3D& b, const MbFloatPoint3D& c,
                                   const MbFloatAxis3D& axis, float tol, float& t);

// Parameters of the nearest points of two infinite lines and their distance. For parallel
// lines (no single nearest pair) t1 = 0, t2 is the projection of that point, and false is
// answered; the distance is still right.
ZYN_API bool LineLineNearestPoints(const MbLine3D& line1, const MbLine3D& line2, double& t1, double& t2,
                                   double& dist);

// Nearest points of an infinite line and a plane: where the line crosses it (distance 0), or,
// for a parallel line, t = 0 and its foot on the plane (false answered, distance kept).
ZYN_API bool LinePlaneNearestPoints(const MbLine3D& line, const MbPlane& plane, double& t, double& u, double& v,
                                    double& dist);

// Intersections of two curves, as parameter pairs. Straight curves are taken as infinite
// lines: one point when they meet within tol, none when parallel or skew. Other kinds of
// curve are not handled here and give none.
ZYN_API std::size_t CurveCurveIntersection(const MbCurve3D& curve1, const MbCurve3D& curve2, double tol,
                                           std::vector<double>& params1, std::vector<double>& params2);

class MbAxis3D;

// Nearest points of two curves: parameters t1, t2 and their distance. Without ext a curve stays
// within its range; with ext a straight curve counts as its infinite line (other kinds of curve
// cannot be extended and stay bounded). False when the points could not be found.
ZYN_API bool NearestPoints(const MbCurve3D& curve1, bool ext1, const MbCurve3D& curve2, bool ext2, double& t1,
                           double& t2, double& dist);

// Nearest points of a surface and a curve: the surface's (u, v), the curve's t and their
// distance. A face's surface stays within the face (ext is for unbounded planes only); ext
// extends a straight curve to its infinite line.
ZYN_API bool NearestPoints(const MbSurface& surface, bool extSurface, const MbCurve3D& curve, bool extCurve,
                           double& u, double& v, double& t, double& dist);

// The point of a surface nearest to p (a face's surface: within the face, its boundary included).
ZYN_API bool NearestPoints(const MbSurface& surface, const MbCartPoint3D& p, double& u, double& v, double& dist);

// Directions, axes and the angle of two surfaces. A planar surface's direction is its normal, a
// surface of revolution's its axis (axis1/axis2 with hasAxis1/hasAxis2). The angle lies between
// the two directions, 0 to pi, and snaps to 0 or pi within `tolerance`. With two axes, point1
// and point2 end the shortest segment between the axis lines (any such segment for parallel
// axes) and axisDistance is its length; otherwise both points are the origin and the distance 0.
// The senses are those of the faces the surfaces were copied from: the copies already face
// outward, so they are not applied again. False when either surface has no direction (angle 0).
ZYN_API bool SurfAxesDistAngle(const MbSurface& surface1, bool sense1, const MbSurface& surface2, bool sense2,
                               double tolerance, MbAxis3D& axis1, bool& hasAxis1, MbAxis3D& axis2, bool& hasAxis2,
                               MbCartPoint3D& point1, MbCartPoint3D& point2, double& angle, double& axisDistance);

// Area of a surface: a face's surface within its boundary (trimmed). Unbounded surfaces give 0.
// The accuracy is accepted; analytic and B-spline faces are integrated to full precision.
ZYN_API double CalculateArea(const MbSurface& surface, double accuracy);

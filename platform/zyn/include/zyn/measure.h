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

// What the VRML reader's items hold, measured in world coordinates.
#pragma once

#include "vrml/vrml_reader.h"

#include "zyn/attribute_kinds.h"
#include "zyn/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace zyn::test {

// Facts() fills one of these per item and Triangles() and Area() sum them over a scene. The
// defaults are what an item that is not a mesh keeps: zero counts and an inverted box, with m_lo
// above m_hi.
struct MeshFacts {
    std::string m_name;
    bool m_hasColour = false;
    // Copied from the item even when m_hasColour is false, so check the flag first; PrintTo does.
    std::uint32_t m_colour = 0;
    float m_opacity = 1.0f;
    std::size_t m_points = 0;
    std::size_t m_triangles = 0;
    double m_area = 0.0;
    double m_volume = 0.0; // signed: positive for a closed mesh whose triangles face outwards
    // Starts at the largest double, and m_hi at its negative, so the first point replaces both.
    double m_lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                      std::numeric_limits<double>::max()};
    double m_hi[3] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                      -std::numeric_limits<double>::max()};
    // Grids without a colour are left out, so an index here is not a grid number; it does match
    // the same index in m_gridLowX.
    std::vector<std::uint32_t> m_gridColours; // grids with a colour of their own, in order
    std::vector<double> m_gridLowX;           // smallest x of each such grid
};

inline MeshFacts Facts(const MbItem& item)
{
    MeshFacts f;
    std::vector<MbAttribute*> infos;
    item.GetAttributes(infos, at_ProductInfo, at_ProductInfo);
    for (MbAttribute* a : infos) {
        std::wstring id, name, description;
        static_cast<MbProductInfo*>(a)->GetData(id, name, description);
        // Narrows character by character, which keeps ASCII names only. With several product infos
        // the last one wins.
        f.m_name.assign(name.begin(), name.end());
    }
    f.m_hasColour = item.HasColor();
    f.m_colour = item.GetColor();
    if (const auto* v = dynamic_cast<const MbVisualAttribute*>(item.GetSimpleAttribute(at_Visual)))
        f.m_opacity = v->GetOpacity();
    const MbMesh* mesh = dynamic_cast<const MbMesh*>(&item);
    // Name, colour and opacity are already set here, so other kinds of item still report those.
    if (!mesh)
        return f;
    for (std::size_t g = 0; g < mesh->GridsCount(); ++g) {
        const MbGrid& grid = *mesh->GetGrid(g);
        const auto& p = grid.Points();
        // Points are counted per grid, so a corner shared by two grids counts twice. Points that
        // no triangle uses still widen the box.
        f.m_points += p.size();
        double lowX = std::numeric_limits<double>::max();
        for (const MbFloatPoint3D& q : p) {
            const double c[3] = {q.x, q.y, q.z};
            for (int k = 0; k < 3; ++k) {
                f.m_lo[k] = std::min(f.m_lo[k], c[k]);
                f.m_hi[k] = std::max(f.m_hi[k], c[k]);
            }
            lowX = std::min(lowX, c[0]);
        }
        for (std::size_t t = 0; t < grid.TrianglesCount(); ++t) {
            std::uint32_t i0, i1, i2;
            // A triangle whose indices cannot be had is left out of the count, area and volume
            // alike.
            if (!grid.GetTriangleIndex(t, i0, i1, i2))
                continue;
            const MbFloatPoint3D& a = p[i0];
            const MbFloatPoint3D& b = p[i1];
            const MbFloatPoint3D& c = p[i2];
            // Widened to double before subtracting, so the edges are not rounded to float.
            const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
            const double v[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            // Half the length of the cross product: for (0,0,0), (1,0,0), (1,1,0) n is (0,0,1) and
            // the area 0.5.
            f.m_area += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2.0;
            // Signed volume of the tetrahedron from the origin to the triangle, a·(b×c)/6. Over a
            // closed mesh the parts outside cancel; an open mesh gives a sum that depends on where
            // it lies.
            f.m_volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                           double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                           double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                          6.0;
            ++f.m_triangles;
        }
        if (grid.HasColor()) {
            f.m_gridColours.push_back(grid.GetColor());
            f.m_gridLowX.push_back(lowX);
        }
    }
    return f;
}

// One entry per item, in the reader's order, so tests can index the result like m_items.
inline std::vector<MeshFacts> Facts(const zyn::detail::VrmlReadResult& r)
{
    std::vector<MeshFacts> out;
    for (const SPtr<MbItem>& item : r.m_items)
        out.push_back(Facts(*item));
    return out;
}

inline std::size_t Triangles(const std::vector<MeshFacts>& facts)
{
    std::size_t n = 0;
    for (const MeshFacts& f : facts)
        n += f.m_triangles;
    return n;
}

inline double Area(const std::vector<MeshFacts>& facts)
{
    double a = 0.0;
    for (const MeshFacts& f : facts)
        a += f.m_area;
    return a;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MeshFacts.
inline void PrintTo(const MeshFacts& f, std::ostream* os)
{
    *os << "mesh '" << f.m_name << "' " << f.m_triangles << " triangles, area " << f.m_area << ", volume "
        << f.m_volume << ", box (" << f.m_lo[0] << ' ' << f.m_lo[1] << ' ' << f.m_lo[2] << ")-(" << f.m_hi[0] << ' '
        << f.m_hi[1] << ' ' << f.m_hi[2] << ")";
    if (f.m_hasColour)
        *os << ", colour 0x" << std::hex << f.m_colour << std::dec;
}

// The header and a unit square in z = 0 (two triangles), for building scenes.
inline const char* kHeader = "#VRML V2.0 utf8\n";
inline const char* kSquare =
    "IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } coordIndex [0 1 2 3 -1] }";
// The unit cube, faces counter-clockwise seen from outside.
inline const char* kCubePoints =
    "coord Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1] }";
// Goes with kCubePoints inside one IndexedFaceSet; each -1 ends a face.
inline const char* kCubeFaces =
    "coordIndex [0 3 2 1 -1, 4 5 6 7 -1, 0 1 5 4 -1, 3 7 6 2 -1, 0 4 7 3 -1, 1 2 6 5 -1]";
// The same six faces with each index list backwards: the area stays 6, while the signed volume
// turns from 1 to -1 if the winding is kept.
inline const char* kCubeFacesReversed =
    "coordIndex [1 2 3 0 -1, 7 6 5 4 -1, 4 5 1 0 -1, 2 6 7 3 -1, 3 7 4 0 -1, 5 6 2 1 -1]";

} // namespace zyn::test

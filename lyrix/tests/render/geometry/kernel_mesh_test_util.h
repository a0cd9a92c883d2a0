#pragma once

#include <zyn/mesh.h>

namespace LYR::test {

// `count` points along x, alternating y between 0 and 1, at height z, each with normal +z.
inline void AddGridPoints(MbGrid& grid, int count, float z)
{
    for (int i = 0; i < count; ++i) {
        MbFloatPoint3D p;
        p.x = static_cast<float>(i);
        p.y = static_cast<float>(i % 2);
        p.z = z;
        MbFloatVector3D n;
        n.z = 1.0f;
        grid.AddPoint(p, n);
    }
}

} // namespace LYR::test

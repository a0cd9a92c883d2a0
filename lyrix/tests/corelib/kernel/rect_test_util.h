#pragma once

// Rectangles from their four edges, as the geometry and region tests write them.

#include "corelib/kernel/lyr_geometry.h"

namespace LYR::test {

inline IntRect Coords(int l, int t, int r, int b)
{
    return IntRect(IntPoint(l, t), IntPoint(r, b));
}

} // namespace LYR::test

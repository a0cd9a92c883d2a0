#pragma once

#include "render/geometry/lyr_dimensiongeometry.h"
#include "render/geometry/lyr_meshgeometry_p.h"

namespace LYR {

class LYR_API DimensionGeometryPrivate : public MeshGeometryPrivate
{
public:
    DimensionGeometryPrivate() = default;

    DimensionGeometry::TextOrientation m_orientation = DimensionGeometry::Readable;
    DimensionGeometry::TextHPosition m_hPosition = DimensionGeometry::Automatic;
    DimensionGeometry::TextVPosition m_vPosition = DimensionGeometry::OnLine;
};

} // namespace LYR

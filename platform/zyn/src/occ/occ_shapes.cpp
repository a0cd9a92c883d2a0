/*
 * Forwards the public zyn::occ calls to the private helpers and to the shape data behind a solid,
 * so that callers can work with OCCT types directly.
 */
#include "zyn/occ_shapes.h"

#include "occ/occ_common.h"
#include "occ/solid_impl.h"
#include "zyn/matrix.h"

namespace zyn::occ {

void Init()
{
    detail::EnsureInit();
}

MbSolid* MakeSolid(const TopoDS_Shape& shape)
{
    return detail::MakeSolid(shape);
}

const TopoDS_Shape& ShapeOf(const MbSolid& solid)
{
    return solid.Impl().Shape();
}

TopoDS_Shape FaceOf(const MbSolid& solid, std::size_t index)
{
    // The public index is 0-based and the map 1-based: index 0 reads faces(1). An index past the
    // end gives a null shape.
    const TopTools_IndexedMapOfShape& faces = solid.Impl().m_data->Faces();
    if (index >= static_cast<std::size_t>(faces.Extent()))
        return TopoDS_Shape();
    return faces(static_cast<int>(index) + 1);
}

bool ToTrsf(const MbMatrix3D& matrix, gp_Trsf& trsf)
{
    return detail::RowsToTrsf(matrix.GetData(), trsf);
}

} // namespace zyn::occ

// Shapes handed between OpenCASCADE and the kernel, for programs that use OpenCASCADE beside it
// (benchmarks that set the two side by side on the same shapes). Reached through the target
// zyn_occ, which brings OpenCASCADE's headers; the rest of the kernel's interface needs none.
#pragma once

#include "zyn/zyn_export.h"

#include <TopoDS_Shape.hxx>
#include <gp_Trsf.hxx>

#include <cstddef>

class MbSolid;
class MbMatrix3D;

namespace zyn::occ {

// Sets OpenCASCADE up once per process (messages, error handler), as the kernel does before its
// own first use; for a program that calls OpenCASCADE before the kernel.
ZYN_API void Init();

// A new solid over a solid, an open shell or a compound of them; the caller takes the reference.
ZYN_API MbSolid* MakeSolid(const TopoDS_Shape& shape);

// The shape behind a solid, in the solid's own frame.
ZYN_API const TopoDS_Shape& ShapeOf(const MbSolid& solid);

// The face that `solid.GetFace(index)` names, as a shape in the solid's frame; a null shape when
// there is no such face.
ZYN_API TopoDS_Shape FaceOf(const MbSolid& solid, std::size_t index);

// A placement matrix (row vectors, translation last) as a transformation; false when it is no
// rigid motion with a uniform scale.
ZYN_API bool ToTrsf(const MbMatrix3D& matrix, gp_Trsf& trsf);

} // namespace zyn::occ

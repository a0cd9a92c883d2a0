#pragma once

// The producer a representation hands to the engine: run on a pool thread, it rebuilds the
// representation's geometry or makes a kernel mesh for it. A builder is never changed once
// handed over; new parameters mean a new builder, compared with the current one by IsEqual.

#include "corelib/lyr_export.h"

#include <cstdint>

class MbItem;

namespace LYR {

class Geometry;

// The kind of a mesh index list.
enum TypeTriangulation : std::int32_t {
    Triangles = 0,
    TriangleStrip = 1,
    TriangleFan = 2,
};

class LYR_API GeometryBuilder
{
public:
    GeometryBuilder() = default;
    GeometryBuilder(const GeometryBuilder&) = default;
    GeometryBuilder& operator=(const GeometryBuilder&) = default;
    virtual ~GeometryBuilder();

    // The geometry this builder is responsible for, brought up to date; null when it makes
    // a kernel mesh instead (or its geometry is gone).
    [[nodiscard]] virtual Geometry* CreateGeometry() = 0;
    // The kernel mesh to display, or null; whoever keeps it takes its own reference.
    [[nodiscard]] virtual const MbItem* CreateMesh() = 0;
    // True when `other` would build the same result; false for null.
    [[nodiscard]] virtual bool IsEqual(const GeometryBuilder* other) const = 0;
};

} // namespace LYR

#pragma once

#include "corelib/nodes/lyr_feature_p.h"
#include "render/geometry/lyr_geometryrep.h"

namespace LYR {

class LYR_API AbsGeometryRepPrivate : public FeaturePrivate
{
public:
    bool m_loaded = false;
    String m_name;
};

class LYR_API GeometryRepPrivate : public AbsGeometryRepPrivate
{
public:
    std::vector<WireframeGeometry*> m_geometries;
    TypeTriangulation m_primitiveType = Triangles;
    std::shared_ptr<GeometryBuilder> m_builder;
    int m_instanceCount = 1;
};

} // namespace LYR

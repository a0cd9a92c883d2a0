#pragma once

#include "corelib/nodes/lyr_feature_p.h"
#include "render/geometry/lyr_geometryrep.h"

namespace LYR {

namespace detail {

// What the members of one sharing group of representations share; the last member to
// leave frees it.
struct AbsGeometryRepGroup {
    bool m_loaded = false;
    int m_shareCount = 1;
    String m_name;
};

// The geometry list and representation type that assigned representations share; freed
// with the last member of the group.
struct GeometryRepList {
    std::vector<WireframeGeometry*> m_geometries;
    int m_repType = 1;
};

} // namespace detail

class LYR_API AbsGeometryRepPrivate : public FeaturePrivate
{
public:
    AbsGeometryRepPrivate();
    ~AbsGeometryRepPrivate() override;

    // Leaves the current group (freeing it when last) and joins `group`.
    void JoinGroup(detail::AbsGeometryRepGroup* group);
    void LeaveGroup();

    detail::AbsGeometryRepGroup* m_pGroup;
};

class LYR_API GeometryRepPrivate : public AbsGeometryRepPrivate
{
public:
    GeometryRepPrivate();
    ~GeometryRepPrivate() override;

    [[nodiscard]] std::vector<WireframeGeometry*>& Geometries() { return m_pList->m_geometries; }
    [[nodiscard]] const std::vector<WireframeGeometry*>& Geometries() const { return m_pList->m_geometries; }

    detail::GeometryRepList* m_pList;
    TypeTriangulation m_primitiveType = Triangles;
    std::shared_ptr<GeometryBuilder> m_builder;
    int m_instanceCount = 1;
    // Set by an owner that only refers to geometries owned elsewhere (a render object): adding
    // or sharing a geometry neither parents it nor watches its destruction.
    bool m_referenceMode = false;
};

} // namespace LYR

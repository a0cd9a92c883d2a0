#pragma once

// Segments for tests without a context: a geometry with a fixed box and an optional material,
// representations that count as loaded, and a watch that tells whether a node still exists.

#include "corelib/nodes/lyr_node.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_wireframegeometry.h"
#include "render/geometry/lyr_wireframegeometry_p.h"
#include "rendering/lyr_material.h"

#include <zyn/box.h>
#include <zyn/matrix.h>

#include <array>
#include <initializer_list>
#include <memory>

namespace LYR::test {

class SegTestGeometry final : public WireframeGeometry
{
public:
    explicit SegTestGeometry(const MbCube& box) : WireframeGeometry(*new WireframeGeometryPrivate, nullptr)
    {
        lyr_d().m_pBoundingBox = std::make_unique<MbCube>(box);
    }
    const MbCube& GetBoundingBox() override { return *lyr_d().m_pBoundingBox; }

protected:
    void OpenGLDraw(const RenderState&) override {}
};

inline MbCube SegUnitBox(double x = 0.0)
{
    return MbCube(MbCartPoint3D(x, 0.0, 0.0), MbCartPoint3D(x + 1.0, 1.0, 1.0));
}

// A representation with one geometry (so loaded), named `name`; with materials when given.
inline GeometryRep* SegLoadedRep(const char* name, const MbCube& box = SegUnitBox(),
                                 std::initializer_list<Material*> materials = {})
{
    auto* rep = new GeometryRep;
    auto* geometry = new SegTestGeometry(box);
    for (Material* material : materials)
        geometry->AddMaterial(material);
    rep->AddGeometry(geometry);
    rep->SetNameRep(name);
    return rep;
}

inline MbMatrix3D SegTranslation(double x, double y, double z)
{
    MbMatrix3D m;
    m.SetEl(3, 0, x);
    m.SetEl(3, 1, y);
    m.SetEl(3, 2, z);
    return m;
}

// The translation row of a placement: comparable and printable.
inline std::array<double, 3> SegOffsetOf(const MbMatrix3D& m)
{
    return {m.El(3, 0), m.El(3, 1), m.El(3, 2)};
}

// Whether a node has been destroyed, without touching it afterwards.
class SegNodeWatch
{
public:
    explicit SegNodeWatch(Node* node) : m_alive(std::make_shared<bool>(true))
    {
        std::shared_ptr<bool> alive = m_alive;
        Object::Connect(node, &Node::NodeDestroyed, node, [alive] { *alive = false; });
    }
    [[nodiscard]] bool IsAlive() const { return *m_alive; }

private:
    std::shared_ptr<bool> m_alive;
};

} // namespace LYR::test

#pragma once

// Representations: the scene features that stand for one drawable thing, with their list
// of geometries, primitive type and shared builder. The sharing groups, the forwarders and
// the back-end twin are added with the representation back end.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_feature.h"
#include "render/geometry/lyr_geometrybuilder.h"

#include <memory>
#include <set>
#include <vector>

namespace LYR {

class AbsGeometryRepPrivate;
class Geometry;
class GeometryRepPrivate;
class Material;
class WireframeGeometry;

// The data of a representation's created record.
struct GeometryRepData {
    int m_instanceCount = 1;
    NodeKey m_geometryKey;
    int m_primitiveType = 0;
    std::shared_ptr<GeometryBuilder> m_builder;
};

class LYR_API AbsGeometryRep : public Feature
{
    LYR_OBJECT(AbsGeometryRep, Feature)

public:
    explicit AbsGeometryRep(Node* parent = nullptr);
    ~AbsGeometryRep() override;

    [[nodiscard]] const String& GetNameRep() const;
    void SetNameRep(const String& name);
    [[nodiscard]] bool IsLoaded() const;
    [[nodiscard]] virtual bool IsEmpty() const = 0;

    [[nodiscard]] AbsGeometryRepPrivate& lyr_d();
    [[nodiscard]] const AbsGeometryRepPrivate& lyr_d() const;

protected:
    AbsGeometryRep(AbsGeometryRepPrivate& d, Node* parent);
};

class LYR_API GeometryRep : public AbsGeometryRep
{
    LYR_OBJECT(GeometryRep, AbsGeometryRep)

public:
    LYR_SLOT("void DetachGeometry(Geometry* pGeometry)", DetachGeometry)

public:
    explicit GeometryRep(Node* parent = nullptr);
    ~GeometryRep() override;

    [[nodiscard]] bool IsEmpty() const override;
    [[nodiscard]] TypeTriangulation GetPrimitiveType() const;
    void SetPrimitiveType(TypeTriangulation type);

    // Null is ignored. A parentless geometry becomes a child of the representation and is
    // detached again when it is destroyed.
    void AddGeometry(WireframeGeometry* geometry);
    // Removes the first entry equal to the pointer; the geometry is untouched.
    void DetachGeometry(Geometry* pGeometry);
    // Expects an index below GetGeometryCount (lyr_Assert).
    [[nodiscard]] WireframeGeometry* GetGeomAt(unsigned index) const;
    [[nodiscard]] unsigned GetGeometryCount() const;
    [[nodiscard]] unsigned GetFaceCount() const;
    [[nodiscard]] unsigned GetVertexCount() const;
    [[nodiscard]] unsigned GetMaterialCount() const;
    [[nodiscard]] std::set<Material*> GetMaterials() const;

    // Keeps the current builder (and sends nothing) when the new one is equal to it;
    // otherwise stores it and, while in a scene, sends it as "geometryFactory".
    void SetGeometryBuilder(const std::shared_ptr<GeometryBuilder>& builder);
    [[nodiscard]] std::shared_ptr<GeometryBuilder> GetGeometryBuilder() const;

    [[nodiscard]] GeometryRepPrivate& lyr_d();
    [[nodiscard]] const GeometryRepPrivate& lyr_d() const;

protected:
    GeometryRep(GeometryRepPrivate& d, Node* parent);

    // "geometry" with a geometry pointer: that geometry's UpdateGeometry.
    void SceneModificationEvent(const std::shared_ptr<SceneModification>& record) override;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR

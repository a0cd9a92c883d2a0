#pragma once

// Representations: the scene features that stand for one drawable thing, with their list
// of geometries, primitive type and shared builder. Assigned representations form a sharing
// group with one name, loaded flag and geometry list.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_feature.h"
#include "render/geometry/lyr_geometrybuilder.h"

#include <zyn/box.h>
#include <zyn/matrix.h>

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
    // Starts a sharing group of its own: not loaded, count 1, empty name.
    explicit AbsGeometryRep(Node* parent = nullptr);
    AbsGeometryRep(const AbsGeometryRep&) = delete;
    ~AbsGeometryRep() override;

    [[nodiscard]] virtual int GetRepType() const = 0;
    [[nodiscard]] virtual bool IsEmpty() const = 0;
    // Leaves this group and joins the other's; values are not copied.
    virtual AbsGeometryRep& operator=(const AbsGeometryRep& other);
    // Expects a representation of the same class (lyr_Assert otherwise).
    virtual void ReplaceRep(AbsGeometryRep* other) = 0;

    // The group's name: a change is seen by every member.
    [[nodiscard]] const String& GetNameRep() const;
    void SetNameRep(const String& name);
    [[nodiscard]] bool IsLoaded() const;
    // True when no other representation shares this one's group.
    [[nodiscard]] bool IsReferenceEmpty() const;
    // True when both belong to one sharing group.
    [[nodiscard]] bool operator==(const AbsGeometryRep& other) const;

    [[nodiscard]] AbsGeometryRepPrivate& lyr_d();
    [[nodiscard]] const AbsGeometryRepPrivate& lyr_d() const;

protected:
    AbsGeometryRep(AbsGeometryRepPrivate& d, Node* parent);
    void SetLoaded(bool loaded);
};

class LYR_API GeometryRep : public AbsGeometryRep
{
    LYR_OBJECT(GeometryRep, AbsGeometryRep)

public:
    LYR_SLOT("void DetachGeometry(Geometry* pGeometry)", DetachGeometry)

public:
    explicit GeometryRep(Node* parent = nullptr);
    // Adds the geometry and takes its object name as the representation's name.
    GeometryRep(WireframeGeometry* geometry, Node* parent);
    GeometryRep(const GeometryRep&) = delete;
    ~GeometryRep() override;

    [[nodiscard]] int GetRepType() const override;
    [[nodiscard]] bool IsEmpty() const override;
    AbsGeometryRep& operator=(const AbsGeometryRep& other) override;
    // Joins the other's group and shares its geometry list and type.
    virtual GeometryRep& operator=(const GeometryRep& other);
    // Takes the other's type, name and geometries (emptying its list); expects a GeometryRep
    // (lyr_Assert).
    void ReplaceRep(AbsGeometryRep* other) override;

    [[nodiscard]] TypeTriangulation GetPrimitiveType() const;
    void SetPrimitiveType(TypeTriangulation type);

    // Null is ignored. A parentless geometry becomes a child of the representation and is
    // detached again when it is destroyed; one with a parent is only listed. In reference mode
    // (GeometryRepPrivate::m_referenceMode) every geometry is only listed.
    void AddGeometry(WireframeGeometry* geometry);
    // Removes the first entry equal to the pointer; the geometry is untouched.
    void DetachGeometry(Geometry* pGeometry);
    // Moves every geometry of `other` here (re-parented) and empties its list.
    void ShiftGeometryFromRep(GeometryRep* other);
    // Removes and destroys every geometry without vertices.
    void DeleteEmptyGeometry();

    // Expects an index below GetGeometryCount (lyr_Assert).
    [[nodiscard]] WireframeGeometry* GetGeomAt(unsigned index) const;
    [[nodiscard]] WireframeGeometry* GetGeomByKey(NodeKey key) const;
    [[nodiscard]] bool IsGeometryInRep(const WireframeGeometry* geometry) const;
    [[nodiscard]] const std::vector<WireframeGeometry*>* GetGeometryList() const;
    [[nodiscard]] unsigned GetGeometryCount() const;

    // Over the list, in order.
    [[nodiscard]] MbCube GetBoundingBox() const;
    [[nodiscard]] bool IsBoundingBoxValid() const;
    [[nodiscard]] unsigned GetFaceCount() const;
    [[nodiscard]] unsigned GetVertexCount() const;
    [[nodiscard]] double GetVolume() const;
    [[nodiscard]] unsigned GetMaterialCount() const;
    [[nodiscard]] std::set<Material*> GetMaterials() const;

    // Forwarded to every geometry, in order.
    void SetUseVertexBufferObjects(bool on);
    void CreateVertexBufferClientSide(bool update);
    void DuplicateVertexBufferToClientSide();
    void ReverseNormals();
    void TransformGeometriesByMatrix(const MbMatrix3D& matrix);
    // For every mesh that has a material under `key`.
    void ReplaceMaterialById(NodeKey key, Material* material);

    // Keeps the current builder (and sends nothing) when the new one is equal to it;
    // otherwise stores it and, while in a scene, sends it as "geometryFactory".
    void SetGeometryBuilder(const std::shared_ptr<GeometryBuilder>& builder);
    [[nodiscard]] std::shared_ptr<GeometryBuilder> GetGeometryBuilder() const;

    [[nodiscard]] GeometryRepPrivate& lyr_d();
    [[nodiscard]] const GeometryRepPrivate& lyr_d() const;

protected:
    GeometryRep(GeometryRepPrivate& d, Node* parent);

    // "geometry" with a pointer to a listed geometry: that geometry's UpdateGeometry.
    void SceneModificationEvent(const std::shared_ptr<SceneModification>& record) override;

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

} // namespace LYR

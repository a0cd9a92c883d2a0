#pragma once

// The base node of every geometry: a list of vertex-attribute nodes, announced to the
// engine as "attribute" records, and the hooks through which subclasses rebuild their data.

#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_node.h"

#include <vector>

namespace LYR {

class GeometryPrivate;
class GeometryTraits;

// The data of a geometry's created record.
struct BasicGeometryData {
    std::vector<NodeKey> m_attributeKeys;
    NodeKey m_boundingSizePosAttrKey;
};

class LYR_API Geometry : public Node
{
    LYR_OBJECT(Geometry, Node)

public:
    LYR_SIGNAL("void GeometryDestroyed(Geometry* pGeometry)", GeometryDestroyed)

public:
    explicit Geometry(Node* parent = nullptr);
    Geometry(NodeKey key, const String& name);
    // Emits GeometryDestroyed (unless signals are blocked) before the node leaves its scene.
    ~Geometry() override;

    // Expects an attribute (lyr_Assert "pTraits != nullptr"). A listed attribute is ignored;
    // otherwise it is appended, removed again when it is destroyed, adopted when it has no
    // parent, and announced as an "attribute" node-added record.
    void AddGeometryTraits(GeometryTraits* pTraits);
    // Expects an attribute (same check). The removal record goes out even for an attribute
    // that is not listed.
    void RemoveGeometryTraits(GeometryTraits* pTraits);
    [[nodiscard]] std::vector<GeometryTraits*> GetGeometryTraits() const;

    virtual void UpdateTransparentMaterialCount();
    virtual void UpdateGeometry();

    void GeometryDestroyed(Geometry* pGeometry);

    [[nodiscard]] GeometryPrivate& lyr_d();
    [[nodiscard]] const GeometryPrivate& lyr_d() const;

protected:
    Geometry(GeometryPrivate& d, Node* parent);

private:
    [[nodiscard]] std::shared_ptr<NCreatedModificationBasic> CreateNodeModification() const override;
};

LYR_DECLARE_TYPE_NAME(Geometry, "Geometry")

} // namespace LYR

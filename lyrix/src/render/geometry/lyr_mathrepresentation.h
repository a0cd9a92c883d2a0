#pragma once

// The representation of one kernel item: it owns one MathGeometry, hands the item to a
// MeshLoader that the engine runs on a pool thread, and converts the mesh that comes back.

#include "corelib/lyr_export.h"
#include "render/geometry/lyr_geometryrep.h"

class MbItem;

namespace LYR {

class MathGeometry;

class LYR_API MathRepresentation : public GeometryRep
{
    LYR_OBJECT(MathRepresentation, GeometryRep)
    LYR_PROPERTY("visualSag", GetVisualSag, SetVisualSag, VisualSagModified)

public:
    LYR_SLOT("void SetVisualSag(double sag)", SetVisualSag)
    LYR_SIGNAL("void VisualSagModified(double sag)", VisualSagModified)
    LYR_SIGNAL("void BuildCompleted()", BuildCompleted)

public:
    // Owns a new MathGeometry and relays its VisualSagModified and BuildCompleted.
    explicit MathRepresentation(Node* parent = nullptr);
    ~MathRepresentation() override;

    // Everything below expects the first geometry to be the MathGeometry of construction
    // (it must not be removed, e.g. by DeleteEmptyGeometry before the first build).
    [[nodiscard]] MathGeometry* GetMathGeometry() const;
    // The current item again changes nothing; another item (null allowed) is stored with its
    // sag and queued for a build through a new MeshLoader.
    void SetMathItem(const MbItem* item, double sag);
    [[nodiscard]] const MbItem* GetMathItem() const;
    [[nodiscard]] double GetVisualSag() const;
    void SetVisualSag(double sag);

    void VisualSagModified(double sag);
    void BuildCompleted();

protected:
    // "meshgeometry" holding a kernel item: converted by the geometry at once. Anything else
    // (also "geometry") is ignored.
    void SceneModificationEvent(const std::shared_ptr<SceneModification>& record) override;
};

} // namespace LYR

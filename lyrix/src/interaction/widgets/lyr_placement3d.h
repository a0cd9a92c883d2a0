#pragma once

// An axis triad standing at a point of the scene: for X, Y and Z (red, green, blue) an axis, an
// end cone and the letter, nine view objects in the render container of the widget manager, placed
// by matrices computed from the position before every draw. GUI thread only.

#include "corelib/lyr_export.h"
#include "graphics/lyr_renderobject.h"
#include "interaction/widgets/lyr_widget.h"

#include <zyn/values3d.h>

#include <vector>

namespace LYR {

class Color;
class Node;

class LYR_API Placement3D : public Widget
{
    LYR_OBJECT(Placement3D, Widget)

public:
    explicit Placement3D(EventHandler* manager = nullptr);
    ~Placement3D() override;

    // The current position again does nothing; otherwise moves the triad there.
    void SetPosition(const MbCartPoint3D& position);
    [[nodiscard]] const MbCartPoint3D& GetPosition() const;
    [[nodiscard]] double GetScale() const { return m_scale; }
    [[nodiscard]] double GetAxisLength() const { return m_axisLength; }

    // Scale back to 1, then the nine view objects placed at the position.
    void UpdateWidgetRep() override;

    // The strokes of 'X', 'Y' or 'Z' in `color` added to `object` (owned by `owner` when given);
    // another letter adds nothing. True in every case.
    static bool BuildAxisSymbol(RenderObject& object, const Color& color, char letter, Node* owner = nullptr);

protected:
    // Replaces this widget's view objects in the manager with the nine of the triad: per axis X,
    // Y, Z the axis, the end and the letter.
    void CreateViewObject3D() override;
    void ResetViewObjectState() override;

private:
    // Sets the matrices of the view objects the manager still holds.
    void MoveObjectRep(const MbCartPoint3D& position);

    MbCartPoint3D m_position;
    double m_scale = 1.0;
    double m_axisLength = 0.5;
    // The nine objects as first made (their geometries are this widget's children); the view
    // objects are copies of them.
    std::vector<RenderObject> m_prototypes;
};

} // namespace LYR

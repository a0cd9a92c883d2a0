#pragma once

// The axis triad drawn in a 130 x 130 pixel square in a corner of the view, turning with the
// scene camera: a yellow ball, and X red, Y green, Z blue, each a cylinder, a cone and the
// letter. The renderer makes one, gives it the scene's viewport, fits its near and far planes
// around the triad's box as well and draws it at the end of every ordinary frame while it is
// visible. Its render objects live in a container of its own, drawn by nobody else.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/kernel/lyr_meta_prop.h"
#include "corelib/lyr_export.h"
#include "interaction/widgets/lyr_widget3dbasic.h"

#include <zyn/box.h>

namespace LYR {

class OrientationMarkerWidgetPrivate;
class RenderContainer;

class LYR_API OrientationMarkerWidget : public Widget3DBasic
{
    LYR_OBJECT(OrientationMarkerWidget, Widget3DBasic)

public:
    enum Corner { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

private:
    LYR_ENUM("Corner", Corner)
    LYR_PROPERTY("corner", GetCorner, SetCorner, CornerModified)

public:
    LYR_SLOT("void SetCorner(Corner corner)", SetCorner)
    LYR_SIGNAL("void CornerModified(Corner corner)", CornerModified)
    LYR_PRIVATE_SLOT("void lyr_OnProcessed(float dValue)", lyr_OnProcessed)
    LYR_PRIVATE_SLOT("void ViewportSizeModified(const Size& sz)", ViewportSizeModified)

public:
    // Builds the triad at once, with the built-in model.
    explicit OrientationMarkerWidget(Node* parent = nullptr);
    ~OrientationMarkerWidget() override;

    void SetModel(AbstractRenderModel* model) override;

    // Draws the triad in its corner with the current context, in a viewport and projection of its
    // own, and leaves the viewport, both matrix stacks and pixel culling as they were; depth test
    // and normalisation stay on. Nothing without a viewport, a camera or a built triad.
    void Render();
    // The triad's box in its own units (empty while nothing is built).
    [[nodiscard]] MbCube GetBoundingBox() const;

    [[nodiscard]] Corner GetCorner() const;
    // A new corner is stored, announced and used from the next drawing on.
    void SetCorner(Corner corner);
    // The corner's pixel square (x0, y0, x1, y1, y from the bottom) as last computed; x1 < x0
    // until the first drawing that could compute it.
    void GetCornerRect(int& x0, int& y0, int& x1, int& y1) const;

    // The triad's render objects.
    [[nodiscard]] RenderContainer* GetRenderContainer() const;

    void CornerModified(Corner corner);
    // The next drawing reads the viewport size again.
    void ViewportSizeModified(const Size& size);
    void lyr_OnProcessed(float dValue);

    [[nodiscard]] OrientationMarkerWidgetPrivate& lyr_d();
    [[nodiscard]] const OrientationMarkerWidgetPrivate& lyr_d() const;
};

LYR_DECLARE_TYPE_NAME(OrientationMarkerWidget::Corner, "OrientationMarkerWidget::Corner")

} // namespace LYR

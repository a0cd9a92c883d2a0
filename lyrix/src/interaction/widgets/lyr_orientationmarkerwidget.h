#pragma once

// The axis triad drawn in a corner of the view, turning with the scene camera. The renderer
// makes one, gives it the scene's viewport, fits its near and far planes around the triad's box
// as well and draws it at the end of every ordinary frame while it is visible. The triad itself
// is not built yet: the widget draws nothing and its box is empty.

#include "corelib/lyr_export.h"
#include "interaction/widgets/lyr_widget3dbasic.h"

#include <zyn/box.h>

namespace LYR {

class OrientationMarkerWidgetPrivate;

class LYR_API OrientationMarkerWidget : public Widget3DBasic
{
    LYR_OBJECT(OrientationMarkerWidget, Widget3DBasic)

public:
    explicit OrientationMarkerWidget(Node* parent = nullptr);
    ~OrientationMarkerWidget() override;

    // Draws the triad in its corner, with the context current; nothing yet.
    void Render();
    // The triad's box in its own units; empty while there is no triad.
    [[nodiscard]] MbCube GetBoundingBox() const;

    [[nodiscard]] OrientationMarkerWidgetPrivate& lyr_d();
    [[nodiscard]] const OrientationMarkerWidgetPrivate& lyr_d() const;
};

} // namespace LYR

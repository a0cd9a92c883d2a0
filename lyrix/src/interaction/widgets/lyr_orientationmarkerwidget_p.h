#pragma once

#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "interaction/widgets/lyr_widget3dbasic_p.h"

#include <memory>

namespace LYR {

class LYR_API OrientationMarkerWidgetPrivate : public Widget3DBasicPrivate
{
public:
    OrientationMarkerWidgetPrivate();
    ~OrientationMarkerWidgetPrivate() override;

    // Stores the viewport and follows its size changes.
    void SetViewport(Viewport* viewport) override;

    // The corner's square, when it is dirty and can be computed.
    void UpdateCornerRect();
    [[nodiscard]] bool IsCornerRectValid() const { return m_x0 <= m_x1 && m_y0 <= m_y1; }

    std::unique_ptr<RenderContainer> m_pContainer;
    OrientationMarkerWidget::Corner m_corner = OrientationMarkerWidget::BottomRight;
    int m_x0 = 0;
    int m_y0 = 0;
    int m_x1 = -1;
    int m_y1 = -1;
    bool m_cornerDirty = true;
};

} // namespace LYR

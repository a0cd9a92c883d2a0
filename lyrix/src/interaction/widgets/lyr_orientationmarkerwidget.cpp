#include "interaction/widgets/lyr_orientationmarkerwidget.h"

#include "interaction/widgets/lyr_orientationmarkerwidget_p.h"

namespace LYR {

OrientationMarkerWidgetPrivate::OrientationMarkerWidgetPrivate() = default;
OrientationMarkerWidgetPrivate::~OrientationMarkerWidgetPrivate() = default;

LYR_OBJECT_IMPL(OrientationMarkerWidget)

OrientationMarkerWidget::OrientationMarkerWidget(Node* parent)
    : Widget3DBasic(*new OrientationMarkerWidgetPrivate, parent)
{
    lyr_d().JoinOnConstruction();
}

OrientationMarkerWidget::~OrientationMarkerWidget() = default;

void OrientationMarkerWidget::Render() {}

MbCube OrientationMarkerWidget::GetBoundingBox() const
{
    return MbCube();
}

OrientationMarkerWidgetPrivate& OrientationMarkerWidget::lyr_d()
{
    return static_cast<OrientationMarkerWidgetPrivate&>(Widget3DBasic::lyr_d());
}

const OrientationMarkerWidgetPrivate& OrientationMarkerWidget::lyr_d() const
{
    return static_cast<const OrientationMarkerWidgetPrivate&>(Widget3DBasic::lyr_d());
}

} // namespace LYR

#pragma once

#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "interaction/widgets/lyr_widget3dbasic_p.h"

namespace LYR {

class LYR_API OrientationMarkerWidgetPrivate : public Widget3DBasicPrivate
{
public:
    OrientationMarkerWidgetPrivate();
    ~OrientationMarkerWidgetPrivate() override;
};

} // namespace LYR

#include "interaction/lyr_prcamerarotate.h"

namespace LYR {

LYR_OBJECT_IMPL(PrCameraRotate)

PrCameraRotate::PrCameraRotate(Viewport* viewport) : Process(viewport, nullptr) {}

PrCameraRotate::~PrCameraRotate() = default;

void PrCameraRotate::Activate(ProcessEvent*) {}

bool PrCameraRotate::Motion(ProcessEvent*)
{
    return false;
}

} // namespace LYR

#include "interaction/lyr_prcameraorbit.h"

namespace LYR {

LYR_OBJECT_IMPL(PrCameraOrbit)

PrCameraOrbit::PrCameraOrbit(Viewport* viewport) : Process(viewport, nullptr) {}

PrCameraOrbit::~PrCameraOrbit() = default;

void PrCameraOrbit::Activate(ProcessEvent*) {}

bool PrCameraOrbit::Motion(ProcessEvent*)
{
    return false;
}

} // namespace LYR

#include "interaction/lyr_prcamerapan.h"

namespace LYR {

LYR_OBJECT_IMPL(PrCameraPan)

PrCameraPan::PrCameraPan(Viewport* viewport) : Process(viewport, nullptr) {}

PrCameraPan::~PrCameraPan() = default;

void PrCameraPan::Activate(ProcessEvent*) {}

bool PrCameraPan::Motion(ProcessEvent*)
{
    return false;
}

} // namespace LYR

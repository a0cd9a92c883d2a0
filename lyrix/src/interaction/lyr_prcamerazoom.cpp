#include "interaction/lyr_prcamerazoom.h"

namespace LYR {

LYR_OBJECT_IMPL(PrCameraZoom)

PrCameraZoom::PrCameraZoom(Viewport* viewport) : Process(viewport, nullptr) {}

PrCameraZoom::~PrCameraZoom() = default;

void PrCameraZoom::Activate(ProcessEvent*) {}

bool PrCameraZoom::Motion(ProcessEvent*)
{
    return false;
}

} // namespace LYR

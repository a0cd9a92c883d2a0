#include "viewer/lyr_devicescale.h"

namespace LYR {

namespace {

struct DeviceScaleFactors {
    double m_x;
    double m_y;
};

// Built once, safely under concurrent first calls, and only read afterwards.
const DeviceScaleFactors& lyr_DeviceScaleFactors()
{
    static const DeviceScaleFactors factors{1.0, 1.0};
    return factors;
}

} // namespace

double ScaleToDeviceX(double v)
{
    return v * lyr_DeviceScaleFactors().m_x;
}

double ScaleToDeviceY(double v)
{
    return v * lyr_DeviceScaleFactors().m_y;
}

} // namespace LYR

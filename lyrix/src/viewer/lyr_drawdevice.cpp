/*
 * Supplies the metric answers a device gives when its subclass leaves them to the base.
 */
#include "viewer/lyr_drawdevice.h"

namespace LYR {

DrawDevice::~DrawDevice() = default;

int DrawDevice::GetDeviceType() const
{
    return 0;
}

int DrawDevice::GetMetric(DrawDeviceMetric metric) const
{
    switch (metric) {
    case MetricNumColors:
        return 256;
    case MetricLogicalDpiX:
    case MetricLogicalDpiY:
        return 72;
    case MetricDevicePixelRatio:
        return 1;
    case MetricDevicePixelRatioScaled:
        // The inner call is virtual: an override answering a ratio of 2 yields 2 << 16 = 131072
        // here.
        return GetMetric(MetricDevicePixelRatio) << 16;
    default:
        return 0;
    }
}

int GetDrawDeviceMetric(const DrawDevice* device, DrawDevice::DrawDeviceMetric metric)
{
    return device->GetMetric(metric);
}

} // namespace LYR

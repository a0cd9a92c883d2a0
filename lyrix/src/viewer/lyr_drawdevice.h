/*
 * The size, resolution, colour and ratio getters are non-virtual calls into the virtual GetMetric,
 * so a subclass changes them together by overriding that one method and passing what it does not
 * answer to the base. GetMetric deals in integers, so a fractional pixel ratio travels as a
 * fixed-point number and is divided back on reading. The draw engine has no default; a concrete
 * device must supply it.
 */
#pragma once

// Something that can be drawn on, described by its metrics: size in pixels and millimetres,
// resolution, colour depth and device pixel ratio.

#include "corelib/lyr_export.h"

namespace LYR {

class DrawEngine;

class LYR_API DrawDevice
{
public:
    enum DrawDeviceMetric : int {
        MetricWidth = 1,
        MetricHeight = 2,
        MetricWidthMM = 3,
        MetricHeightMM = 4,
        MetricNumColors = 5,
        MetricDepth = 6,
        MetricLogicalDpiX = 7,
        MetricLogicalDpiY = 8,
        MetricPhysicalDpiX = 9,
        MetricPhysicalDpiY = 10,
        MetricDevicePixelRatio = 11,
        MetricDevicePixelRatioScaled = 12, // the ratio times 65536
    };

    virtual ~DrawDevice();
    [[nodiscard]] virtual int GetDeviceType() const;
    [[nodiscard]] virtual DrawEngine* GetDrawEngine() const = 0;
    // The defaults of a device without a surface; unknown metrics give 0.
    [[nodiscard]] virtual int GetMetric(DrawDeviceMetric metric) const;

    [[nodiscard]] int GetWidth() const { return GetMetric(MetricWidth); }
    [[nodiscard]] int GetHeight() const { return GetMetric(MetricHeight); }
    [[nodiscard]] int GetWidthMM() const { return GetMetric(MetricWidthMM); }
    [[nodiscard]] int GetHeightMM() const { return GetMetric(MetricHeightMM); }
    [[nodiscard]] int GetColorCount() const { return GetMetric(MetricNumColors); }
    [[nodiscard]] int GetDepth() const { return GetMetric(MetricDepth); }
    [[nodiscard]] int GetLogicalDpiX() const { return GetMetric(MetricLogicalDpiX); }
    [[nodiscard]] int GetLogicalDpiY() const { return GetMetric(MetricLogicalDpiY); }
    [[nodiscard]] int GetPhysicalDpiX() const { return GetMetric(MetricPhysicalDpiX); }
    [[nodiscard]] int GetPhysicalDpiY() const { return GetMetric(MetricPhysicalDpiY); }
    [[nodiscard]] int GetDevicePixelRatio() const { return GetMetric(MetricDevicePixelRatio); }
    // A ratio of 1.5 arrives as 98304, and 98304 / 65536.0 gives 1.5 again, a fraction the integer
    // metric cannot carry.
    [[nodiscard]] double GetDevicePixelRatioD() const
    {
        return GetMetric(MetricDevicePixelRatioScaled) / GetDevicePixelRatioDoubleDoubleScale();
    }
    [[nodiscard]] static double GetDevicePixelRatioDoubleDoubleScale() { return 65536.0; }
    [[nodiscard]] bool IsDrawActive() const { return m_activeDrawing != 0; }

protected:
    // Protected, so a device is built, copied and assigned only as the base part of a derived
    // object.
    DrawDevice() = default;
    DrawDevice(const DrawDevice&) = default;
    DrawDevice& operator=(const DrawDevice&) = default;

    int m_activeDrawing = 0; // nothing in the library raises it
};

// The device is dereferenced unchecked and must not be null.
[[nodiscard]] LYR_API int GetDrawDeviceMetric(const DrawDevice* device, DrawDevice::DrawDeviceMetric metric);

} // namespace LYR

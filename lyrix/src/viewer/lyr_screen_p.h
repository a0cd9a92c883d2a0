#pragma once

// Private parts of LYR::Screen and LYR::PlatformScreen. Internal to the library and its tests.

#include "corelib/kernel/lyr_object_p.h"
#include "viewer/lyr_screen.h"

namespace LYR {

class ScreenPrivate : public ObjectPrivate
{
public:
    // Clears the platform screen's tie to the Screen.
    ~ScreenPrivate() override;

    PlatformScreen* m_platformScreen = nullptr;
    unsigned char m_orientationUpdateMask = 0;
    Screen::ScreenOrientation m_orientation = Screen::PrimaryOrientation;
    Screen::ScreenOrientation m_filteredOrientation = Screen::PrimaryOrientation;
    Screen::ScreenOrientation m_primaryOrientation = Screen::PrimaryOrientation;
    IntRect m_geometry;
    IntRect m_availableGeometry;
    std::pair<double, double> m_logicalDpi{0.0, 0.0};
    double m_refreshRate = 60.0;
};

class PlatformScreenPrivate
{
public:
    Screen* m_screen = nullptr;
};

} // namespace LYR

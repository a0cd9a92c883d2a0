#pragma once

// Monitors as the library sees them. A PlatformScreen is the platform's monitor with default
// answers (100 dots per inch, 60 Hz, no rotation); a Screen is the application's view of one,
// created by the platform integration, caching what its platform screen reported at creation.

#include "corelib/kernel/lyr_geometry.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace LYR {

class PlatformIntegration;
class PlatformScreen;
class ScreenPrivate;

class LYR_API Screen : public Object
{
    LYR_OBJECT(Screen, Object)

public:
    // A bit value; 0 stands for the screen's primary orientation.
    enum ScreenOrientation : unsigned char {
        PrimaryOrientation = 0,
        PortraitOrientation = 1,
        LandscapeOrientation = 2,
        InvertedPortraitOrientation = 4,
        InvertedLandscapeOrientation = 8
    };

    ~Screen() override;

    [[nodiscard]] IntRect geometry() const;
    [[nodiscard]] IntRect availableGeometry() const;
    [[nodiscard]] Size size() const;
    [[nodiscard]] Size availableSize() const;
    // The union over the virtual siblings, starting from the first of them.
    [[nodiscard]] IntRect virtualGeometry() const;
    [[nodiscard]] IntRect availableVirtualGeometry() const;
    [[nodiscard]] Size virtualSize() const;
    [[nodiscard]] Size availableVirtualSize() const;

    [[nodiscard]] int depth() const;
    [[nodiscard]] double devicePixelRatio() const;
    [[nodiscard]] std::string name() const;

    [[nodiscard]] double logicalDotsPerInchX() const;
    [[nodiscard]] double logicalDotsPerInchY() const;
    [[nodiscard]] double logicalDotsPerInch() const;
    // As the platform reports it, also when it has none (not positive).
    [[nodiscard]] DoubleSize physicalSize() const;
    // From the physical size, or from a 100-dpi size when the platform reports none.
    [[nodiscard]] double physicalDotsPerInchX() const;
    [[nodiscard]] double physicalDotsPerInchY() const;
    [[nodiscard]] double physicalDotsPerInch() const;
    [[nodiscard]] double refreshRate() const;

    [[nodiscard]] ScreenOrientation orientation() const;
    [[nodiscard]] ScreenOrientation primaryOrientation() const;
    [[nodiscard]] ScreenOrientation nativeOrientation() const;
    [[nodiscard]] unsigned char orientationUpdateMask() const;
    void setOrientationUpdateMask(unsigned char mask);
    // 0 arguments stand for the primary orientation.
    [[nodiscard]] int angleBetween(ScreenOrientation a, ScreenOrientation b) const;
    [[nodiscard]] IntRect mapBetween(ScreenOrientation a, ScreenOrientation b, const IntRect& rect) const;
    [[nodiscard]] bool isPortrait(ScreenOrientation o) const;
    [[nodiscard]] bool isLandscape(ScreenOrientation o) const;

    [[nodiscard]] std::vector<Screen*> virtualSiblings() const;
    [[nodiscard]] PlatformScreen* handle() const;
    [[nodiscard]] PlatformScreen* GetPlatformOpenGLContext() const;

    ScreenPrivate& lyr_d();
    const ScreenPrivate& lyr_d() const;

private:
    friend class PlatformIntegration;
    // Reads and caches the platform screen's values; ties the platform screen back to it.
    explicit Screen(PlatformScreen* platformScreen);
};

class PlatformScreenPrivate;

class LYR_API PlatformScreen
{
public:
    PlatformScreen();
    // A Screen still tied to it leaves the application's list and is deleted.
    virtual ~PlatformScreen();
    PlatformScreen(const PlatformScreen&) = delete;
    PlatformScreen& operator=(const PlatformScreen&) = delete;

    [[nodiscard]] virtual IntRect geometry() const = 0;
    [[nodiscard]] virtual IntRect availableGeometry() const;
    [[nodiscard]] virtual int depth() const = 0;
    // Millimetres; by default those of a 100-dpi screen.
    [[nodiscard]] virtual DoubleSize physicalSize() const;
    // Pixels per inch over the physical size (a 100-dpi size when that is not positive).
    [[nodiscard]] virtual std::pair<double, double> logicalDpi() const;
    [[nodiscard]] virtual double GetDevicePixelRatio() const;
    [[nodiscard]] virtual double refreshRate() const;
    [[nodiscard]] virtual Screen::ScreenOrientation nativeOrientation() const;
    [[nodiscard]] virtual Screen::ScreenOrientation orientation() const;
    virtual void setOrientationUpdateMask(unsigned char mask);
    [[nodiscard]] virtual std::vector<PlatformScreen*> virtualSiblings() const;
    [[nodiscard]] virtual std::string name() const;

    // Its Screen; null until one is created for it.
    [[nodiscard]] Screen* screen() const;

    [[nodiscard]] static int angleBetween(Screen::ScreenOrientation a, Screen::ScreenOrientation b);
    [[nodiscard]] static IntRect mapBetween(Screen::ScreenOrientation a, Screen::ScreenOrientation b,
                                            const IntRect& rect);

private:
    friend class Screen;
    friend class ScreenPrivate;
    std::unique_ptr<PlatformScreenPrivate> m_d;
};

} // namespace LYR

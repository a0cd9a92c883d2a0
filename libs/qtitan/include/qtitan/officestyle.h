// The application style of the ribbon kit: Fusion with the kit's settings.
#pragma once

#include <QProxyStyle>

namespace Qtitan {

// Theme, dialog handling and animation are kept for callers that set them; the look is Fusion's
// with the ribbon's own widgets drawn by the kit.
class OfficeStyle : public QProxyStyle
{
    Q_OBJECT
public:
    OfficeStyle();
    ~OfficeStyle() override;

    void setTheme(int theme);
    [[nodiscard]] int theme() const { return m_theme; }
    void setDialogsIgnored(bool ignored);
    [[nodiscard]] bool isDialogsIgnored() const { return m_dialogsIgnored; }
    void setAnimationEnabled(bool enabled = true);
    [[nodiscard]] bool isAnimationEnabled() const { return m_animationEnabled; }

private:
    int m_theme = 0;
    bool m_dialogsIgnored = true;
    bool m_animationEnabled = true;
};

} // namespace Qtitan

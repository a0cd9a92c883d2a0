// The ribbon's style: the accent colour marks the File button, the current tab and pressed controls.
#pragma once

#include <qtitan/officestyle.h>

#include <QColor>

namespace Qtitan {

class RibbonStyle : public OfficeStyle
{
    Q_OBJECT
public:
    RibbonStyle();
    ~RibbonStyle() override;

    // An invalid colour restores the default accent.
    void setAccentColor(const QColor& color);
    [[nodiscard]] QColor accentColor() const { return m_accent; }

    // The accent a ribbon widget paints with: the application style's, else the default.
    [[nodiscard]] static QColor accentColorFor(const QWidget* widget);
    [[nodiscard]] static QColor defaultAccentColor();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    QColor m_accent;
};

} // namespace Qtitan

/*
 * Holds the ribbon's styling: a proxy over Fusion that stores theme settings, a style with an
 * accent colour for pressed flat tool buttons, and a process-wide wrap mode for tooltips. Code
 * that paints with the accent can ask accentColorFor(), which reads it from the widget's style and
 * falls back to the default colour for other styles.
 */
#include <qtitan/officestyle.h>
#include <qtitan/ribbonbar.h>
#include <qtitan/ribbonstyle.h>
#include <qtitan/ribbontooltip.h>

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <atomic>

namespace Qtitan {

OfficeStyle::OfficeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

OfficeStyle::~OfficeStyle() = default;

void OfficeStyle::setTheme(int theme)
{
    m_theme = theme;
}

void OfficeStyle::setDialogsIgnored(bool ignored)
{
    m_dialogsIgnored = ignored;
}

void OfficeStyle::setAnimationEnabled(bool enabled)
{
    m_animationEnabled = enabled;
}

RibbonStyle::RibbonStyle() : m_accent(defaultAccentColor()) {}

RibbonStyle::~RibbonStyle() = default;

QColor RibbonStyle::defaultAccentColor()
{
    return QColor(43, 87, 154);
}

void RibbonStyle::setAccentColor(const QColor& color)
{
    // An invalid colour puts the default accent back.
    m_accent = color.isValid() ? color : defaultAccentColor();
    // Without an application object there are no widgets to repaint, and the colour is already
    // stored.
    if (!qApp) {
        return;
    }
    for (QWidget* widget : QApplication::allWidgets()) {
        if (qobject_cast<RibbonBar*>(widget)) {
            widget->update();
        }
    }
}

QColor RibbonStyle::accentColorFor(const QWidget* widget)
{
    // Without a widget the application's style decides. With no application either, the null style
    // fails the cast below and the default is returned.
    const QStyle* style = widget ? widget->style() : (qApp ? QApplication::style() : nullptr);
    if (const auto* ribbon = qobject_cast<const RibbonStyle*>(style)) {
        return ribbon->accentColor();
    }
    return defaultAccentColor();
}

void RibbonStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    // Flat tool buttons anywhere show the accent while pressed, as the ribbon's controls do.
    const auto* button = qobject_cast<const QToolButton*>(widget);
    if (element == PE_PanelButtonTool && button && button->autoRaise() && (option->state & State_Sunken)) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(m_accent.darker(115));
        painter->setBrush(m_accent);
        // The half-pixel inset puts the middle of the one-pixel pen on pixel centres, so the
        // outline stays sharp and inside the rect.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

namespace {
// Atomic, so threads can read and write the mode without a lock.
std::atomic<int> g_wrapMode{0};
}

void RibbonToolTip::setWrapMode(int mode)
{
    g_wrapMode.store(mode);
}

int RibbonToolTip::wrapMode()
{
    return g_wrapMode.load();
}

} // namespace Qtitan

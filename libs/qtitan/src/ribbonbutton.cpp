/*
 * Measures and paints the ribbon's buttons in two forms: a large one with the icon above a label
 * of one or two lines, and one with icon and text side by side. The free functions at the top
 * supply colours and cleaned label text to the button and to the group code. sizeHintFor() and
 * paintEvent() use the same paddings, label split and arrow width, so a change to one needs the
 * same change in the other or labels lose their room. menuPart() decides which area opens the
 * menu, and both the mouse press and the hover highlight follow it.
 */
#include "ribbon_p.h"

#include <qtitan/ribbonstyle.h>

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace Qtitan::detail {

QColor accent(const QWidget* widget)
{
    return RibbonStyle::accentColorFor(widget);
}

// ContextColorNone leaves the switch and gives an invalid QColor, so a caller can tell "no tint"
// by isValid().
QColor contextTint(RibbonPage::ContextColor color)
{
    switch (color) {
    case RibbonPage::ContextColorGreen:
        return QColor(106, 185, 69);
    case RibbonPage::ContextColorBlue:
        return QColor(74, 144, 226);
    case RibbonPage::ContextColorRed:
        return QColor(218, 76, 76);
    case RibbonPage::ContextColorYellow:
        return QColor(232, 190, 40);
    case RibbonPage::ContextColorCyan:
        return QColor(40, 180, 200);
    case RibbonPage::ContextColorPurple:
        return QColor(150, 95, 200);
    case RibbonPage::ContextColorOrange:
        return QColor(240, 140, 40);
    case RibbonPage::ContextColorNone:
        break;
    }
    return QColor();
}

QColor pageBackground()
{
    return QColor(250, 250, 250);
}

QColor frameColor()
{
    return QColor(214, 214, 214);
}

// Strips mnemonic markers for text that is measured or drawn without Qt's mnemonic handling. A
// doubled ampersand becomes one and a single one is dropped, even at the end: "Cut && &Paste"
// gives "Cut & Paste".
QString displayText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                // Skips the second ampersand of the pair, which would otherwise be read as a
                // marker of its own.
                ++i;
            }
            continue;
        }
        out += text.at(i);
    }
    return out;
}

// Tries a break at each space and keeps the one whose wider half is narrowest. If every character
// were 10 wide, "Save As Template" (160) would give 110 when broken after "Save" and 80 after
// "As", so the result is "Save As" and "Template". Text without a space, or empty text, comes back
// as a single line.
QStringList splitTwoLines(const QString& text, const QFontMetrics& metrics)
{
    const QString plain = displayText(text).simplified();
    int best = -1;
    int bestWidth = metrics.horizontalAdvance(plain);
    for (int i = 0; i < plain.size(); ++i) {
        if (plain.at(i) != QLatin1Char(' ')) {
            continue;
        }
        const int width =
            qMax(metrics.horizontalAdvance(plain.left(i)), metrics.horizontalAdvance(plain.mid(i + 1)));
        // The comparison is strict, so on a tie the earlier break stays.
        if (width < bestWidth) {
            bestWidth = width;
            best = i;
        }
    }
    if (best < 0) {
        return {plain};
    }
    return {plain.left(best), plain.mid(best + 1)};
}

namespace {

// Room kept for the drop-down arrow. Measuring, painting and menuPart() all share it.
constexpr int kArrowWidth = 11;

// Fills a downward triangle 6 wide and 3 high, from one pixel above the centre to two below it.
void drawArrow(QPainter& painter, const QPoint& centre, const QColor& colour)
{
    QPainterPath path;
    path.moveTo(centre.x() - 3, centre.y() - 1);
    path.lineTo(centre.x() + 3, centre.y() - 1);
    path.lineTo(centre.x(), centre.y() + 2);
    path.closeSubpath();
    painter.fillPath(path, colour);
}

} // namespace

RibbonButton::RibbonButton(QWidget* parent) : QToolButton(parent)
{
    // Hover events arrive only with this attribute, and event() needs them to repaint the
    // highlight.
    setAttribute(Qt::WA_Hover);
    setAutoRaise(true);
    // Clicking a button leaves the keyboard focus in the widget that had it, such as an editor.
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(kSmallIcon, kSmallIcon));
}

// The size hint depends on this flag, so the parent layout is told as well as the painter. The
// early return avoids a needless layout request when a group applies the size it already has.
void RibbonButton::setLarge(bool large)
{
    if (m_large == large) {
        return;
    }
    m_large = large;
    setIconSize(large ? QSize(kLargeIcon, kLargeIcon) : QSize(kSmallIcon, kSmallIcon));
    updateGeometry();
    update();
}

void RibbonButton::setLabelVisible(bool visible)
{
    if (m_labelVisible == visible) {
        return;
    }
    m_labelVisible = visible;
    updateGeometry();
    update();
}

void RibbonButton::setArrowVisible(bool visible)
{
    m_arrow = visible;
    updateGeometry();
    update();
}

// A text-only button counts as beside too, so it keeps the one-line form even when it is large.
bool RibbonButton::textBeside() const
{
    return toolButtonStyle() == Qt::ToolButtonTextBesideIcon || toolButtonStyle() == Qt::ToolButtonTextOnly;
}

// The arrow can be forced without a menu, as the button of a collapsed group does; otherwise a
// menu on the button or on its default action is enough.
bool RibbonButton::hasMenuPart() const
{
    return m_arrow || menu() != nullptr || (defaultAction() && defaultAction()->menu());
}

// Returns the area that opens the menu: empty without a menu part, the whole button unless the
// mode is MenuButtonPopup, and otherwise the label area of a large button or a strip at the right
// edge.
QRect RibbonButton::menuPart() const
{
    if (!hasMenuPart()) {
        return {};
    }
    if (popupMode() != QToolButton::MenuButtonPopup) {
        return rect();
    }
    if (m_large && !textBeside()) {
        // Equals the y at which paintEvent() starts the label (3 + icon + 2), so the split line
        // falls between icon and text.
        const int top = 2 + kLargeIcon + 3;
        return QRect(0, top, width(), height() - top);
    }
    return QRect(width() - kArrowWidth - 2, 0, kArrowWidth + 2, height());
}

QSize RibbonButton::sizeHint() const
{
    return sizeHintFor(m_large, m_labelVisible);
}

// Measures any form without touching the button's state, which lets a group compare sizes before
// it applies one.
QSize RibbonButton::sizeHintFor(bool large, bool labelVisible) const
{
    const QFontMetrics metrics = fontMetrics();
    const bool labelled = labelVisible && toolButtonStyle() != Qt::ToolButtonIconOnly && !text().isEmpty();
    const int arrow = hasMenuPart() ? kArrowWidth : 0;
    if (large && !textBeside()) {
        int textWidth = 0;
        if (labelled) {
            const QStringList lines = splitTwoLines(text(), metrics);
            for (int i = 0; i < lines.size(); ++i) {
                // The arrow goes after the last line.
                const int extra = i == lines.size() - 1 ? arrow : 0;
                textWidth = qMax(textWidth, metrics.horizontalAdvance(lines.at(i)) + extra);
            }
        } else {
            textWidth = arrow;
        }
        return QSize(qMax(kLargeIcon + 10, textWidth + 10), kContentHeight);
    }
    const int icon = large ? kLargeIcon : kSmallIcon;
    // Mirrors the painting: 3 before the icon, then 3 + 1 up to the text, 4 of slack after it, and
    // 11 + 2 for an arrow. A label 40 wide with an arrow therefore adds 45 + 13 = 58 to the icon
    // and its margins.
    int width = 3 + icon + 3;
    if (labelled) {
        width += 1 + metrics.horizontalAdvance(displayText(text())) + 4;
    }
    width += arrow ? arrow + 2 : 0;
    return QSize(width, large ? kContentHeight : kRowHeight);
}

bool RibbonButton::event(QEvent* event)
{
    // HoverMove counts as well as enter and leave, because the highlight of a split button changes
    // while the cursor moves inside it.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        update();
        break;
    default:
        break;
    }
    return QToolButton::event(event);
}

// For a split button the press is divided by menuPart() itself, so the clickable area is the one
// that paintEvent() highlights. Other buttons and other mouse buttons keep the QToolButton
// behaviour.
void RibbonButton::mousePressEvent(QMouseEvent* event)
{
    if (popupMode() == QToolButton::MenuButtonPopup && event->button() == Qt::LeftButton && hasMenuPart()) {
        if (menuPart().contains(event->pos())) {
            showMenu();
            return;
        }
        // The action part: a plain press, whatever Qt's own menu strip would say.
        QAbstractButton::mousePressEvent(event);
        return;
    }
    QToolButton::mousePressEvent(event);
}

void RibbonButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor accentColour = accent(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const bool enabled = isEnabled();
    const bool hover = enabled && underMouse();
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    const QRect menuRect = menuPart();
    const bool split = popupMode() == QToolButton::MenuButtonPopup && hasMenuPart();

    // The half-pixel inset puts the one-pixel pen on pixel centres, so the antialiased border
    // stays sharp.
    auto fill = [&](const QRect& area, const QColor& fillColour, const QColor& border) {
        painter.setPen(border);
        painter.setBrush(fillColour);
        painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    };
    // The order sets the priority: pressed hides checked, and checked hides hover.
    if (isDown()) {
        fill(frame, accentColour, accentColour.darker(115));
    } else if (isChecked()) {
        fill(frame, accentColour.lighter(150), accentColour);
    } else if (hover) {
        QColor tint = accentColour.lighter(185);
        fill(frame, tint, accentColour.lighter(140));
        if (split) {
            // The part under the cursor a shade stronger.
            const QRect part = menuRect.contains(cursor) ? menuRect : frame.adjusted(0, 0, 0, 0);
            if (menuRect.contains(cursor)) {
                fill(part.adjusted(0, 0, -1, -1), accentColour.lighter(165), accentColour.lighter(140));
            } else {
                painter.setPen(accentColour.lighter(140));
                if (m_large && !textBeside()) {
                    painter.drawLine(1, menuRect.top(), width() - 2, menuRect.top());
                } else {
                    painter.drawLine(menuRect.left(), 2, menuRect.left(), height() - 3);
                }
            }
        }
    }

    const QIcon::Mode mode = !enabled ? QIcon::Disabled : (hover ? QIcon::Active : QIcon::Normal);
    const QIcon::State state = isChecked() ? QIcon::On : QIcon::Off;
    // The colour group is named outright, so the text does not fade when the window is merely
    // inactive.
    const QColor textColour = enabled ? palette().color(QPalette::Active, QPalette::ButtonText)
                                      : palette().color(QPalette::Disabled, QPalette::ButtonText);
    painter.setPen(textColour);
    const bool labelled = m_labelVisible && toolButtonStyle() != Qt::ToolButtonIconOnly && !text().isEmpty();
    const bool arrow = hasMenuPart();
    const QColor arrowColour = textColour;

    if (m_large && !textBeside()) {
        const QPixmap pixmap = icon().pixmap(QSize(kLargeIcon, kLargeIcon), mode, state);
        painter.drawPixmap((width() - kLargeIcon) / 2, 3, pixmap);
        const QFontMetrics metrics = fontMetrics();
        QStringList lines = labelled ? splitTwoLines(text(), metrics) : QStringList();
        int y = 3 + kLargeIcon + 2;
        const int lineHeight = metrics.height();
        for (int i = 0; i < lines.size(); ++i) {
            const bool last = i == lines.size() - 1;
            // The arrow is part of the last line's width, so text and arrow are centred as one
            // block.
            const int lineWidth = metrics.horizontalAdvance(lines.at(i)) + (last && arrow ? kArrowWidth : 0);
            const int x = (width() - lineWidth) / 2;
            painter.drawText(QRect(x, y, lineWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
            if (last && arrow) {
                drawArrow(painter, QPoint(x + lineWidth - kArrowWidth / 2, y + lineHeight / 2), arrowColour);
            }
            y += lineHeight;
        }
        // With no label to follow, the arrow is centred where the first line would have been.
        if (lines.isEmpty() && arrow) {
            drawArrow(painter, QPoint(width() / 2, y + lineHeight / 2), arrowColour);
        }
        return;
    }
    const int iconSide = m_large ? kLargeIcon : kSmallIcon;
    const QPixmap pixmap = icon().pixmap(QSize(iconSide, iconSide), mode, state);
    int x = 3;
    if (!pixmap.isNull()) {
        painter.drawPixmap(x, (height() - iconSide) / 2, pixmap);
    }
    // The offset is added even when there is no pixmap, so the labels of buttons stacked in one
    // column line up.
    x += iconSide + 4;
    const int arrowSpace = arrow ? kArrowWidth + 2 : 0;
    if (labelled) {
        const QRect textRect(x, 0, width() - x - arrowSpace, height());
        // The raw text goes in here because Qt resolves the ampersands itself; the large form
        // draws lines that displayText() has already stripped.
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
    }
    if (arrow) {
        drawArrow(painter, QPoint(width() - 2 - kArrowWidth / 2, height() / 2), arrowColour);
    }
}

} // namespace Qtitan::detail

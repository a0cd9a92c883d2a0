/*
 * Draws small tool buttons from a single style primitive: paintEvent turns the widget's state into
 * style flags, and each subclass names its shape through primitiveElement. The size comes from the
 * style's tab close indicator, whichever primitive is drawn.
 */
#include "treepanel/gr_treebutton.h"

#include <QPainter>
#include <QStyleOption>

GrTreeButton::GrTreeButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    resize(sizeHint());
}

QSize GrTreeButton::sizeHint() const
{
    return {style()->pixelMetric(QStyle::PM_TabCloseIndicatorWidth, nullptr, this),
            style()->pixelMetric(QStyle::PM_TabCloseIndicatorHeight, nullptr, this)};
}

QSize GrTreeButton::minimumSizeHint() const
{
    return sizeHint();
}

// The hover look depends on underMouse, so entering has to ask for a repaint; a disabled button
// has no hover look and skips it.
void GrTreeButton::enterEvent(QEvent* event)
{
    if (isEnabled())
        update();
    QToolButton::enterEvent(event);
}

void GrTreeButton::leaveEvent(QEvent* event)
{
    if (isEnabled())
        update();
    QToolButton::leaveEvent(event);
}

void GrTreeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.state |= QStyle::State_AutoRaise;
    // Raised marks a hovered button that is neither checked nor pressed, so hover never mixes with
    // the On or Sunken look.
    if (isEnabled() && underMouse() && !isChecked() && !isDown())
        option.state |= QStyle::State_Raised;
    if (isChecked())
        option.state |= QStyle::State_On;
    if (isDown())
        option.state |= QStyle::State_Sunken;
    style()->drawPrimitive(primitiveElement(), &option, &painter, this);
}

GrCloseButton::GrCloseButton(QWidget* parent) : GrTreeButton(parent)
{
    setToolTip(tr("Close"));
}

QStyle::PrimitiveElement GrCloseButton::primitiveElement() const
{
    return QStyle::PE_IndicatorTabClose;
}

GrArrowButton::GrArrowButton(QWidget* parent) : GrTreeButton(parent) {}

QStyle::PrimitiveElement GrArrowButton::primitiveElement() const
{
    return QStyle::PE_IndicatorArrowDown;
}

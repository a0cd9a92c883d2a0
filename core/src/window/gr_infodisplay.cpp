/*
 * Shows the tool bar actions and the central widget of the current info bar in one column. A new
 * info bar, or its changed signal, runs update, which empties the panel and fills it again from
 * the info bar's fields. The contents are only lent, so clear takes them out before the widgets
 * that show them are destroyed.
 */
#include "window/gr_infodisplay.h"

#include "services/if_infobar.h"

#include <QAction>
#include <QLayout>
#include <QToolBar>
#include <QVBoxLayout>

InfoDisplay::InfoDisplay(QWidget* parent) : QWidget(parent), m_toolBar(new QToolBar(this)), m_centralLayout(nullptr)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    auto* central = new QWidget(this);
    m_centralLayout = new QVBoxLayout(central);
    m_centralLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(central);
}

InfoDisplay::~InfoDisplay()
{
    // The info bar owns the shown widget: take it out before the central area goes.
    clear();
}

void InfoDisplay::setInfoBar(IfInfoBar* infoBar)
{
    if (infoBar == m_infoBar)
        return;
    // Otherwise changes in the old info bar would still refill the panel, and its destruction
    // would null the pointer to the new one.
    if (m_infoBar)
        disconnect(m_infoBar, nullptr, this, nullptr);
    m_infoBar = infoBar;
    if (m_infoBar) {
        connect(m_infoBar, &IfInfoBar::changed, this, &InfoDisplay::update);
        connect(m_infoBar, &QObject::destroyed, this, &InfoDisplay::infoBarDestroyed);
    }
    update();
}

void InfoDisplay::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (QWidget* dock = parentWidget())
        dock->setVisible(visible);
}

// Rebuilds the contents; it hides QWidget::update and isn't a repaint. Without an info bar the
// panel stays empty and its visibility is left as it was.
void InfoDisplay::update()
{
    clear();
    if (!m_infoBar)
        return;
    addToolBarActions(m_infoBar->m_toolBarActions);
    setCentral(m_infoBar->m_centralWidget);
    setVisible(m_infoBar->m_visible);
}

void InfoDisplay::infoBarDestroyed()
{
    // The object is already being destroyed: forget it, so that setInfoBar won't disconnect from
    // it later.
    m_infoBar = nullptr;
}

void InfoDisplay::addToolBarActions(const QList<QAction*>& actions)
{
    if (actions.isEmpty()) {
        m_toolBar->hide();
        return;
    }
    m_toolBar->show();
    m_toolBar->addActions(actions);
}

void InfoDisplay::clear()
{
    m_toolBar->clear();
    clearLayout(m_centralLayout);
}

void InfoDisplay::clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        // The info bar owns the widget: leave it hidden and unparented, so it neither shows
        // under the next document's content nor dies with the display.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
        }
        // takeAt hands over the layout item but not its widget, so just the item is deleted.
        delete item;
    }
}

void InfoDisplay::setCentral(QWidget* widget)
{
    if (!widget)
        return;
    m_centralLayout->addWidget(widget, 0);
    widget->show();
}

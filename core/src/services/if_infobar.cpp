/*
 * Holds the panel's actions and widget as their owner: each is deleted when replaced, cleared or
 * when the panel content itself is destroyed, and changed() follows once the new state is in
 * place.
 */
#include "services/if_infobar.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

IfInfoBar::IfInfoBar() = default;

IfInfoBar::~IfInfoBar()
{
    clearToolBar();
    clearCentral();
    emit changed();
}

void IfInfoBar::setToolBarActions(const QList<QAction*>& actions)
{
    // The old actions are deleted before the new list is stored, so the two lists must share no
    // pointer.
    clearToolBar();
    m_toolBarActions = actions;
    emit changed();
}

void IfInfoBar::setCentralWidget(QWidget* widget)
{
    // Deleting the widget that is set and keeping it would leave a dangling widget.
    if (widget == m_centralWidget)
        return;
    clearCentral();
    m_centralWidget = widget;
    emit changed();
}

void IfInfoBar::setVisible(bool visible)
{
    m_visible = visible;
    emit changed();
}

void IfInfoBar::clear()
{
    clearToolBar();
    clearCentral();
    emit changed();
}

void IfInfoBar::clearToolBar()
{
    // The member is emptied before the deletion, so it holds no dangling pointers meanwhile.
    const QList<QAction*> actions = std::exchange(m_toolBarActions, {});
    qDeleteAll(actions);
}

void IfInfoBar::clearCentral()
{
    delete std::exchange(m_centralWidget, nullptr);
}

InfoBarEntry::InfoBarEntry(Id id, const QString& text) : m_id(id), m_text(text) {}

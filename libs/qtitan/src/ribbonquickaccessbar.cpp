/*
 * Shows the widget's actions as icon-only buttons, followed by a button whose menu ticks them on
 * and off. Actions come and go through actionEvent(), which keeps a button for each in a hash,
 * while a second hash holds the visibility asked for. A button shows when both that wish and the
 * action's own isVisible() allow it, and sync() applies this rule after a change to either.
 */
#include <qtitan/ribbonquickaccessbar.h>

#include <qtitan/ribbonbar.h>

#include "ribbon_p.h"

#include <QAction>
#include <QActionEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QMenu>

namespace Qtitan {

class RibbonQuickAccessBarPrivate
{
public:
    RibbonQuickAccessBar* q = nullptr;
    QHBoxLayout* layout = nullptr;
    QToolButton* customize = nullptr;
    QMenu* menu = nullptr;
    QHash<QAction*, detail::RibbonButton*> buttons;
    // Visibility asked for per action, also before the action is added.
    QHash<QAction*, bool> visible;

    void remember(QAction* action, bool shown)
    {
        // Only the first entry for an action connects, so repeated calls do not pile up handlers.
        if (!visible.contains(action)) {
            // The entry goes with the action, so a new action at the same address starts afresh.
            QObject::connect(action, &QObject::destroyed, q, [this, action] { visible.remove(action); });
        }
        visible.insert(action, shown);
    }

    // Does nothing for an action without a button; the remembered wish takes effect when
    // ActionAdded calls this.
    void sync(QAction* action)
    {
        detail::RibbonButton* button = buttons.value(action, nullptr);
        if (button) {
            button->setVisible(visible.value(action, true) && action->isVisible());
        }
    }

    void fillMenu()
    {
        // Filled anew at each opening, so texts and ticks are current.
        menu->clear();
        menu->addSection(RibbonBar::tr("Customize Quick Access Toolbar"));
        for (QAction* action : q->actions()) {
            QAction* entry = menu->addAction(detail::displayText(action->text()));
            entry->setCheckable(true);
            // Set before toggled is connected, so filling the menu does not call
            // setActionVisible().
            entry->setChecked(visible.value(action, true));
            // The action may be deleted while its entry exists; the tick then does nothing.
            QPointer<QAction> target(action);
            QObject::connect(entry, &QAction::toggled, q, [this, target](bool checked) {
                if (target) {
                    q->setActionVisible(target, checked);
                }
            });
        }
    }
};

RibbonQuickAccessBar::RibbonQuickAccessBar(QWidget* parent) : QWidget(parent), d(new RibbonQuickAccessBarPrivate)
{
    d->q = this;
    d->layout = new QHBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->layout->setSpacing(1);
    d->menu = new QMenu(this);
    connect(d->menu, &QMenu::aboutToShow, this, [this] { d->fillMenu(); });
    auto* customize = new detail::RibbonButton(this);
    customize->setToolButtonStyle(Qt::ToolButtonIconOnly);
    customize->setToolTip(RibbonBar::tr("Customize Quick Access Toolbar"));
    customize->setMenu(d->menu);
    customize->setPopupMode(QToolButton::InstantPopup);
    d->customize = customize;
    d->layout->addWidget(customize);
}

RibbonQuickAccessBar::~RibbonQuickAccessBar() = default;

void RibbonQuickAccessBar::setActionVisible(QAction* action, bool visible)
{
    if (!action) {
        return;
    }
    d->remember(action, visible);
    d->sync(action);
    updateGeometry();
}

bool RibbonQuickAccessBar::isActionVisible(QAction* action) const
{
    // An action that is not in the bar counts as hidden, even if it was asked to be visible.
    if (!d->buttons.contains(action)) {
        return false;
    }
    return d->visible.value(action, true) && action->isVisible();
}

int RibbonQuickAccessBar::visibleCount() const
{
    int count = 0;
    for (auto it = d->buttons.cbegin(); it != d->buttons.cend(); ++it) {
        count += isActionVisible(it.key()) ? 1 : 0;
    }
    return count;
}

QSize RibbonQuickAccessBar::sizeHint() const
{
    return QWidget::sizeHint();
}

void RibbonQuickAccessBar::actionEvent(QActionEvent* event)
{
    QAction* action = event->action();
    switch (event->type()) {
    case QEvent::ActionAdded: {
        auto* button = new detail::RibbonButton(this);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setDefaultAction(action);
        d->buttons.insert(action, button);
        // An action added before another goes to the left of that one's button. Otherwise it goes
        // just ahead of the customize button, which the constructor put last: with three buttons
        // and customize, count() is 4 and the new button is inserted at 3.
        const int index = event->before() ? d->layout->indexOf(d->buttons.value(event->before(), nullptr)) : -1;
        d->layout->insertWidget(index >= 0 ? index : d->layout->count() - 1, button);
        d->sync(action);
        break;
    }
    case QEvent::ActionRemoved: {
        detail::RibbonButton* button = d->buttons.take(action);
        if (button) {
            button->hide();
            // Deleted later, since the action may be removed from a slot run by this button's own
            // click.
            button->deleteLater();
        }
        break;
    }
    case QEvent::ActionChanged:
        d->sync(action);
        break;
    default:
        break;
    }
    updateGeometry();
    QWidget::actionEvent(event);
    // A change of text, icon or state leaves the set of actions as it was, so only adding and
    // removing refresh the shortcuts.
    if (event->type() != QEvent::ActionChanged) {
        if (RibbonBar* bar = RibbonBarPrivate::barOf(this)) {
            bar->d->syncShortcuts();
        }
    }
}

} // namespace Qtitan

/*
 * Keeps the entries of a menu or menu bar in ordered groups and mirrors them into the Qt widget.
 * The base class does the bookkeeping: it finds the group, asks insertLocation() for the action to
 * stand before, records the entry and passes the widget work to the subclass through
 * insertAction() or insertMenu(). Entries are not owned; their destroyed signal takes them off the
 * lists through itemDestroyed().
 */
#include "services/gr_actioncontainer.h"

#include "services/gr_command.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

ActionContainer::ActionContainer(Id id) : m_id(id)
{
    appendGroup(Id("Viewer.Group.Default.One"));
    appendGroup(Id("Viewer.Group.Default.Two"));
    appendGroup(Id("Viewer.Group.Default.Three"));
}

ActionContainer::~ActionContainer() = default;

Id ActionContainer::id() const
{
    return m_id;
}

QMenu* ActionContainer::menu() const
{
    return nullptr;
}

QMenuBar* ActionContainer::menuBar() const
{
    return nullptr;
}

int ActionContainer::groupIndex(Id group) const
{
    for (int i = 0; i < m_groups.size(); ++i) {
        if (m_groups.at(i).id == group)
            return i;
    }
    return -1;
}

QAction* ActionContainer::insertLocation(Id group) const
{
    int index = groupIndex(group);
    if (index < 0)
        return nullptr;
    // The search begins after the entry's own group, so a new entry lands behind those already in
    // it. With A in One, nothing in Two and C in Three, an entry for One or Two goes before C, and
    // one for Three gets null and goes to the end.
    for (++index; index < m_groups.size(); ++index) {
        const Group& next = m_groups.at(index);
        if (next.items.isEmpty())
            continue;
        QObject* item = next.items.first();
        if (auto* command = qobject_cast<Command*>(item))
            return command->action();
        // A sub-menu stands in its parent as its menuAction(). If the container has no menu, the
        // search goes on with the next group.
        if (auto* container = qobject_cast<ActionContainer*>(item)) {
            if (QMenu* menu = container->menu())
                return menu->menuAction();
        }
    }
    return nullptr;
}

void ActionContainer::appendGroup(Id group)
{
    // The position in the list is the group's place in the menu, so a group appended later shows
    // its entries after all earlier groups.
    m_groups.append(Group{group, {}});
}

void ActionContainer::addAction(Command* command, Id group)
{
    if (!command)
        return;
    const Id actual = group.isValid() ? group : Id("Viewer.Group.Default.Two");
    const int index = groupIndex(actual);
    if (index < 0)
        return;
    QAction* before = insertLocation(actual);
    m_groups[index].items.append(command);
    // Each call makes its own connection, so a command put into two groups calls itemDestroyed()
    // twice, once for each group to clean.
    connect(command, &QObject::destroyed, this, &ActionContainer::itemDestroyed);
    insertAction(before, command->action());
}

void ActionContainer::addMenu(ActionContainer* menu, Id group)
{
    if (!menu || !menu->canBeAddedToMenu())
        return;
    const Id actual = group.isValid() ? group : Id("Viewer.Group.Default.Two");
    const int index = groupIndex(actual);
    if (index < 0)
        return;
    // The place is found before the widget is touched, and a null result means the end, as Qt's
    // insert functions take it.
    QAction* before = insertLocation(actual);
    m_groups[index].items.append(menu);
    connect(menu, &QObject::destroyed, this, &ActionContainer::itemDestroyed);
    if (QMenu* childMenu = menu->menu())
        insertMenu(before, childMenu);
}

void ActionContainer::clear()
{
    for (Group& group : m_groups) {
        for (QObject* item : qAsConst(group.items)) {
            if (auto* command = qobject_cast<Command*>(item)) {
                removeAction(command->action());
                // The entry leaves the list below, so its later destruction no longer concerns
                // this container.
                disconnect(command, &QObject::destroyed, this, &ActionContainer::itemDestroyed);
            } else if (auto* container = qobject_cast<ActionContainer*>(item)) {
                // The sub-menu is emptied first and then taken out of this one; its container
                // object stays alive.
                container->clear();
                if (QMenu* childMenu = container->menu())
                    removeMenu(childMenu);
                disconnect(container, &QObject::destroyed, this, &ActionContainer::itemDestroyed);
            }
        }
        group.items.clear();
    }
}

QList<QAction*> ActionContainer::getActions() const
{
    if (QMenu* own = menu())
        return own->actions();
    return {};
}

void ActionContainer::itemDestroyed()
{
    // By the time destroyed is emitted only the QObject part is left, so the pointer is compared
    // and not cast to Command or ActionContainer.
    QObject* item = sender();
    for (Group& group : m_groups) {
        if (group.items.removeAll(item) > 0)
            break;
    }
}

// ---- MenuActionContainer ------------------------------------------------------------------

MenuActionContainer::MenuActionContainer(Id id) : ActionContainer(id), m_menu(new QMenu) {}

MenuActionContainer::~MenuActionContainer()
{
    // The QPointer is null if the menu has already been deleted elsewhere, and deleting null does
    // nothing.
    delete m_menu.data();
}

QMenu* MenuActionContainer::menu() const
{
    return m_menu;
}

void MenuActionContainer::insertAction(QAction* before, QAction* action)
{
    if (m_menu && action)
        m_menu->insertAction(before, action);
}

bool MenuActionContainer::canBeAddedToMenu() const
{
    return true;
}

void MenuActionContainer::insertMenu(QAction* before, QMenu* menu)
{
    if (m_menu && menu)
        m_menu->insertMenu(before, menu);
}

void MenuActionContainer::removeAction(QAction* action)
{
    if (m_menu && action)
        m_menu->removeAction(action);
}

void MenuActionContainer::removeMenu(QMenu* menu)
{
    // QWidget knows a sub-menu only by its menuAction(), so that is what has to be removed.
    if (m_menu && menu)
        m_menu->removeAction(menu->menuAction());
}

// ---- MenuBarActionContainer ---------------------------------------------------------------

MenuBarActionContainer::MenuBarActionContainer(Id id) : ActionContainer(id) {}

MenuBarActionContainer::~MenuBarActionContainer() = default;

void MenuBarActionContainer::setMenuBar(std::shared_ptr<QMenuBar> menuBar)
{
    // Replaces the shared pointer only: entries recorded earlier are not inserted into the new
    // bar, so it belongs before the first addAction() or addMenu().
    m_menuBar = std::move(menuBar);
}

QMenuBar* MenuBarActionContainer::menuBar() const
{
    return m_menuBar.get();
}

void MenuBarActionContainer::insertAction(QAction* before, QAction* action)
{
    if (m_menuBar && action)
        m_menuBar->insertAction(before, action);
}

bool MenuBarActionContainer::canBeAddedToMenu() const
{
    // Makes addMenu() of any container return before it records this one.
    return false;
}

void MenuBarActionContainer::insertMenu(QAction* before, QMenu* menu)
{
    if (m_menuBar && menu)
        m_menuBar->insertMenu(before, menu);
}

void MenuBarActionContainer::removeAction(QAction* action)
{
    if (m_menuBar && action)
        m_menuBar->removeAction(action);
}

void MenuBarActionContainer::removeMenu(QMenu* menu)
{
    if (m_menuBar && menu)
        m_menuBar->removeAction(menu->menuAction());
}

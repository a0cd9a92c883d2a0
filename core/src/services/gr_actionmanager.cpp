/*
 * Keeps one command for each id and one container for each menu id. Callers register their own
 * actions, but menus and findAction() work with the command's proxy, whose behaviour depends on
 * the current context. setContext() stores that context and hands it to the existing commands, and
 * overridableAction() gives it to new ones, so both kinds agree. The registry deletes its
 * containers, commands and surviving registered actions when it goes.
 */
#include "services/gr_actionmanager.h"

#include "services/gr_actioncontainer.h"
#include "services/gr_command.h"
#include "services/gr_proxyaction.h"

#include <QAction>
#include <QApplication>
#include <QDesktopWidget>
#include <QMenuBar>

#include <memory>

ActionManager::ActionManager(QObject* parent) : QObject(parent)
{
    // Qt needs the type registered by name to carry an Id through a queued signal connection.
    qRegisterMetaType<Id>("Id");
}

ActionManager::~ActionManager()
{
    // Cutting the connections first keeps containerDestroyed() from being called while
    // qDeleteAll() is still walking the table.
    for (ActionContainer* container : qAsConst(m_containers))
        disconnect(container, &QObject::destroyed, this, &ActionManager::containerDestroyed);
    // Containers go before commands, so no itemDestroyed() runs for each command deleted below.
    qDeleteAll(m_containers);
    m_containers.clear();
    qDeleteAll(m_commands);
    m_commands.clear();
    // An action that its parent has already deleted, such as one of a plug-in, reads as null here
    // and is skipped by delete.
    for (const QPointer<QAction>& action : m_registeredActions)
        delete action.data();
    m_registeredActions.clear();
}

Command* ActionManager::registerAction(QAction* action, Id id, const Context& context, bool scriptable)
{
    // A second registration under the same id adds another override to the existing command, and
    // both signals are emitted again.
    Plugins::Action* command = overridableAction(id);
    command->addOverrideAction(action, context, scriptable);
    emit commandListChanged();
    emit commandAdded(id);
    if (action)
        m_registeredActions.emplace_back(action);
    return command;
}

Plugins::Action* ActionManager::overridableAction(Id id)
{
    if (Plugins::Action* existing = m_commands.value(id, nullptr))
        return existing;
    auto* command = new Plugins::Action(id);
    m_commands.insert(id, command);
    QAction* proxy = command->action();
    proxy->setObjectName(id.toString());
    // The shortcut works while any window of the application is active, not just the one that
    // shows the menu.
    proxy->setShortcutContext(Qt::ApplicationShortcut);
    command->setCurrentContext(m_context);
    // A command made during presentation mode is connected here, since
    // setPresentationModeEnabled() reaches only those that exist when the mode changes.
    if (m_presentationMode)
        connect(proxy, &QAction::triggered, this, &ActionManager::actionTriggered);
    return command;
}

ActionContainer* ActionManager::createMenu(Id id)
{
    // Menus and menu bars share one table, so an id already used for a bar gives back that bar's
    // container.
    if (ActionContainer* existing = m_containers.value(id, nullptr))
        return existing;
    auto* container = new MenuActionContainer(id);
    m_containers.insert(id, container);
    connect(container, &QObject::destroyed, this, &ActionManager::containerDestroyed);
    return container;
}

ActionContainer* ActionManager::createMenuBar(Id id)
{
    if (ActionContainer* existing = m_containers.value(id, nullptr))
        return existing;
    auto menuBar = std::make_shared<QMenuBar>();
    menuBar->setObjectName(id.toString());
    auto* container = new MenuBarActionContainer(id);
    container->setMenuBar(std::move(menuBar));
    m_containers.insert(id, container);
    connect(container, &QObject::destroyed, this, &ActionManager::containerDestroyed);
    return container;
}

ActionContainer* ActionManager::actionContainer(Id id) const
{
    return m_containers.value(id, nullptr);
}

QAction* ActionManager::findAction(Id id) const
{
    const Plugins::Action* command = m_commands.value(id, nullptr);
    // The answer is the proxy, not the action given to registerAction().
    return command ? command->action() : nullptr;
}

QList<Command*> ActionManager::commands() const
{
    QList<Command*> result;
    result.reserve(m_commands.size());
    for (Plugins::Action* command : m_commands)
        result.append(command);
    return result;
}

QList<QAction*> ActionManager::pluginActions() const
{
    // The menu that IfPlugin::initProcess() fills; until it has been created the list is empty.
    const ActionContainer* tools = actionContainer(Id("Viewer.Menu.Tools"));
    return tools ? tools->getActions() : QList<QAction*>();
}

bool ActionManager::isPresentationModeEnabled() const
{
    return m_presentationMode;
}

void ActionManager::setPresentationModeEnabled(bool enabled)
{
    // Without this check a repeated "on" would connect every proxy twice, and each trigger would
    // arrive twice.
    if (enabled == m_presentationMode)
        return;
    for (Plugins::Action* command : qAsConst(m_commands)) {
        QAction* proxy = command->action();
        if (!proxy)
            continue;
        if (enabled)
            connect(proxy, &QAction::triggered, this, &ActionManager::actionTriggered);
        else
            disconnect(proxy, &QAction::triggered, this, &ActionManager::actionTriggered);
    }
    m_presentationMode = enabled;
}

void ActionManager::containerDestroyed() {}

void ActionManager::actionTriggered()
{
    // Portable text reads the same on every platform, for example "Ctrl+O". An action without a
    // shortcut gives an empty text, at which showShortcutPopup() returns at once.
    if (const auto* action = qobject_cast<const QAction*>(sender()))
        showShortcutPopup(action->shortcut().toString(QKeySequence::PortableText));
}

void ActionManager::setContext(const Context& context)
{
    // Stored before the loop because overridableAction() reads it for commands created later.
    m_context = context;
    for (Plugins::Action* command : qAsConst(m_commands))
        command->setCurrentContext(context);
}

void ActionManager::showShortcutPopup(const QString& shortcut)
{
    if (shortcut.isEmpty() || !m_presentationMode || QApplication::activeWindow())
        return;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    QWidget* window = topLevels.isEmpty() ? QApplication::desktop() : topLevels.first();
    // The shortcut would be shown over this window; the viewer shows nothing.
    Q_UNUSED(window)
}

void ActionManager::saveSettings() {}

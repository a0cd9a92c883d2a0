#pragma once

// The command registry of one plug-in manager: commands by id, each with a proxy action that
// follows the real action of the current context, and the menu and menu-bar containers built
// from them. There is no process-wide registry. GUI thread only.

#include "services/gr_id.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <vector>

class ActionContainer;
class Command;
class QAction;

namespace Plugins {
class Action;
}

class ActionManager : public QObject
{
    Q_OBJECT
public:
    explicit ActionManager(QObject* parent = nullptr);
    // Deletes the containers (and their menus), the commands (and their proxies) and the
    // registered real actions that are still alive.
    ~ActionManager() override;

    // The command of the id, made on first use; the action becomes its real action for each id
    // of the context. The registry deletes the action when it goes, unless the action went first.
    Command* registerAction(QAction* action, Id id, const Context& context, bool scriptable);
    // The container of the id (of whatever kind), else a new menu container.
    ActionContainer* createMenu(Id id);
    // The container of the id, else a new menu-bar container over a new menu bar.
    ActionContainer* createMenuBar(Id id);
    [[nodiscard]] ActionContainer* actionContainer(Id id) const;
    // The command's proxy, or null.
    [[nodiscard]] QAction* findAction(Id id) const;
    [[nodiscard]] QList<Command*> commands() const;
    // The proxies of the menu Viewer.Menu.Tools in menu order; empty without that menu.
    [[nodiscard]] QList<QAction*> pluginActions() const;
    [[nodiscard]] bool isPresentationModeEnabled() const;
    void setPresentationModeEnabled(bool enabled);

signals:
    void commandListChanged();
    void commandAdded(Id id);

private slots:
    void containerDestroyed();
    void actionTriggered();

private:
    Plugins::Action* overridableAction(Id id);
    void setContext(const Context& context);
    void showShortcutPopup(const QString& shortcut);
    void saveSettings();

    QHash<Id, Plugins::Action*> m_commands;
    QHash<Id, ActionContainer*> m_containers;
    Context m_context;
    // Not owned through the pointer: the plug-in may be the action's Qt parent and go first.
    std::vector<QPointer<QAction>> m_registeredActions;
    bool m_presentationMode = false;
};

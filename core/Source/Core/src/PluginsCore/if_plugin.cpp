/*
 * Builds checkable menu actions for plugins. A plugin passes text, icon and id, and the action
 * goes through the action manager reached from its spec.
 */
#include "PluginsCore/if_plugin.h"

#include "PluginsCore/gr_pluginmanager.h"
#include "PluginsCore/gr_pluginspec.h"
#include "shell/gr_actioncontainer.h"
#include "shell/gr_actionmanager.h"
#include "shell/gr_command.h"
#include "shell/gr_icons.h"

#include <QAction>

IfPlugin::IfPlugin() = default;

IfPlugin::~IfPlugin() = default;

PluginSpec* IfPlugin::pluginSpec() const
{
    return m_pluginSpec;
}

QAction* IfPlugin::initProcess(const QString& text, const QString& iconName, const Id& id)
{
    // Without a spec or manager there is no registry, so callers must expect null.
    if (!m_pluginSpec || !m_pluginSpec->manager())
        return nullptr;
    ActionManager* registry = m_pluginSpec->manager()->actionManager();
    auto* action = new QAction(getIconFromResourceByName(iconName), text, this);
    action->setCheckable(true);
    const Context global(Id("Global Context"));
    Command* command = registry->registerAction(action, id, global, false);
    if (ActionContainer* tools = registry->actionContainer(Id("Viewer.Menu.Tools")))
        tools->addAction(command, Id());
    // The cast yields null for other command kinds, which skips the context step.
    if (auto* real = qobject_cast<Plugins::Action*>(command))
        real->setCurrentContext(global);
    // This is the command's action, not necessarily the QAction created above.
    return command->action();
}

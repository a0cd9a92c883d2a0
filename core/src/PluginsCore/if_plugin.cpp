/*
 * Connects a plug-in with the command registry: initProcess() registers a checkable action with
 * the manager that loaded the plug-in, and enableAction() later sets the check mark from the tool
 * of the current editor.
 */
#include "PluginsCore/if_plugin.h"

#include "PluginsCore/gr_pluginmanager.h"
#include "PluginsCore/gr_pluginspec.h"
#include "services/gr_actioncontainer.h"
#include "services/gr_actionmanager.h"
#include "services/gr_command.h"
#include "services/gr_icons.h"
#include "viewactions/gr_actioninterfaceex.h"
#include "vieweditor/gr_ieditordocument.h"
#include "viewscene/gr_scene.h"

#include <QAction>

IfPlugin::IfPlugin() = default;

IfPlugin::~IfPlugin() = default;

PluginSpec* IfPlugin::pluginSpec() const
{
    return m_pluginSpec;
}

QAction* IfPlugin::initProcess(const QString& text, const QString& iconName, const Id& id)
{
    // The specification is set by PluginSpec::loadLibrary(), so a call from the plug-in's
    // constructor gets null.
    if (!m_pluginSpec || !m_pluginSpec->manager())
        return nullptr;
    ActionManager* registry = m_pluginSpec->manager()->actionManager();
    auto* action = new QAction(getIconFromResourceByName(iconName), text, this);
    action->setCheckable(true);
    const Context global(Id("Global Context"));
    Command* command = registry->registerAction(action, id, global, false);
    // The null Id puts the entry into the container's default group, Viewer.Group.Default.Two.
    if (ActionContainer* tools = registry->actionContainer(Id("Viewer.Menu.Tools")))
        tools->addAction(command, Id());
    // A new command starts in the registry's current context; this moves it to the one its action
    // was registered for.
    if (auto* real = qobject_cast<Plugins::Action*>(command))
        real->setCurrentContext(global);
    return command->action();
}

bool IfPlugin::enableAction(const Id& id)
{
    PluginManager* manager = PluginManager::current();
    ActionManager* registry = manager ? manager->actionManager() : nullptr;
    QAction* action = registry ? registry->findAction(id) : nullptr;
    if (!action)
        return false;
    IEditorDocument* editor = IEditorDocument::currentEditor();
    GrGraphicsScene* scene = editor ? editor->scene() : nullptr;
    ActionInterfaceEx* tool = scene ? scene->GetActionExById(id) : nullptr;
    const bool running = tool && !tool->IsStoped();
    // setChecked() can emit toggled but not triggered, so refreshing the mark does not run slots
    // connected to triggered.
    action->setChecked(running);
    return running;
}

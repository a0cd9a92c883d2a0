/*
 * Builds the viewer's plug-in host, from an empty command registry to started plug-ins. The menus
 * and the current manager are set up before loading, so that they are there when plug-in code
 * first runs. The caller shares ownership of the manager; when the last pointer goes, its
 * specifications are deleted with it.
 */
#include "PluginsCore/gr_pluginscore.h"

#include "PluginsCore/gr_pluginmanager.h"
#include "services/gr_actioncontainer.h"
#include "services/gr_actionmanager.h"
#include "services/vlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QMenu>

QStringList getPluginPaths()
{
    // Links in the application's own path are resolved. The plug-in folder may be missing: the
    // scan then finds nothing.
    const QString path = QDir(QCoreApplication::applicationDirPath()).canonicalPath() + QStringLiteral("/viewer_plugins");
    vlog::getLogger(__FILE__, __LINE__, Q_FUNC_INFO).trace(QStringLiteral("Plugins path %1").arg(path));
    return QStringList{path};
}

std::shared_ptr<PluginManager> loadViewerPlugins()
{
    vlog::getLogger(__FILE__, __LINE__, Q_FUNC_INFO).trace(QStringLiteral("Load Viewer Plugins"));
    auto manager = std::make_shared<PluginManager>();
    ActionManager* registry = manager->actionManager();
    ActionContainer* menuBar = registry->createMenuBar(Id("Viewer.MenuBar"));
    // The group comes before addMenu, which puts the Tools menu into it by this id.
    menuBar->appendGroup(Id("Viewer.Group.Tools"));
    ActionContainer* tools = registry->createMenu(Id("Viewer.Menu.Tools"));
    menuBar->addMenu(tools, Id("Viewer.Group.Tools"));
    if (QMenu* menu = tools->menu())
        menu->setTitle(QCoreApplication::translate("QObject", "&Tools"));
    manager->makeCurrent();
    manager->setPluginIID(QStringLiteral("com.orvane.ZynViewerPlugin"));
    manager->setPluginPaths(getPluginPaths());
    manager->loadPlugins();
    return manager;
}

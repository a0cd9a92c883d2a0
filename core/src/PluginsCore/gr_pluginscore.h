#pragma once

// Loading the viewer's plug-ins from the folder "viewer_plugins" beside the running program.

#include <QStringList>

#include <memory>

class PluginManager;

// A new manager, made current, with the tool menu in its registry and the plug-ins of the
// folder loaded and started. Single plug-ins' failures stay in their specifications.
std::shared_ptr<PluginManager> loadViewerPlugins();
// The one plug-in folder.
QStringList getPluginPaths();

#pragma once

// The plug-in host: reads the plug-in libraries below its search paths, loads those with its
// IID and starts them; owns one command registry for its plug-ins. One manager at a time is the
// current one. GUI thread only.

#include "PluginsCore/gr_pluginspec.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class ActionManager;
class IfPlugin;

class PluginManager : public QObject
{
    Q_OBJECT
public:
    PluginManager();
    ~PluginManager() override;

    [[nodiscard]] static PluginManager* current();
    void makeCurrent();

    // Never null.
    [[nodiscard]] ActionManager* actionManager();

    [[nodiscard]] QString pluginIID() const;
    void setPluginIID(const QString& iid);
    // Stores the paths and reads them again.
    void setPluginPaths(const QStringList& paths);
    void loadPlugins();

    [[nodiscard]] QList<PluginSpec*> loadQueue();
    // Every specification read, failed ones included, by name.
    [[nodiscard]] QList<PluginSpec*> pluginsSpecies();
    // The plug-in objects of the specifications that hold one, in the order of pluginsSpecies.
    [[nodiscard]] QList<IfPlugin*> plugins();

    static PluginManager* currentManager;

signals:
    void pluginsChanged();
    void objectAdded(QObject* object);
    void aboutToRemoveObject(QObject* object);
    void initializationDone();

private:
    void readPluginPaths();
    void resolveDependencies();
    void loadPlugin(PluginSpec* spec, PluginSpec::State destState);
    void profilingReport(const char* what, const PluginSpec* spec);

    QList<PluginSpec*> m_pluginSpecs;
    QStringList m_pluginPaths;
    QString m_pluginIID;
    std::shared_ptr<ActionManager> m_actionManager;
};

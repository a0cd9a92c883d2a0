#pragma once

// Base class of every plug-in's root object. The order of the virtual operations is shared with
// the plug-ins: never reorder. GUI thread only.

#include "services/gr_id.h"

#include <QObject>
#include <QString>
#include <QStringList>

class PluginSpec;
class QAction;

class IfPlugin : public QObject
{
    Q_OBJECT
public:
    IfPlugin();
    ~IfPlugin() override;

    // Called by each manager that loads the library; false with a text in errorString marks the
    // plug-in as failed for that manager.
    virtual bool initialize(const QStringList& arguments, QString* errorString) = 0;
    // Called after every plug-in has been initialised.
    virtual void extensionsInitialized() = 0;
    // Called whenever the command states of a non-embedded view are refreshed.
    virtual void checkedUpdate() = 0;

    // The specification of the manager that loaded the library last; null before.
    [[nodiscard]] PluginSpec* pluginSpec() const;

protected:
    // A checkable action of the plug-in, registered in the loading manager's registry under `id`
    // in the context "Global Context" and added to the menu Viewer.Menu.Tools; answers the
    // command's proxy (null when the plug-in was not loaded by a manager).
    QAction* initProcess(const QString& text, const QString& iconName, const Id& id);
    // Checks the current manager's command of `id` exactly when the current editor's scene runs a
    // tool of that id, and answers that; false, changing nothing, when there is no such command.
    static bool enableAction(const Id& id);

private:
    friend class PluginSpec;
    PluginSpec* m_pluginSpec = nullptr;
};

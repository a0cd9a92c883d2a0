// The measuring plug-in's root object: registers the "Measure" and "Component Summary"
// commands, keeps their checked state in line with the running tool and starts the tools.
#pragma once

#include "PluginsCore/if_plugin.h"

class ActionInterfaceEx;

class MeasurePlugin : public IfPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.orvane.ZynViewerPlugin" FILE "measure.json")
public:
    MeasurePlugin();
    ~MeasurePlugin() override;

    bool initialize(const QStringList& arguments, QString* errorString) override;
    void extensionsInitialized() override;
    void checkedUpdate() override;

    ActionInterfaceEx* createActionMeasure();
    ActionInterfaceEx* createActionComponentCharacter();

private slots:
    void startProcessMeasure();
    void startProcessComponentCharacter();
};

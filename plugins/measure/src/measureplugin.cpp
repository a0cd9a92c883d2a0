/*
 * Registers two commands in initialize() and starts the matching tool when one is triggered. A
 * start hands the process manager the command's id and a function that creates the tool object.
 * The same ids link registering, enabling and starting, so they must agree in all three.
 */
#include "measureplugin.h"

#include "actioncomponentcharacter.h"
#include "actionmeasure.h"

#include "services/gr_languages.h"
#include "services/gr_processmanager.h"

#include <QAction>

#include <cstdio>
#include <exception>

namespace {

const char* const kMeasureId = "ZynVIewer.Measure";
const char* const kComponentCharacterId = "ZynVIewer.ComponentCharacter";

} // namespace

MeasurePlugin::MeasurePlugin() = default;

MeasurePlugin::~MeasurePlugin() = default;

bool MeasurePlugin::initialize(const QStringList&, QString*)
{
    // The translator comes first because the tr calls below look up their texts at once.
    Languages::addTranslator(QStringLiteral("measure"));
    // A command that yields no action stays unconnected, and the plug-in still reports success.
    if (QAction* action = initProcess(QObject::tr("Measure"), QStringLiteral("measure"), Id(kMeasureId)))
        connect(action, &QAction::triggered, this, &MeasurePlugin::startProcessMeasure);
    if (QAction* action = initProcess(QObject::tr("Component Summary"), QStringLiteral("componentcharacter"),
                                      Id(kComponentCharacterId)))
        connect(action, &QAction::triggered, this, &MeasurePlugin::startProcessComponentCharacter);
    return true;
}

void MeasurePlugin::extensionsInitialized() {}

void MeasurePlugin::checkedUpdate()
{
    enableAction(Id(kMeasureId));
    enableAction(Id(kComponentCharacterId));
}

ActionInterfaceEx* MeasurePlugin::createActionMeasure()
{
    return new ActionMeasure;
}

ActionInterfaceEx* MeasurePlugin::createActionComponentCharacter()
{
    return new ActionComponentCharacter;
}

void MeasurePlugin::startProcessMeasure()
{
    // Exceptions stop here because Qt does not support passing them through signals and slots. The
    // bound function holds a plain this, so the plug-in has to outlive it.
    try {
        Plugins::ProcessManager::startProcess(Id(kMeasureId), std::bind(&MeasurePlugin::createActionMeasure, this));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Measure: %s\n", e.what());
    }
}

void MeasurePlugin::startProcessComponentCharacter()
{
    try {
        Plugins::ProcessManager::startProcess(Id(kComponentCharacterId),
                                              std::bind(&MeasurePlugin::createActionComponentCharacter, this));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Component Summary: %s\n", e.what());
    }
}
